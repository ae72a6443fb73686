#include "ui/ManualEntryWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/ManualInputModel.h"
#include "ui/MenuItems.h"
#include "ui/QtDialogs.h"
#include "ui/ReportListView.h"

namespace {

// Where the window opens, each time it opens: shown again, a window would
// otherwise open where the system last had it, on some systems lower by its
// title bar. A maximised window opens maximised.
constexpr QPoint kPlace(284, 209);

}  // namespace

using qv::ui::AddMenuItem;
using qv::ui::ManualInputModel;
using qv::ui::ToQString;
namespace texts = qv::texts;

TfmManualInput::TfmManualInput(const qv::ItemDatabase& items, qv::ValueDialog& value_dialog,
                               qv::Dialogs& dialogs)
    : items_(items),
      value_dialog_(value_dialog),
      mmManualInput(new QMenuBar(this)),
      lvManualInput(
          new qv::ui::ReportListView(QAbstractItemView::ExtendedSelection, dialogs, this)),
      pmManualInput(new QMenu(this)),
      model_(new ManualInputModel(this)) {
  setObjectName(QStringLiteral("fmManualInput"));
  setWindowTitle(ToQString(texts::kManualInputCaption));
  setFont(qv::ui::WindowFont());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  move(kPlace);
  resize(612, 480);

  mmManualInput->setObjectName(QStringLiteral("mmManualInput"));
  miOK = AddMenuItem(*mmManualInput, "miOK", texts::kMenuOk, this, &TfmManualInput::miOKClick);

  lvManualInput->setObjectName(QStringLiteral("lvManualInput"));
  lvManualInput->setModel(model_);
  SetUpColumns();
  // A double click on a row selects it and offers it; on empty space the
  // press has cleared the selection, so nothing is offered.
  connect(lvManualInput, &qv::ui::ReportListView::doubleClickedAnywhere, this,
          &TfmManualInput::InputOne);

  pmManualInput->setObjectName(QStringLiteral("pmManualInput"));
  miInput =
      AddMenuItem(*pmManualInput, "miInput", texts::kMenuInput, this, &TfmManualInput::InputOne);
  miSequence = AddMenuItem(*pmManualInput, "miSequence", texts::kMenuSequence, this,
                           &TfmManualInput::miSequenceClick);
  miAll = AddMenuItem(*pmManualInput, "miAll", texts::kMenuAll, this, &TfmManualInput::miAllClick);
  connect(pmManualInput, &QMenu::aboutToShow, this, &TfmManualInput::pmManualInputPopup);
  lvManualInput->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvManualInput, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    pmManualInput->popup(lvManualInput->viewport()->mapToGlobal(pos));
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(mmManualInput);
  layout->addWidget(lvManualInput);
}

void TfmManualInput::SetUpColumns() {
  // Test name, output name and value show, 200 pixels wide; the rest ride along.
  for (int column = 0; column < ManualInputModel::kColumnCount; ++column) {
    if (column <= ManualInputModel::kValue) {
      lvManualInput->setColumnHidden(column, false);
      lvManualInput->setColumnWidth(column, 200);
    } else {
      lvManualInput->setColumnHidden(column, true);
    }
  }
}

std::optional<std::vector<qv::ManualInputRow>> TfmManualInput::Run() {
  if (!isMaximized()) move(kPlace);
  qv::ui::OwnByOpener(*this);
  const bool confirmed = exec() == Accepted;
  std::vector<qv::ManualInputRow> rows = model_->TakeRows();
  if (!confirmed) return std::nullopt;
  return rows;
}

void TfmManualInput::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfmManualInput::FormShow() {
  model_->SetRows(qv::MakeManualInputRows(items_));
  SetUpColumns();
  lvManualInput->setFocus();
}

void TfmManualInput::keyPressEvent(QKeyEvent* event) {
  // The window has no cancel button: Esc does not close it.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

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

void TfmManualInput::ValueStored(std::size_t row) { model_->ValueStored(row); }

void TfmManualInput::InputOne() {
  qv::InputOne(model_->rows(), SelectedRows(), value_dialog_,
               [this](std::size_t row) { ValueStored(row); });
}

void TfmManualInput::miSequenceClick() {
  qv::InputSequence(model_->rows(), SelectedRows(), value_dialog_,
                    [this](std::size_t row) { ValueStored(row); });
}

void TfmManualInput::miAllClick() {
  qv::InputAll(model_->rows(), value_dialog_, [this](std::size_t row) { ValueStored(row); });
}

void TfmManualInput::pmManualInputPopup() {
  miSequence->setEnabled(qv::SequenceEnabled(SelectedRows().size()));
}

void TfmManualInput::miOKClick() { accept(); }
