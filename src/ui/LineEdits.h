// One-line text boxes as every window uses them: any length, and one line.
#pragma once

#include <QStyledItemDelegate>

class QLineEdit;

namespace qv::ui {

// Makes `edit` take any length of text (a long text it was filled with comes
// back whole) and keep only the first line of text pasted or dropped with
// line breaks, as a one-line box does:
//   pasted "7.2\r\n8.1" -> "7.2"
// The pictures that stand for CR and LF bytes in shown text are not line
// breaks: a field holding such a byte comes back unchanged.
void MakeOneLineBox(QLineEdit& edit);

// An in-place editor for a list's text cell: a one-line box as above.
class OneLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};

}  // namespace qv::ui
