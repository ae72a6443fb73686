// The database editor window. It holds the item database, which lives for
// the whole run, and shows it as a table that the user edits: add, change and
// delete through the item dialog, and the Name edited in place.
#pragma once

#include <QAbstractTableModel>
#include <QMainWindow>
#include <QTreeView>
#include <cstddef>
#include <optional>
#include <string_view>

#include "database/item_database.h"

class QAction;
class QMenu;
class QMenuBar;

namespace qv::ui {

// The item database seen as a table of six text columns, one row per item,
// in list order. It holds no copy: every read goes to the database, and every
// change to it (the editor's own, or a load, merge or clear by the main
// window) reaches the views at once. The first column is editable; an edit
// renames the item without any check.
class ItemTableModel : public QAbstractTableModel, private ItemDatabase::Observer {
  Q_OBJECT

 public:
  ItemTableModel(ItemDatabase& database, QObject* parent = nullptr);
  ~ItemTableModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  void AboutToReset() override;
  void Reset() override;
  void AboutToInsert(std::size_t first, std::size_t count) override;
  void Inserted() override;
  void AboutToRemove(std::size_t index) override;
  void Removed() override;
  void Changed(std::size_t index) override;

  ItemDatabase& database_;
};

// A report-style list: whole rows, one at a time. A click on empty space
// clears the selection; a left double click anywhere, empty space included,
// is reported by doubleClickedAnywhere. The edit key (F2) edits the current
// row's first column. When the selected row goes, no other row is selected in
// its place.
class ListView : public QTreeView {
  Q_OBJECT

 public:
  explicit ListView(QWidget* parent = nullptr);

 signals:
  void doubleClickedAnywhere();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
};

}  // namespace qv::ui

class TfmDataBase : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfmDataBase(QWidget* parent = nullptr);
  ~TfmDataBase() override;

  // The item database: every route reads it, the file commands and the
  // editor change it.
  qv::ItemDatabase Items;

  // Main menu: "編集(&E)" with add, change and delete.
  QMenuBar* mmDataBase;
  QMenu* miEdit;
  QAction* miAdd;
  QAction* miChange;
  QAction* miDelete;
  // The list over Items, filling the window.
  qv::ui::ListView* lvDataBase;
  qv::ui::ItemTableModel* model() const { return model_; }

  // True when some row's Name equals `name`, byte for byte.
  bool CheckDuplex(std::string_view name) const;
  // The selected row, if any.
  std::optional<std::size_t> SelectedRow() const;

 public slots:
  void miAddClick();
  void Change();
  void miDeleteClick();

 private:
  qv::ui::ItemTableModel* model_;
};
