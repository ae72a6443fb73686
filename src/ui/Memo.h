// The main window's text area.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QPlainTextEdit>

namespace qv::ui {

// A plain-text edit that leaves the main menu's shortcut keys to the menu (so
// Ctrl+C runs the Edit menu's rule, not the widget's own copy), turns pasted
// text into the Shift-JIS text it stands for, and wraps long lines fast
// (MemoLayout).
class Memo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Memo(QWidget* parent = nullptr);

  // Keys the widget must not handle itself.
  void SetMenuShortcuts(QList<QKeySequence> keys) { menu_shortcuts_ = std::move(keys); }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  QList<QKeySequence> menu_shortcuts_;
};

}  // namespace qv::ui
