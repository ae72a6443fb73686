#include "ui/DataBase.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "database/item_editing.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/EditItem.h"
#include "ui/Fonts.h"
#include "ui/Forms.h"
#include "ui/LineEdits.h"
#include "ui/Main.h"

using qv::ui::FromQString;
using qv::ui::ToQString;
namespace texts = qv::texts;

namespace qv::ui {

namespace {

constexpr std::string_view kColumnCaptions[Item::kFieldCount] = {
    texts::kColumnName, texts::kColumnNewName, texts::kColumnOrder,
    texts::kColumnUnit, texts::kColumnLow,     texts::kColumnHigh,
};
constexpr int kColumnWidth = 100;

}  // namespace

ItemTableModel::ItemTableModel(ItemDatabase& database, QObject* parent)
    : QAbstractTableModel(parent), database_(database) {
  database_.SetObserver(this);
}

ItemTableModel::~ItemTableModel() { database_.SetObserver(nullptr); }

int ItemTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(database_.size());
}

int ItemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Item::kFieldCount;
}

QVariant ItemTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= database_.size()) return {};
  if (role == Qt::DisplayRole || (role == Qt::EditRole && index.column() == 0)) {
    return ToQString(database_[static_cast<std::size_t>(index.row())].Field(index.column()));
  }
  return {};
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < Item::kFieldCount) {
    return ToQString(kColumnCaptions[section]);
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ItemTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  if (index.column() == 0) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ItemTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
  const auto row = static_cast<std::size_t>(index.row());
  if (row >= database_.size()) return false;
  RenameItem(database_, row, FromQString(value.toString()));
  return true;
}

void ItemTableModel::AboutToReset() { beginResetModel(); }
void ItemTableModel::Reset() { endResetModel(); }

void ItemTableModel::AboutToInsert(std::size_t first, std::size_t count) {
  beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}
void ItemTableModel::Inserted() { endInsertRows(); }

void ItemTableModel::AboutToRemove(std::size_t index) {
  beginRemoveRows(QModelIndex(), static_cast<int>(index), static_cast<int>(index));
}
void ItemTableModel::Removed() { endRemoveRows(); }

void ItemTableModel::Changed(std::size_t index) {
  const int row = static_cast<int>(index);
  emit dataChanged(this->index(row, 0), this->index(row, Item::kFieldCount - 1));
}

ListView::ListView(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);  // rows are laid out without asking each one
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegateForColumn(0, new OneLineDelegate(this));
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setSectionsClickable(false);
  header()->setDefaultSectionSize(kColumnWidth);
}

void ListView::mousePressEvent(QMouseEvent* event) {
  const bool on_row = indexAt(event->position().toPoint()).isValid();
  QTreeView::mousePressEvent(event);
  if (!on_row) clearSelection();
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit doubleClickedAnywhere();
}

bool ListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (trigger == EditKeyPressed && index.isValid() && index.column() != 0) {
    return QTreeView::edit(index.siblingAtColumn(0), trigger, event);
  }
  return QTreeView::edit(index, trigger, event);
}

void ListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  bool selected_goes = false;
  for (const QModelIndex& row : selectionModel()->selectedRows()) {
    selected_goes = selected_goes || (row.row() >= start && row.row() <= end);
  }
  // The view moves the current row on and, with single selection, selects it.
  QTreeView::rowsAboutToBeRemoved(parent, start, end);
  if (selected_goes) clearSelection();
}

}  // namespace qv::ui

TfmDataBase::TfmDataBase(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("fmDataBase"));
  setWindowTitle(ToQString(texts::kDataBaseCaption));
  setFont(qv::ui::WindowFont());
  move(231, 173);
  resize(696, 480);

  mmDataBase = menuBar();
  mmDataBase->setObjectName(QStringLiteral("mmDataBase"));
  miEdit = mmDataBase->addMenu(ToQString(texts::kMenuEdit));
  miEdit->setObjectName(QStringLiteral("miEdit"));
  miEdit->menuAction()->setObjectName(QStringLiteral("miEdit"));
  miAdd = miEdit->addAction(ToQString(texts::kMenuAdd));
  miAdd->setObjectName(QStringLiteral("miAdd"));
  miChange = miEdit->addAction(ToQString(texts::kMenuChange));
  miChange->setObjectName(QStringLiteral("miChange"));
  miDelete = miEdit->addAction(ToQString(texts::kMenuDelete));
  miDelete->setObjectName(QStringLiteral("miDelete"));

  model_ = new qv::ui::ItemTableModel(Items, this);
  lvDataBase = new qv::ui::ListView(this);
  lvDataBase->setObjectName(QStringLiteral("lvDataBase"));
  lvDataBase->setModel(model_);
  for (int column = 0; column < qv::Item::kFieldCount; ++column) {
    lvDataBase->setColumnWidth(column, qv::ui::kColumnWidth);
  }
  setCentralWidget(lvDataBase);

  connect(miAdd, &QAction::triggered, this, &TfmDataBase::miAddClick);
  connect(miChange, &QAction::triggered, this, &TfmDataBase::Change);
  connect(miDelete, &QAction::triggered, this, &TfmDataBase::miDeleteClick);
  connect(lvDataBase, &qv::ui::ListView::doubleClickedAnywhere, this, &TfmDataBase::Change);
}

TfmDataBase::~TfmDataBase() {
  // The model lets go of the database while both are still there.
  delete model_;
}

bool TfmDataBase::CheckDuplex(std::string_view name) const { return Items.ContainsName(name); }

std::optional<std::size_t> TfmDataBase::SelectedRow() const {
  const QModelIndexList rows = lvDataBase->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(rows.front().row());
}

void TfmDataBase::miAddClick() { qv::AddItemCommand(Items, *fmEditItem); }

void TfmDataBase::Change() { qv::ChangeItemCommand(Items, SelectedRow(), *fmEditItem); }

void TfmDataBase::miDeleteClick() {
  qv::DeleteItemCommand(Items, SelectedRow(), fmMain->dialogs());
}
