#include "ui/LineEdits.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <climits>

namespace qv::ui {

void MakeOneLineBox(QLineEdit& edit) {
  edit.setMaxLength(INT_MAX);
  QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit](const QString& text) {
    static const QRegularExpression kLineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    const qsizetype end = text.indexOf(kLineBreak);
    if (end >= 0) edit.setText(text.left(end));
  });
}

QWidget* OneLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) MakeOneLineBox(*line);
  return editor;
}

}  // namespace qv::ui
