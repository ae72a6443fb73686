// The storage's dialog of ファイル → SS-MIX2から読込(&M)...: the folder of an
// SS-MIX2 standardized storage (typed, or chosen with 参照(&B)...), a patient
// ID, and the dates that patient has results (OML-11) for, newest first, a
// date not known last as "日付不明":
//   folder /srv/ssmix2, ID 0001234567 -> 2024-01-15, 2023-10-02, 日付不明
// 日付を表示(&L) lists the dates; so does OK (the default button, Enter) while
// none are listed for the folder and ID as they stand, the first of them
// selected. With a date listed, OK or a double click on it chooses it. A
// folder that is no storage, an ID that names no patient's folder or a
// patient without results shows its message, and the list stays empty.
// キャンセル, Esc and the close box choose nothing. The folder of the last
// choice is offered at the next opening, for the run only; the ID is typed
// afresh for each patient.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "interaction/dialogs.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace qv::ui {
class ReportListView;
}  // namespace qv::ui

class TfmStorage : public QDialog {
  Q_OBJECT

 public:
  // What the user chose: the storage's folder as the core opens it, the
  // patient ID (Shift-JIS) and the date's folder ("20240115", or "-").
  struct Choice {
    std::string root;
    std::string patient_id;
    std::string date;
  };

  // `dialogs`: where the storage's refusals and failures show.
  explicit TfmStorage(qv::Dialogs& dialogs);
  ~TfmStorage() override;

  // The window that owns it when no other window does (the main window).
  void SetMainWindow(QWidget& window) { main_window_ = &window; }

  // Shows the dialog modally and gives the date chosen, or nothing.
  std::optional<Choice> Choose();

 public slots:
  void FormShow();
  // 参照(&B)...: the storage's folder chosen in a folder dialog.
  void btnRootClick();
  // 日付を表示(&L): the patient's dates, listed anew.
  void btnDatesClick();
  // OK: the dates when none are listed, else the selected one chosen.
  void btnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Lists the dates of the folder and ID as typed; false (with its message
  // shown) when there are none to list.
  bool ListDates();
  void ClearDates();
  // The ID as typed, without the spaces around it.
  std::string PatientId() const;

  qv::Dialogs& dialogs_;
  QPointer<QWidget> main_window_;
  QString root_;                    // the folder of the last choice
  std::vector<std::string> dates_;  // those listed, in the list's order
  std::optional<Choice> chosen_;

  QLabel* lbRoot;
  QLineEdit* edRoot;
  QPushButton* btnRoot;
  QLabel* lbPatientId;
  QLineEdit* edPatientId;
  QPushButton* btnDates;
  QLabel* lbDates;
  qv::ui::ReportListView* lvDates;
  QStandardItemModel* model_;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QFileDialog* odRoot = nullptr;  // Qt's folder dialog, where the system's is not used
};
