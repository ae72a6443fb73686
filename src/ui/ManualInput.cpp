/*
 * Shows the manual entry list, fills it from the item database on each opening, and passes its
 * rows to the shared value dialog. ShowModal() runs the window, whose show event loads the model;
 * each input action then gives the model's rows, by reference, to a qv input function along with
 * an adapter that asks through the global fmInputData. As those functions work on the rows
 * directly, a callback tells the model which cell to redraw. The rows outlive the closing of the
 * window, so the caller reads them first and calls DropRows() afterwards.
 */
#include "ui/ManualInput.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/DataBase.h"
#include "ui/Fonts.h"
#include "ui/Forms.h"
#include "ui/InputData.h"
#include "ui/LineEdits.h"

using qv::ui::FromQString;
using qv::ui::ManualInputModel;
using qv::ui::ToQString;
namespace texts = qv::texts;

namespace qv::ui {

// The table is flat. A tree view also asks for the children of each row, and a valid parent must
// give 0 or the rows would repeat beneath themselves.
int ManualInputModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ManualInputModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ManualInputModel::data(const QModelIndex& index, int role) const {
  // The edit role gives the same text as the display role, so the in-place editor opens with the
  // present caption.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const ManualInputRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case kCaption:
      return ToQString(row.Caption);
    case kNewName:
      return ToQString(row.NewName);
    case kValue:
      return ToQString(row.Value);
    case kOrder:
      return ToQString(row.Order);
    case kUnit:
      return ToQString(row.Unit);
    case kLow:
      return ToQString(row.Low);
    case kHigh:
      return ToQString(row.High);
    default:
      return {};
  }
}

QVariant ManualInputModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers have no text, and the columns from kOrder on fall to the default below, as the
  // view hides them.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kCaption:
      return ToQString(texts::kColumnTestName);
    case kNewName:
      return ToQString(texts::kColumnOutputName);
    case kValue:
      return ToQString(texts::kColumnValue);
    default:
      return {};
  }
}

Qt::ItemFlags ManualInputModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  // Only the caption is edited in place.
  if (index.column() == kCaption) flags |= Qt::ItemIsEditable;
  return flags;
}

