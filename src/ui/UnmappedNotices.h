// The messages that text typed, pasted or dropped met a character with no
// Shift-JIS form, said once the user pauses.
#pragma once

#include <QObject>
#include <QTimer>
#include <vector>

#include "interaction/dialogs.h"

class QWidget;

namespace qv::ui {

// A message box takes the keys typed while it is open, so a message said at
// once would swallow the keys that follow the one it is about ("x😀y" would
// keep "x?"). Each change's message waits instead until no key has come to
// the text box for kPauseMs, then the messages show one after another, in
// the order of their changes.
class UnmappedNotices : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPauseMs = 600;

  // `box`: the text box whose keys restart the pause; the messages go to
  // `dialogs`.
  UnmappedNotices(QWidget& box, Dialogs& dialogs);

  // A change met `character` first among those with no Shift-JIS form.
  void Add(char32_t character);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Say();

  Dialogs& dialogs_;
  QTimer pause_;
  std::vector<char32_t> pending_;
};

}  // namespace qv::ui
