#include "ui/LineEdits.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <climits>

#include "ui/Bridge.h"

namespace qv::ui {

namespace {

// Keeps a box's text to its first line, each character as the Shift-JIS
// text it stands for. A box runs it over its whole text on every change, a
// text it was filled with included, which the codec gives back unchanged.
class OneLineValidator : public QValidator {
 public:
  OneLineValidator(QLineEdit& edit, Dialogs& dialogs)
      : QValidator(&edit), edit_(edit), dialogs_(dialogs) {}

  State validate(QString& input, int& pos) const override {
    static const QRegularExpression kLineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    if (const qsizetype end = input.indexOf(kLineBreak); end >= 0) {
      input.truncate(end);
      pos = std::min(pos, static_cast<int>(end));
    }
    char32_t unmapped = 0;
    const QString fitted = FitToShiftJis(input, &unmapped);
    if (fitted != input) {
      pos = std::min(static_cast<int>(FitToShiftJis(input.left(pos)).size()),
                     static_cast<int>(fitted.size()));
      input = fitted;
    }
    if (unmapped != 0) {
      // Said once the box has taken the change, not from inside it.
      QTimer::singleShot(0, &edit_, [&dialogs = dialogs_, unmapped] {
        dialogs.Information(UnmappedCharacterMessage(unmapped));
      });
    }
    return Acceptable;
  }

 private:
  QLineEdit& edit_;
  Dialogs& dialogs_;
};

}  // namespace

void MakeOneLineBox(QLineEdit& edit, Dialogs& dialogs) {
  edit.setMaxLength(INT_MAX);
  edit.setValidator(new OneLineValidator(edit, dialogs));
}

QWidget* OneLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) MakeOneLineBox(*line, dialogs_);
  return editor;
}

}  // namespace qv::ui
