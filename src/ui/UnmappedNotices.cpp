#include "ui/UnmappedNotices.h"

#include <QEvent>
#include <QWidget>

#include "ui/Bridge.h"

namespace qv::ui {

UnmappedNotices::UnmappedNotices(QWidget& box, Dialogs& dialogs)
    : QObject(&box), dialogs_(dialogs) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, &UnmappedNotices::Say);
  box.installEventFilter(this);
}

void UnmappedNotices::Add(char32_t character) {
  pending_.push_back(character);
  pause_.start();
}

bool UnmappedNotices::eventFilter(QObject*, QEvent* event) {
  const QEvent::Type type = event->type();
  if (pause_.isActive() && (type == QEvent::KeyPress || type == QEvent::InputMethod)) {
    pause_.start();  // still typing
  }
  return false;
}

void UnmappedNotices::Say() {
  // A message box runs its own event loop: a change said meanwhile waits
  // for the next pause.
  std::vector<char32_t> said;
  said.swap(pending_);
  for (const char32_t character : said) dialogs_.Information(UnmappedCharacterMessage(character));
}

}  // namespace qv::ui
