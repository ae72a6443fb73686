// The list of both list windows (the database editor's and manual entry's):
// report style, whole rows selected, unsorted, the first column edited in
// place.
#pragma once

#include <QTreeView>

#include "interaction/dialogs.h"

namespace qv::ui {

// A report-style list of whole rows, one or several selectable.
//   - A press on empty space clears the selection (with several selectable,
//     Ctrl and Shift keep it).
//   - A left double click anywhere, empty space included, is reported by
//     doubleClickedAnywhere after the view has handled it as a click.
//   - The first column is the current one of every row, so the edit key (F2)
//     edits it wherever the row was clicked; a click on the selected row's
//     first column edits it too.
//   - When a selected row goes, no other row is selected in its place.
class ReportListView : public QTreeView {
  Q_OBJECT

 public:
  // `dialogs`: where the in-place editor says that typed or pasted text met a
  // character with no Shift-JIS form.
  ReportListView(QAbstractItemView::SelectionMode selection, Dialogs& dialogs, QWidget* parent);

 signals:
  void doubleClickedAnywhere();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
};

}  // namespace qv::ui
