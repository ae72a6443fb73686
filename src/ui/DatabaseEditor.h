// The database editor window: the item database as a table that the user
// edits, add, change and delete through the item dialog, and the Name edited
// in place. It stays open beside the main window; closing it only hides it.
#pragma once

#include <QMainWindow>
#include <cstddef>
#include <optional>

#include "database/item_database.h"
#include "database/item_editing.h"
#include "interaction/dialogs.h"

class QAction;
class QMenu;
class QMenuBar;

namespace qv::ui {
class ItemTableModel;
class ReportListView;
}  // namespace qv::ui

class TfmDataBase : public QMainWindow {
  Q_OBJECT

 public:
  // `items`: the item database it shows and edits; `item_dialog`: the dialog
  // that adds and changes an item; `dialogs`: where it asks before a delete.
  TfmDataBase(qv::ItemDatabase& items, qv::ItemDialog& item_dialog, qv::Dialogs& dialogs);
  ~TfmDataBase() override;

  // Shows the editor, modeless, or brings it forward when it is open, restored
  // when it was minimised.
  void Present();

 public slots:
  void miAddClick();
  void Change();
  void miDeleteClick();

 private:
  // The selected row, if any.
  std::optional<std::size_t> SelectedRow() const;

  qv::ItemDatabase& items_;
  qv::ItemDialog& item_dialog_;
  qv::Dialogs& dialogs_;

  // Main menu: "編集(&E)" with add, change and delete.
  QMenuBar* mmDataBase;
  QMenu* miEdit;
  QAction* miAdd;
  QAction* miChange;
  QAction* miDelete;
  // The list over the items, filling the window.
  qv::ui::ItemTableModel* model_;
  qv::ui::ReportListView* lvDataBase;
};
