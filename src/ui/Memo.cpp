#include "ui/Memo.h"

#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include "ui/Bridge.h"
#include "ui/MemoLayout.h"

namespace qv::ui {

namespace {

// Typed text that another character stands for in the program: none of ASCII
// (its keys include Enter, Tab and Backspace, which are no text to convert).
bool NeedsFitting(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) return true;
  }
  return false;
}

}  // namespace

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
  // A typed character goes in as the character the program saves.
  if (NeedsFitting(event->text())) {
    char32_t unmapped = 0;
    const QString fitted = FitToShiftJis(event->text(), &unmapped);
    QKeyEvent typed(event->type(), event->key(), event->modifiers(), fitted, event->isAutoRepeat(),
                    event->count());
    QPlainTextEdit::keyPressEvent(&typed);
    event->setAccepted(typed.isAccepted());
    if (unmapped != 0) emit UnmappedCharacter(unmapped);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
  // What an input method commits goes in as the characters the program saves;
  // the text still being composed is shown as it is.
  if (!NeedsFitting(event->commitString())) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  char32_t unmapped = 0;
  QInputMethodEvent committed(event->preeditString(), event->attributes());
  committed.setCommitString(FitToShiftJis(event->commitString(), &unmapped),
                            event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&committed);
  event->setAccepted(committed.isAccepted());
  if (unmapped != 0) emit UnmappedCharacter(unmapped);
}

void Memo::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(*event->mimeData()).empty()) {
    event->ignore();  // goes on to the window
    return;
  }
  QPlainTextEdit::dragEnterEvent(event);
}

void Memo::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  char32_t unmapped = 0;
  insertPlainText(NormalizePastedText(source->text(), &unmapped));
  ensureCursorVisible();  // the view follows the caret to the end of what came in
  if (unmapped != 0) emit UnmappedCharacter(unmapped);
}

QMimeData* Memo::createMimeDataFromSelection() const {
  // Plain text only: a rich-text editor would paste paragraphs or blank lines
  // between the report lines from an HTML or ODF copy.
  auto* data = new QMimeData;
  data->setText(textCursor().selection().toPlainText());
  return data;
}

std::vector<std::string> DroppedFiles(const QMimeData& data) {
  std::vector<std::string> files;
  if (!data.hasUrls()) return files;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) files.push_back(FilePath(url.toLocalFile()));
  }
  return files;
}

}  // namespace qv::ui
