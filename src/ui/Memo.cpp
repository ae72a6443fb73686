#include "ui/Memo.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <algorithm>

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
  connect(text, &QTextDocument::undoCommandAdded, this, &Memo::Edited);
  setDocument(text);
  documents_.push_back(text);
}

Memo::~Memo() {
  for (const auto& [text, view] : filling_) delete view;
}

QTextDocument* Memo::NewDocument() {
  const QTextDocument* shown = document();
  auto* text = new QTextDocument(this);
  text->setUndoRedoEnabled(false);
  text->setDocumentMargin(shown->documentMargin());
  text->setDefaultFont(font());
  text->setDefaultTextOption(shown->defaultTextOption());
  text->setDocumentLayout(new MemoLayout(text, *this));
  connect(text, &QTextDocument::undoCommandAdded, this, &Memo::Edited);
  // A view of the memo's size and wrap, never on screen, takes the empty
  // document first: Qt lays the paragraphs of a document out again for the
  // first view that shows it, all of them (a second for a million lines),
  // unless another view laid it out at that width before.
  auto* view = new QPlainTextEdit;
  view->setAttribute(Qt::WA_DontShowOnScreen);
  view->setFrameStyle(frameStyle());
  view->setLineWrapMode(lineWrapMode());
  view->setWordWrapMode(wordWrapMode());
  view->setHorizontalScrollBarPolicy(horizontalScrollBarPolicy());
  view->setVerticalScrollBarPolicy(verticalScrollBarPolicy());
  view->resize(size());
  view->show();
  if (view->viewport()->width() == viewport()->width()) {
    view->setDocument(text);
    filling_.emplace_back(text, view);
  } else {
    delete view;
  }
  return text;
}

// The hidden view that laid `text` out lets it go; the memo lays it out from
// now on.
static void LetGo(std::vector<std::pair<QTextDocument*, QPlainTextEdit*>>& filling,
                  const QTextDocument* text) {
  for (auto at = filling.begin(); at != filling.end(); ++at) {
    if (at->first == text) {
      delete at->second;
      filling.erase(at);
      return;
    }
  }
}

void Memo::Show(QTextDocument* text, bool in_place) {
  if (text == document()) return;
  const int caret = in_place ? textCursor().position() : 0;
  const int across = in_place ? horizontalScrollBar()->value() : 0;
  const int down = in_place ? verticalScrollBar()->value() : 0;
  // Told of a font, a document lays all its text out again: only a new one.
  if (text->defaultFont() != font()) text->setDefaultFont(font());
  setDocument(text);
  LetGo(filling_, text);
  QTextCursor cursor(text);
  cursor.setPosition(std::clamp(caret, 0, text->characterCount() - 1));
  setTextCursor(cursor);
  verticalScrollBar()->setValue(down);
  horizontalScrollBar()->setValue(across);
  emit DocumentShown();
}

void Memo::CommandDone(QTextDocument* before) {
  QTextDocument* done = document();
  if (done == before || documents_[shown_] != before) return;
  done->setUndoRedoEnabled(true);
  before->clearUndoRedoStacks(QTextDocument::RedoStack);
  // Whatever followed `before` is gone, as its redo steps are.
  for (std::size_t i = shown_ + 1; i < documents_.size(); ++i) documents_[i]->deleteLater();
  documents_.resize(shown_ + 1);
  documents_.push_back(done);
  shown_ = documents_.size() - 1;
}

void Memo::Drop(QTextDocument* text) {
  if (text && text != document() &&
      std::find(documents_.begin(), documents_.end(), text) == documents_.end()) {
    LetGo(filling_, text);
    text->deleteLater();
  }
}

bool Memo::UndoAvailable() const { return document()->isUndoAvailable() || shown_ > 0; }

bool Memo::RedoAvailable() const {
  return document()->isRedoAvailable() || shown_ + 1 < documents_.size();
}

void Memo::undo() {
  if (document()->isUndoAvailable()) {
    QPlainTextEdit::undo();
  } else if (shown_ > 0) {
    Show(documents_[--shown_]);
  }
}

void Memo::redo() {
  if (document()->isRedoAvailable()) {
    QPlainTextEdit::redo();
  } else if (shown_ + 1 < documents_.size()) {
    Show(documents_[++shown_]);
  }
}

void Memo::Edited() {
  if (sender() != document()) return;
  for (std::size_t i = shown_ + 1; i < documents_.size(); ++i) documents_[i]->deleteLater();
  documents_.resize(std::min(documents_.size(), shown_ + 1));
}

void Memo::ForgetOthers() {
  for (QTextDocument* text : documents_) {
    if (text != document()) text->deleteLater();
  }
  documents_.assign(1, document());
  shown_ = 0;
}

void Memo::setPlainText(const QString& text) {
  ForgetOthers();
  QPlainTextEdit::setPlainText(text);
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
  // Undo and redo take the documents of the commands into account.
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
    if (!isReadOnly()) event->matches(QKeySequence::Undo) ? undo() : redo();
    event->accept();
    return;
  }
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

void Memo::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  if (!menu) return;
  // Its undo and redo are the memo's.
  for (QAction* action : menu->actions()) {
    const QString name = action->objectName();
    if (name != QLatin1String("edit-undo") && name != QLatin1String("edit-redo")) continue;
    const bool is_undo = name == QLatin1String("edit-undo");
    action->disconnect();
    action->setEnabled(is_undo ? UndoAvailable() : RedoAvailable());
    connect(action, &QAction::triggered, this, is_undo ? &Memo::undo : &Memo::redo);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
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