// Takes the text of the in-place editor. The caption is stored as it comes, an empty one included;
// false tells the view that nothing was changed.
bool ManualInputModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kCaption || role != Qt::EditRole) return false;
  rows_[static_cast<std::size_t>(index.row())].Caption = FromQString(value.toString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

// The reset makes attached views forget their selection and current cell, whose indexes belonged
// to the old rows. The vector must be swapped between the two calls.
void ManualInputModel::SetRows(std::vector<ManualInputRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Code that writes through rows() bypasses setData(), so the view learns of a new value just
// through this signal. The row must be an index into the present rows.
void ManualInputModel::ValueStored(std::size_t row) {
  const QModelIndex cell = index(static_cast<int>(row), kValue);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
}

}  // namespace qv::ui

namespace {

// The list view with the list's mouse rules: a press on empty space clears the
// selection (Ctrl and Shift keep it), and a double click anywhere runs the
// window's double-click action after the view has handled it as a click.
class ListView : public QTreeView {
 public:
  using QTreeView::QTreeView;
  std::function<void()> onDoubleClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The event position is relative to the viewport, which is what indexAt() expects.
    if (!indexAt(event->position().toPoint()).isValid() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
      // Clearing comes before the base class handles the press, so that the base class starts from
      // the empty selection.
      clearSelection();
    }
    QTreeView::mousePressEvent(event);
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // On empty space the view treats the second press as a press, which clears.
    QTreeView::mouseDoubleClickEvent(event);
    // Runs last, when the selection already reflects the click, because the action reads the
    // selected rows. Calling an empty std::function would throw, hence the second test.
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
  }
};

// The value dialog fmInputData, filled from a row before each showing.
class InputDataDialog : public qv::ValueDialog {
 public:
  // The window is shared between calls, so each text is set again before every showing. The answer
  // carries the edited text whichever button closed the window; the row itself is not written
  // here, and the caller has to look at the result first.
  qv::ValueAnswer Ask(const qv::ManualInputRow& row, const qv::ValueButtons& buttons) override {
    // "[*]" in a title is Qt's mark for unsaved changes; doubled it shows as itself.
    fmInputData->setWindowTitle(
        ToQString(row.Caption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
    fmInputData->lbNewName->setText(ToQString(row.NewName));
    fmInputData->edData->setText(ToQString(row.Value));
    fmInputData->btnOK->setText(ToQString(buttons.ok));
    fmInputData->btnCancel->setText(ToQString(buttons.cancel));
    // Blocks until the window closes; the text is read only after that.
    const qv::ModalResult result = fmInputData->ShowModal();
    return {result, FromQString(fmInputData->edData->text())};
  }
};

}  // namespace

TfmManualInput::TfmManualInput(QWidget* parent)
    : QDialog(parent),
      mmManualInput(new QMenuBar(this)),
      lvManualInput(new ListView(this)),
      pmManualInput(new QMenu(this)),
      model_(new ManualInputModel(this)) {
  setObjectName(QStringLiteral("fmManualInput"));
  setWindowTitle(ToQString(texts::kManualInputCaption));
  setFont(qv::ui::WindowFont());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  move(284, 209);
  resize(612, 480);

  mmManualInput->setObjectName(QStringLiteral("mmManualInput"));
  miOK = mmManualInput->addAction(ToQString(texts::kMenuOk));
  miOK->setObjectName(QStringLiteral("miOK"));

  // A report-style list: whole rows selected, several at a time.
  lvManualInput->setObjectName(QStringLiteral("lvManualInput"));
  lvManualInput->setRootIsDecorated(false);
  lvManualInput->setItemsExpandable(false);
  // Equal heights let the view measure one row instead of all of them, which counts with a long
  // list.
  lvManualInput->setUniformRowHeights(true);
  lvManualInput->setAllColumnsShowFocus(true);
  lvManualInput->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvManualInput->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A double click is left out of the triggers because it opens the value dialog; F2 or a click on
  // an already selected row starts the caption editor.
  lvManualInput->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::SelectedClicked);
  lvManualInput->setSortingEnabled(false);
  // Has to come before SetUpColumns(), which works on the model's columns, and before the
  // connection to selectionModel() below, because setModel() gives the view a new selection model.
  lvManualInput->setModel(model_);
  // Column 0 is kCaption, the one column that flags() makes editable.
  lvManualInput->setItemDelegateForColumn(0, new qv::ui::OneLineDelegate(lvManualInput));
  // Otherwise the last visible column would grow to fill the window instead of keeping its set
  // width.
  lvManualInput->header()->setStretchLastSection(false);
  lvManualInput->header()->setSectionsMovable(false);
  SetUpColumns();
  // With this policy the view emits customContextMenuRequested, which the lambda below answers.
  lvManualInput->setContextMenuPolicy(Qt::CustomContextMenu);

  pmManualInput->setObjectName(QStringLiteral("pmManualInput"));
  miInput = pmManualInput->addAction(ToQString(texts::kMenuInput));
  miInput->setObjectName(QStringLiteral("miInput"));
  miSequence = pmManualInput->addAction(ToQString(texts::kMenuSequence));
  miSequence->setObjectName(QStringLiteral("miSequence"));
  miAll = pmManualInput->addAction(ToQString(texts::kMenuAll));
  miAll->setObjectName(QStringLiteral("miAll"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(mmManualInput);
  layout->addWidget(lvManualInput);

  connect(miOK, &QAction::triggered, this, &TfmManualInput::miOKClick);
  connect(miInput, &QAction::triggered, this, &TfmManualInput::InputOne);
  connect(miSequence, &QAction::triggered, this, &TfmManualInput::miSequenceClick);
  connect(miAll, &QAction::triggered, this, &TfmManualInput::miAllClick);
  connect(pmManualInput, &QMenu::aboutToShow, this, &TfmManualInput::pmManualInputPopup);
  connect(lvManualInput, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The position is in viewport coordinates; mapped from the list itself, the menu would be off
    // by the height of the header.
    pmManualInput->popup(lvManualInput->viewport()->mapToGlobal(pos));
  });
  // A double click on a row selects it and offers it; on empty space the
  // press has cleared the selection, so nothing is offered.
  static_cast<ListView*>(lvManualInput)->onDoubleClick = [this] { InputOne(); };
  // The caption is the part of a row that F2 edits, wherever the row was clicked.
  connect(lvManualInput->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // Moving the current cell emits currentChanged again, this time with the caption
            // column, and this test ends the chain there.
            if (current.isValid() && current.column() != ManualInputModel::kCaption) {
              // NoUpdate moves the current cell alone, so a selection of several rows stays as the
              // user made it.
              lvManualInput->selectionModel()->setCurrentIndex(
                  current.siblingAtColumn(ManualInputModel::kCaption),
                  QItemSelectionModel::NoUpdate);
            }
          });
}

// Columns 0 to 2 (caption, NewName, value) show at 200 pixels each, 600 of the window's initial
// 612; columns 3 to 6 are hidden. FormShow() calls this again, so widths the user dragged last
// only until the next opening.
void TfmManualInput::SetUpColumns() {
  for (int column = 0; column < ManualInputModel::kColumnCount; ++column) {
    if (column <= ManualInputModel::kValue) {
      lvManualInput->setColumnHidden(column, false);
      lvManualInput->setColumnWidth(column, 200);
    } else {
      lvManualInput->setColumnHidden(column, true);
    }
  }
}

// The rows are loaded inside exec(), by the show event, so rows() holds this run's data only once
// this returns. Closing by the title bar rejects the dialog and gives Cancel.
qv::ModalResult TfmManualInput::ShowModal() {
  return exec() == Accepted ? qv::ModalResult::Ok : qv::ModalResult::Cancel;
}

void TfmManualInput::DropRows() { model_->SetRows({}); }

void TfmManualInput::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events from the window system, such as a restore after minimising, are spontaneous;
  // reloading on them would discard the entered values.
  if (!event->spontaneous()) FormShow();
}

