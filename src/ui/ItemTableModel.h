// The item database seen as a table, for the database editor's list.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>

#include "database/item_database.h"

namespace qv::ui {

// Six text columns, one row per item, in list order. It holds no copy: every
// read goes to the database, and every change to it (the editor's own, or a
// load, merge or clear by the main window) reaches the views at once. The
// first column is editable; an edit renames the item without any check.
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

}  // namespace qv::ui
