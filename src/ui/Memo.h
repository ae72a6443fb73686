// The main window's text area.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>
#include <string>
#include <vector>

class QMimeData;
class QTextDocument;

namespace qv::ui {

// A plain-text edit that leaves the main menu's shortcut keys to the menu (so
// Ctrl+C runs the Edit menu's rule, not the widget's own copy), takes text
// from outside (pasted, dropped, typed) as the Shift-JIS text it stands for
// (FitToShiftJis) as it comes, so that it always shows what it will save,
// copies plain text only, and wraps long lines fast (MemoLayout).
//
// A command writes its text into a document of its own while the memo goes
// on showing the one it had (NewDocument), and the memo then shows the new
// one (Show): stopping a command only drops its document, however large,
// and the old text stays on screen meanwhile. The memo keeps the documents
// a command replaced, so that undo (Ctrl+Z, the context menu, undo()) takes
// the shown document's own steps back first, then comes back to the one
// before the command (CommandDone), and redo goes forward again; an edit
// made after an undo drops what there was to redo, as in one document.
class Memo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Memo(QWidget* parent = nullptr);
  ~Memo() override;

  // Keys the widget must not handle itself.
  void SetMenuShortcuts(QList<QKeySequence> keys) { menu_shortcuts_ = std::move(keys); }

  // A new empty document with the memo's font, options and layout, owned by
  // the memo, for a command to fill while another is shown; its undo steps
  // are off until it is done.
  QTextDocument* NewDocument();
  // Shows `document`, made by NewDocument or shown before: with `in_place`,
  // the caret and the view where they were, as far as its text reaches (a
  // text changed in place, an undo), else at its start (a new text).
  void Show(QTextDocument* document, bool in_place = true);
  // The document shown is a command's, made over `before` (the one shown
  // when the command began): it takes undo steps from now on, undo comes
  // back to `before`, and nothing is left to redo.
  void CommandDone(QTextDocument* before);
  // Drops a document a command made and did not finish (not the one shown).
  void Drop(QTextDocument* document);

  // Undo and redo over the documents (above); they hide QPlainTextEdit's,
  // which know only the document shown.
  void undo();
  void redo();
  bool UndoAvailable() const;
  bool RedoAvailable() const;
  // As QPlainTextEdit's: the text replaced with nothing to undo or redo.
  void setPlainText(const QString& text);

 signals:
  // A paste, drop or typed text met a character with no Shift-JIS form, the
  // first one; it became "?". Once for each paste or key.
  void UnmappedCharacter(char32_t character);
  // Another document is shown (Show, undo and redo across commands): the
  // text changed, though no edit was made in the document shown.
  void DocumentShown();

 protected:
  bool event(QEvent* event) override;
  // Files dragged over it are the main window's to open (DroppedFiles), not
  // text to insert.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // An edit in the document shown: what was there to redo is gone.
  void Edited();
  // Forgets every document but the one shown.
  void ForgetOthers();

  QList<QKeySequence> menu_shortcuts_;
  std::vector<QTextDocument*> documents_;  // in the order commands made them
  std::size_t shown_ = 0;                  // the one shown
  // The hidden views that lay new documents out at the memo's width while
  // they are filled, so that showing one lays none of its lines out again.
  std::vector<std::pair<QTextDocument*, QPlainTextEdit*>> filling_;
};

// The files of the file system that dragged or pasted data names (from a file
// manager, Explorer), as the core opens them; none for text.
std::vector<std::string> DroppedFiles(const QMimeData& data);

}  // namespace qv::ui
