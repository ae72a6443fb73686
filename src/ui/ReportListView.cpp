#include "ui/ReportListView.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "ui/LineEdits.h"

namespace qv::ui {

ReportListView::ReportListView(QAbstractItemView::SelectionMode selection, Dialogs& dialogs,
                               QWidget* parent)
    : QTreeView(parent) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);  // rows are laid out without asking each one
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(selection);
  setSortingEnabled(false);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegateForColumn(0, new OneLineDelegate(dialogs, this));
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setSectionsClickable(false);
}

void ReportListView::mousePressEvent(QMouseEvent* event) {
  const bool on_row = indexAt(event->position().toPoint()).isValid();
  const bool keep = selectionMode() != SingleSelection &&
                    (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
  if (!on_row && !keep) clearSelection();
  QTreeView::mousePressEvent(event);
}

void ReportListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // On empty space the view takes the second press as a press, which clears.
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit doubleClickedAnywhere();
}

void ReportListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  if (current.isValid() && current.column() != 0) {
    selectionModel()->setCurrentIndex(current.siblingAtColumn(0), QItemSelectionModel::NoUpdate);
  }
}

void ReportListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  bool selected_goes = false;
  for (const QModelIndex& row : selectionModel()->selectedRows()) {
    selected_goes = selected_goes || (row.row() >= start && row.row() <= end);
  }
  // The view moves the current row on and, with single selection, selects it.
  QTreeView::rowsAboutToBeRemoved(parent, start, end);
  if (selected_goes) clearSelection();
}

}  // namespace qv::ui
