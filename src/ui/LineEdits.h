// One-line text boxes as every window uses them: any length, one line, and
// text from outside taken as the Shift-JIS text it stands for.
#pragma once

#include <QStyledItemDelegate>

#include "interaction/dialogs.h"

class QLineEdit;

namespace qv::ui {

// Makes `edit` take any length of text (a long text it was filled with comes
// back whole) and keep only the first line of text pasted or dropped with
// line breaks, as a one-line box does:
//   pasted "7.2\r\n8.1" -> "7.2"
// The pictures that stand for CR and LF bytes in shown text are not line
// breaks: a field holding such a byte comes back unchanged. Text typed,
// pasted or dropped goes in as the Shift-JIS text it stands for
// (FitToShiftJis), so that the box shows what it gives back; when that met a
// character with no Shift-JIS form, `dialogs` says so, once for each change,
// when typing pauses (UnmappedNotices).
void MakeOneLineBox(QLineEdit& edit, Dialogs& dialogs);

// An in-place editor for a list's text cell: a one-line box as above.
class OneLineDelegate : public QStyledItemDelegate {
 public:
  OneLineDelegate(Dialogs& dialogs, QObject* parent)
      : QStyledItemDelegate(parent), dialogs_(dialogs) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

 private:
  Dialogs& dialogs_;
};

}  // namespace qv::ui