void TfmManualInput::FormShow() {
  // fmDataBase must exist before the window is shown. The rows are built anew, so nothing from an
  // earlier opening carries over.
  model_->SetRows(qv::MakeManualInputRows(fmDataBase->Items));
  SetUpColumns();
  lvManualInput->setFocus();
}

void TfmManualInput::keyPressEvent(QKeyEvent* event) {
  // The window has no cancel button: Esc does not close it.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// The selection is a list of ranges in the order they were made: row 7 and then rows 1 to 2 can
// give 7, 1, 2. Sorting puts them in list order, and unique() drops a row that overlapping ranges
// name twice, which works only on sorted input.
std::vector<std::size_t> TfmManualInput::SelectedRows() const {
  std::vector<std::size_t> rows;
  for (const QItemSelectionRange& range : lvManualInput->selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      rows.push_back(static_cast<std::size_t>(row));
    }
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TfmManualInput::InputOne() {
  InputDataDialog dialog;
  // The qv:: prefix picks the free function; the bare name would find this member.
  qv::InputOne(model_->rows(), SelectedRows(), dialog,
               [this](std::size_t row) { model_->ValueStored(row); });
}

void TfmManualInput::miSequenceClick() {
  InputDataDialog dialog;
  qv::InputSequence(model_->rows(), SelectedRows(), dialog,
                    [this](std::size_t row) { model_->ValueStored(row); });
}

void TfmManualInput::miAllClick() {
  InputDataDialog dialog;
  // The selection plays no part here, so this works with nothing selected too.
  qv::InputAll(model_->rows(), dialog, [this](std::size_t row) { model_->ValueStored(row); });
}

void TfmManualInput::pmManualInputPopup() {
  // The menu's other two actions keep their state; this one depends on how many rows are selected
  // at the moment the menu opens.
  miSequence->setEnabled(qv::SequenceEnabled(SelectedRows().size()));
}

void TfmManualInput::miOKClick() { accept(); }
