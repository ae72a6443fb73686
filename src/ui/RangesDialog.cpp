#include "ui/RangesDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <iterator>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/LineEdits.h"
#include "ui/QtDialogs.h"
#include "ui/RangeRowsModel.h"
#include "ui/ReportListView.h"

using qv::ui::FromQString;
using qv::ui::ToQString;
namespace texts = qv::texts;

namespace {

// The sexes in the order of the choice box.
constexpr qv::Sex kSexes[] = {qv::Sex::Unspecified, qv::Sex::Male, qv::Sex::Female};

QLabel* NewLabel(QWidget* parent, const char* name, std::string_view caption, QWidget* buddy) {
  auto* label = new QLabel(ToQString(caption), parent);
  label->setObjectName(QLatin1String(name));
  label->setBuddy(buddy);
  return label;
}

QLineEdit* NewBox(QWidget* parent, const char* name, qv::Dialogs& dialogs) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QLatin1String(name));
  qv::ui::MakeOneLineBox(*box, dialogs);
  return box;
}

QPushButton* NewButton(QWidget* parent, const char* name, std::string_view caption) {
  auto* button = new QPushButton(ToQString(caption), parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

TfmRanges::TfmRanges(qv::Dialogs& dialogs, char separator)
    : dialogs_(dialogs), separator_(separator) {
  setObjectName(QStringLiteral("fmRanges"));
  setWindowTitle(ToQString(texts::kRangesCaption));
  setFont(qv::ui::WindowFont());
  // Like every window: resizable, with minimise and maximise boxes.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  resize(600, 360);

  model_ = new qv::ui::RangeRowsModel(this);
  lvRanges = new qv::ui::ReportListView(QAbstractItemView::SingleSelection, dialogs_, this);
  lvRanges->setObjectName(QStringLiteral("lvRanges"));
  lvRanges->setModel(model_);
  for (int column = 0; column < qv::RangeRow::kFieldCount; ++column) {
    lvRanges->setColumnWidth(column, 78);
  }
  lbRanges = NewLabel(this, "lbRanges", texts::kLabelRangeList, lvRanges);

  cbSex = new QComboBox(this);
  cbSex->setObjectName(QStringLiteral("cbSex"));
  for (const std::string_view name : {texts::kSexUnspecified, texts::kSexMale, texts::kSexFemale}) {
    cbSex->addItem(ToQString(name));
  }
  edAgeFrom = NewBox(this, "edAgeFrom", dialogs_);
  edAgeTo = NewBox(this, "edAgeTo", dialogs_);
  edLow = NewBox(this, "edLow", dialogs_);
  edHigh = NewBox(this, "edHigh", dialogs_);
  edCriticalLow = NewBox(this, "edCriticalLow", dialogs_);
  edCriticalHigh = NewBox(this, "edCriticalHigh", dialogs_);
  lbSex = NewLabel(this, "lbSex", texts::kLabelSex, cbSex);
  lbAgeFrom = NewLabel(this, "lbAgeFrom", texts::kLabelAgeFrom, edAgeFrom);
  lbAgeTo = NewLabel(this, "lbAgeTo", texts::kLabelAgeTo, edAgeTo);
  lbLow = NewLabel(this, "lbLow", texts::kLabelLow, edLow);
  lbHigh = NewLabel(this, "lbHigh", texts::kLabelHigh, edHigh);
  lbCriticalLow = NewLabel(this, "lbCriticalLow", texts::kLabelCriticalLow, edCriticalLow);
  lbCriticalHigh = NewLabel(this, "lbCriticalHigh", texts::kLabelCriticalHigh, edCriticalHigh);

  btnAdd = NewButton(this, "btnAdd", texts::kMenuAdd);
  btnChange = NewButton(this, "btnChange", texts::kMenuChange);
  btnDelete = NewButton(this, "btnDelete", texts::kMenuDelete);
  btnOK = NewButton(this, "btnOK", texts::kOkButton);
  btnOK->setDefault(true);
  btnCancel = NewButton(this, "btnCancel", texts::kCancelButtonJapanese);

  // The list, then the editor with each label over its box, then the buttons.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbRanges);
  layout->addWidget(lvRanges, 1);
  auto* editor = new QGridLayout;
  QLabel* const labels[] = {lbSex,  lbAgeFrom,     lbAgeTo,       lbLow,
                            lbHigh, lbCriticalLow, lbCriticalHigh};
  for (int column = 0; column < static_cast<int>(std::size(labels)); ++column) {
    editor->addWidget(labels[column], 0, column);
    editor->addWidget(labels[column]->buddy(), 1, column);
  }
  layout->addLayout(editor);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {btnAdd, btnChange, btnDelete}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  QWidget* order[] = {lvRanges,       cbSex,  edAgeFrom, edAgeTo,   edLow, edHigh,   edCriticalLow,
                      edCriticalHigh, btnAdd, btnChange, btnDelete, btnOK, btnCancel};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  connect(lvRanges->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfmRanges::SelectionChanged);
  connect(btnAdd, &QPushButton::clicked, this, &TfmRanges::btnAddClick);
  connect(btnChange, &QPushButton::clicked, this, &TfmRanges::btnChangeClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfmRanges::btnDeleteClick);
  // OK keeps the rows as listed; キャンセル, Esc and the close box drop them.
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmRanges::~TfmRanges() = default;

std::optional<std::vector<qv::RangeRow>> TfmRanges::Edit(const std::vector<qv::RangeRow>& rows,
                                                         std::string_view item_low,
                                                         std::string_view item_high) {
  item_low_ = item_low;
  item_high_ = item_high;
  model_->SetRows(rows);
  SetEditorRow({});
  qv::ui::OwnByOpener(*this);
  const bool accepted = exec() == QDialog::Accepted;
  std::vector<qv::RangeRow> edited = model_->rows();
  model_->SetRows({});
  if (!accepted) return std::nullopt;
  return edited;
}

void TfmRanges::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfmRanges::FormShow() {
  // With rows, the first is selected (and in the editor) and the list has the
  // focus; without, the editor starts at the sex.
  if (model_->rowCount() > 0) {
    lvRanges->setCurrentIndex(model_->index(0, 0));
    lvRanges->setFocus(Qt::OtherFocusReason);
  } else {
    cbSex->setFocus(Qt::OtherFocusReason);
  }
}

QLineEdit* TfmRanges::Box(int column) const {
  QLineEdit* const boxes[qv::RangeRow::kFieldCount] = {nullptr, edAgeFrom,     edAgeTo,       edLow,
                                                       edHigh,  edCriticalLow, edCriticalHigh};
  return boxes[column];
}

qv::RangeRow TfmRanges::EditorRow() const {
  qv::RangeRow row;
  const int sex = cbSex->currentIndex();
  if (sex >= 0 && sex < static_cast<int>(std::size(kSexes))) row.Sex = qv::SexCode(kSexes[sex]);
  for (int column = 1; column < qv::RangeRow::kFieldCount; ++column) {
    row.Field(column) = FromQString(Box(column)->text());
  }
  return row;
}

void TfmRanges::SetEditorRow(const qv::RangeRow& row) {
  int sex = 0;
  for (int i = 0; i < static_cast<int>(std::size(kSexes)); ++i) {
    if (row.Sex == qv::SexCode(kSexes[i])) sex = i;
  }
  cbSex->setCurrentIndex(sex);
  for (int column = 1; column < qv::RangeRow::kFieldCount; ++column) {
    Box(column)->setText(ToQString(row.Field(column)));
  }
}

std::optional<std::size_t> TfmRanges::SelectedRow() const {
  const QModelIndexList rows = lvRanges->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(rows.front().row());
}

void TfmRanges::SelectionChanged() {
  if (const auto row = SelectedRow(); row && *row < model_->rows().size()) {
    SetEditorRow(model_->rows()[*row]);
  }
}

bool TfmRanges::Accepts(const qv::RangeRow& row, std::size_t replaced) const {
  std::vector<qv::RangeRow> others = model_->rows();
  if (replaced < others.size())
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(replaced));
  return qv::CheckRangeRow(row, item_low_, item_high_, others, dialogs_, separator_);
}

void TfmRanges::btnAddClick() {
  qv::RangeRow row = EditorRow();
  if (!Accepts(row, model_->rows().size())) return;
  model_->Append(std::move(row));
  lvRanges->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
}

void TfmRanges::btnChangeClick() {
  const auto selected = SelectedRow();
  if (!selected) return;
  qv::RangeRow row = EditorRow();
  if (!Accepts(row, *selected)) return;
  model_->Replace(*selected, std::move(row));
}

void TfmRanges::btnDeleteClick() {
  if (const auto selected = SelectedRow()) model_->Remove(*selected);
}
