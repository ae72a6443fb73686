#include "ui/DatabaseEditor.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/ItemTableModel.h"
#include "ui/MenuItems.h"
#include "ui/ReportListView.h"

namespace {

// Where the window opens, each time it opens: shown again, a window would
// otherwise open where the system last had it, on some systems lower by its
// title bar. A maximised window opens maximised.
constexpr QPoint kPlace(231, 173);

}  // namespace

using qv::ui::AddMenuItem;
using qv::ui::ToQString;
namespace texts = qv::texts;

TfmDataBase::TfmDataBase(qv::ItemDatabase& items, qv::ItemDialog& item_dialog, qv::Dialogs& dialogs)
    : items_(items), item_dialog_(item_dialog), dialogs_(dialogs) {
  setObjectName(QStringLiteral("fmDataBase"));
  setWindowTitle(ToQString(texts::kDataBaseCaption));
  setFont(qv::ui::WindowFont());
  move(kPlace);
  resize(696, 480);

  mmDataBase = menuBar();
  mmDataBase->setObjectName(QStringLiteral("mmDataBase"));
  miEdit = qv::ui::AddMenu(*mmDataBase, "miEdit", texts::kMenuEdit);
  miAdd = AddMenuItem(*miEdit, "miAdd", texts::kMenuAdd, this, &TfmDataBase::miAddClick);
  miChange = AddMenuItem(*miEdit, "miChange", texts::kMenuChange, this, &TfmDataBase::Change);
  miDelete =
      AddMenuItem(*miEdit, "miDelete", texts::kMenuDelete, this, &TfmDataBase::miDeleteClick);

  model_ = new qv::ui::ItemTableModel(items_, this);
  lvDataBase = new qv::ui::ReportListView(QAbstractItemView::SingleSelection, dialogs_, this);
  lvDataBase->setObjectName(QStringLiteral("lvDataBase"));
  lvDataBase->setModel(model_);
  for (int column = 0; column < qv::Item::kFieldCount; ++column) {
    lvDataBase->setColumnWidth(column, 100);
  }
  setCentralWidget(lvDataBase);
  connect(lvDataBase, &qv::ui::ReportListView::doubleClickedAnywhere, this, &TfmDataBase::Change);
}

TfmDataBase::~TfmDataBase() {
  // The model lets go of the database while both are still there.
  delete model_;
}

void TfmDataBase::Present() {
  // A minimised editor comes back as it was before: normal or maximised.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  if (!isVisible() && !isMaximized()) move(kPlace);
  show();
  raise();
  activateWindow();
}

std::optional<std::size_t> TfmDataBase::SelectedRow() const {
  const QModelIndexList rows = lvDataBase->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(rows.front().row());
}

void TfmDataBase::miAddClick() { qv::AddItemCommand(items_, item_dialog_); }

void TfmDataBase::Change() { qv::ChangeItemCommand(items_, SelectedRow(), item_dialog_); }

void TfmDataBase::miDeleteClick() { qv::DeleteItemCommand(items_, SelectedRow(), dialogs_); }
