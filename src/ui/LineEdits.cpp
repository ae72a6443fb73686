#include "ui/LineEdits.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QValidator>
#include <algorithm>
#include <climits>

#include "ui/Bridge.h"
#include "ui/UnmappedNotices.h"

namespace qv::ui {

namespace {

// Keeps a box's text to its first line, each character as the Shift-JIS
// text it stands for. A box runs it over its whole text on every change, a
// text it was filled with included, which the codec gives back unchanged.
class OneLineValidator : public QValidator {
 public:
  OneLineValidator(QLineEdit& edit, Dialogs& dialogs)
      : QValidator(&edit), notices_(*new UnmappedNotices(edit, dialogs)) {}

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
    // Said once the box has taken the change and typing pauses, not from
    // inside it.
    if (unmapped != 0) notices_.Add(unmapped);
    return Acceptable;
  }

 private:
  UnmappedNotices& notices_;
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
