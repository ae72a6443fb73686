// The patient chooser: the patients and sample dates of a result file read
// by a layout, one row each in file order (patient ID, name, sex, age,
// sample date, number of results), of which the user chooses the one whose
// report is made. OK (the default button) or a double click on a row
// chooses it; キャンセル, Esc and the close box choose none.
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

#include "convert/layout_import.h"
#include "interaction/dialogs.h"

class QLabel;
class QPushButton;
class QStandardItemModel;

namespace qv::ui {
class ReportListView;
}  // namespace qv::ui

class TfmSelectPatient : public QDialog, public qv::PatientChooser {
  Q_OBJECT

 public:
  // `dialogs`: where the list's editor would speak (it edits nothing);
  // `separator`: the decimal separator of the ages.
  TfmSelectPatient(qv::Dialogs& dialogs, char separator);
  ~TfmSelectPatient() override;

  // The window that owns it when no other window does (the main window).
  void SetMainWindow(QWidget& window) { main_window_ = &window; }

  // Lists `groups`, shows the window modally over the window it opens from,
  // and gives the group chosen, or nothing.
  std::optional<std::size_t> ChoosePatient(std::span<const qv::PatientGroup> groups) override;

 public slots:
  void FormShow();
  // OK: the selected row, when there is one; nothing happens without one.
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const char separator_;
  std::optional<std::size_t> chosen_;
  QPointer<QWidget> main_window_;

  QLabel* lbPatients;
  qv::ui::ReportListView* lvPatients;
  QStandardItemModel* model_;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
