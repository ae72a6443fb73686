// The layout window of ツール → 取込形式(&L)...: an import layout made or
// changed without a text editor. A sample result file is chosen (参照(&B)...)
// and its first records show in a table, cut by the settings chosen above it
// (encoding, delimiter or fixed widths, quoting, header lines); a list above
// each column gives the column's role; the codes of the coded roles (result
// form, the laboratory's flag, report status, sex) are listed with what each
// means, those the sample writes in a column added as its role is chosen.
// 開く(&O)... reads an existing layout file into the window, 保存(&S)...
// writes the layout once CheckLayout accepts it (its refusal says what is
// missing: "結果の列を指定してください。").
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "convert/layout.h"
#include "convert/layout_sample.h"
#include "interaction/dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TfmLayout : public QDialog {
  Q_OBJECT

 public:
  // `dialogs`: the file dialogs and messages.
  explicit TfmLayout(qv::Dialogs& dialogs);
  ~TfmLayout() override;

  // Shows the window modally over the window it opens from, starting from a
  // new layout and no sample.
  void Run();

  // The layout the window holds now, or nothing (with its message shown)
  // when a field cannot be read: widths that are not numbers, a code whose
  // meaning is not chosen.
  std::optional<qv::Layout> CurrentLayout();

 public slots:
  void FormShow();
  // 参照(&B)...: a sample file, its first records shown.
  void btnSampleClick();
  // 開く(&O)...: a layout file, its settings, roles and codes shown.
  void btnOpenClick();
  // 保存(&S)...: the layout, once accepted, to the file chosen.
  void btnSaveClick();
  // 追加(&A), 削除(&X): a row of the code list.
  void btnAddCodeClick();
  void btnDeleteCodeClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Shows `layout` in the window (the sample kept).
  void SetLayout(const qv::Layout& layout);
  // The settings as the sample is cut by them.
  qv::Layout Settings() const;
  // Cuts the sample again by the settings and fills the table; the roles
  // stay with their columns.
  void ShowSample();
  // The role list of column `column` (from 1), made when it is missing.
  QComboBox* RoleBox(int column);
  // A role chosen for a column: the column that had it loses it, and the
  // codes the sample writes there are listed for a coded role.
  void RoleChosen(int column);
  // Adds a code row of kind `kind` (0 to 3: result form, flag, status, sex)
  // with the meaning `meaning` (an index into the kind's meanings, -1 none).
  void AddCodeRow(int kind, const QString& code, int meaning);
  void SetMeanings(int row, int kind, int meaning);
  bool HasCode(int kind, const QString& code) const;

  qv::Dialogs& dialogs_;
  std::string sample_bytes_;
  qv::Sample sample_;
  std::vector<qv::Role> role_of_column_;  // by column from 0; kRoleCount for none
  std::vector<std::string> unreadable_;   // of the layout file opened, written back

  QLabel* lbSample;
  QLineEdit* edSample;
  QPushButton* btnSample;
  QLabel* lbName;
  QLineEdit* edName;
  QLabel* lbEncoding;
  QComboBox* cbEncoding;
  QLabel* lbDelimiter;
  QComboBox* cbDelimiter;
  QLabel* lbWidths;
  QLineEdit* edWidths;
  QCheckBox* chkQuotes;
  QLabel* lbHeaderLines;
  QSpinBox* spHeaderLines;
  QLabel* lbFind;
  QComboBox* cbFind;
  QLabel* lbRows;
  QTableWidget* tbRows;  // row 0: the role lists; then the sample's records
  QLabel* lbCodes;
  QTableWidget* tbCodes;  // kind, code, meaning
  QPushButton* btnAddCode;
  QPushButton* btnDeleteCode;
  QPushButton* btnOpen;
  QPushButton* btnSave;
  QPushButton* btnClose;
};
