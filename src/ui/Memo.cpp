#include "ui/Memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

#include "ui/Bridge.h"
#include "ui/MemoLayout.h"

namespace qv::ui {

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
  // The text lives in a document laid out by MemoLayout: word wrap over a
  // long paragraph takes time in proportion to its length.
  auto* text = new QTextDocument(this);
  text->setDocumentLayout(new MemoLayout(text, *this));
  setDocument(text);
}

bool Memo::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (menu_shortcuts_.contains(QKeySequence(key->keyCombination()))) {
      event->ignore();  // the menu's shortcut takes the key
      return true;
    }
  }
  return QPlainTextEdit::event(event);
}

void Memo::keyPressEvent(QKeyEvent* event) {
  // Shift+Enter would put a line separator inside the line, which no byte
  // stands for: every Enter breaks the line.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers().testFlag(Qt::ShiftModifier)) {
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                    event->text(), event->isAutoRepeat(), event->count());
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void Memo::insertFromMimeData(const QMimeData* source) {
  if (source && source->hasText()) insertPlainText(NormalizePastedText(source->text()));
}

}  // namespace qv::ui
