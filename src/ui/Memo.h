// The main window's text area.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>
#include <string>
#include <vector>

class QMimeData;

namespace qv::ui {

// A plain-text edit that leaves the main menu's shortcut keys to the menu (so
// Ctrl+C runs the Edit menu's rule, not the widget's own copy), takes text
// from outside (pasted, dropped, typed) as the Shift-JIS text it stands for
// (FitToShiftJis) as it comes, so that it always shows what it will save,
// copies plain text only, and wraps long lines fast (MemoLayout).
class Memo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Memo(QWidget* parent = nullptr);

  // Keys the widget must not handle itself.
  void SetMenuShortcuts(QList<QKeySequence> keys) { menu_shortcuts_ = std::move(keys); }

 signals:
  // A paste, drop or typed text met a character with no Shift-JIS form, the
  // first one; it became "?". Once for each paste or key.
  void UnmappedCharacter(char32_t character);

 protected:
  bool event(QEvent* event) override;
  // Files dragged over it are the main window's to open (DroppedFiles), not
  // text to insert.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  QList<QKeySequence> menu_shortcuts_;
};

// The files of the file system that dragged or pasted data names (from a file
// manager, Explorer), as the core opens them; none for text.
std::vector<std::string> DroppedFiles(const QMimeData& data);

}  // namespace qv::ui
