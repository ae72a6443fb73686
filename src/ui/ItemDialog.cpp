#include "ui/ItemDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/LineEdits.h"
#include "ui/QtDialogs.h"
#include "ui/RangesDialog.h"

using qv::ui::FromQString;
using qv::ui::ToQString;
namespace texts = qv::texts;

namespace {

// Where the window opens, each time it opens: shown again, a window would
// otherwise open where the system last had it, on some systems lower by its
// title bar. A maximised window opens maximised.
constexpr QPoint kPlace(750, 249);

// Appends a caption and its box to the layout and returns the box; the label comes back through
// the reference `label`. The buddy link lets a mnemonic in the caption move the focus to the box.
QLineEdit* AddBox(QVBoxLayout* layout, QWidget* parent, qv::Dialogs& dialogs, QLabel*& label,
                  const char* label_name, const char* name, std::string_view caption) {
  label = new QLabel(ToQString(caption), parent);
  label->setObjectName(QLatin1String(label_name));
  auto* box = new QLineEdit(parent);
  box->setObjectName(QLatin1String(name));
  qv::ui::MakeOneLineBox(*box, dialogs);
  label->setBuddy(box);
  layout->addWidget(label);
  layout->addWidget(box);
  return box;
}

}  // namespace

// The dialog keeps references to the database, the message dialogs and the rows dialog, so these
// must outlive it. It has no parent, so its owner must delete it.
TfmEditItem::TfmEditItem(const qv::ItemDatabase& items, qv::Dialogs& dialogs, char separator,
                         TfmRanges& ranges_dialog)
    : items_(items), dialogs_(dialogs), separator_(separator), ranges_dialog_(ranges_dialog) {
  setObjectName(QStringLiteral("fmEditItem"));
  setWindowTitle(ToQString(texts::kEditItemCaption));
  setFont(qv::ui::WindowFont());
  // Like every window: resizable, with minimise and maximise boxes.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  move(kPlace);
  resize(217, 330);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(2);
  edName = AddBox(layout, this, dialogs_, lbName, "lbName", "edName", texts::kColumnName);
  edNewName =
      AddBox(layout, this, dialogs_, lbNewName, "lbNewName", "edNewName", texts::kColumnNewName);
  edOrder = AddBox(layout, this, dialogs_, lbOrder, "lbOrder", "edOrder", texts::kColumnOrder);
  edUnit = AddBox(layout, this, dialogs_, lbUnit, "lbUnit", "edUnit", texts::kColumnUnit);
  edLow = AddBox(layout, this, dialogs_, lbLow, "lbLow", "edLow", texts::kColumnLow);
  edHigh = AddBox(layout, this, dialogs_, lbHigh, "lbHigh", "edHigh", texts::kColumnHigh);
  layout->addStretch();

  btnOK = new QPushButton(ToQString(texts::kOkButton), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(ToQString(texts::kCancelButton), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // The rows by sex and age come after the item's own fields, and after OK
  // and Cancel in the tab order too.
  btnRanges = new QPushButton(ToQString(texts::kRangesButton), this);
  btnRanges->setObjectName(QStringLiteral("btnRanges"));
  layout->addWidget(btnRanges);

  QWidget* order[] = {edName, edNewName, edOrder,   edUnit,   edLow,
                      edHigh, btnOK,     btnCancel, btnRanges};
  // Links neighbours pair by pair: nine widgets give eight calls, from edName to edNewName up to
  // btnCancel to btnRanges.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // OK has no result of its own: its handler closes the dialog after the
  // checks. Cancel, Esc and the close box give Cancel.
  connect(btnOK, &QPushButton::clicked, this, &TfmEditItem::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnRanges, &QPushButton::clicked, this, &TfmEditItem::btnRangesClick);
}

// Maps a column to its box, 0 being edName and 5 edHigh. The order must match Item::Field, since
// Texts and SetTexts copy by this number; the index is not checked.
QLineEdit* TfmEditItem::Box(int column) const {
  QLineEdit* const boxes[qv::Item::kFieldCount] = {edName, edNewName, edOrder,
                                                   edUnit, edLow,     edHigh};
  return boxes[column];
}

qv::Item TfmEditItem::Texts() const {
  qv::Item item;
  for (int column = 0; column < qv::Item::kFieldCount; ++column) {
    item.Field(column) = FromQString(Box(column)->text());
  }
  return item;
}

void TfmEditItem::SetTexts(const qv::Item& item) {
  for (int column = 0; column < qv::Item::kFieldCount; ++column) {
    Box(column)->setText(ToQString(item.Field(column)));
  }
}

// Passes no rows in and returns only the item, so rows entered during this showing are dropped.
std::optional<qv::Item> TfmEditItem::Edit(qv::EditMode mode, const qv::Item& item) {
  std::optional<qv::EditedItem> edited = EditWithRanges(mode, item, {});
  if (!edited) return std::nullopt;
  return std::move(edited->item);
}

std::optional<qv::EditedItem> TfmEditItem::EditWithRanges(qv::EditMode mode, const qv::Item& item,
                                                          const std::vector<qv::RangeRow>& ranges) {
  mode_ = mode;
  SetTexts(item);
  ranges_ = ranges;
  if (!isMaximized()) move(kPlace);
  qv::ui::OwnByOpener(*this);
  const bool accepted = exec() == QDialog::Accepted;
  std::vector<qv::RangeRow> kept = std::move(ranges_);
  ranges_.clear();
  if (!accepted) return std::nullopt;
  return qv::EditedItem{Texts(), std::move(kept)};
}

void TfmEditItem::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfmEditItem::FormShow() {
  edName->setFocus(Qt::OtherFocusReason);
  edName->selectAll();
}

bool TfmEditItem::CheckDuplex(std::string_view name) const { return items_.ContainsName(name); }

void TfmEditItem::btnOKClick() {
  const auto is_duplicate = [this](std::string_view name) { return CheckDuplex(name); };
  // When a check fails the dialog simply stays open with the texts as typed; accept is what ends
  // exec with Accepted.
  if (qv::CheckItemTexts(mode_, Texts(), is_duplicate, dialogs_, separator_)) accept();
}

void TfmEditItem::btnRangesClick() {
  // A row's empty Low or High is the item's own, as the dialog shows it now.
  const qv::Item item = Texts();
  if (std::optional<std::vector<qv::RangeRow>> rows =
          ranges_dialog_.Edit(ranges_, item.Low, item.High)) {
    ranges_ = std::move(*rows);
  }
}
