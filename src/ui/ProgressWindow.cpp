#include "ui/ProgressWindow.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/QtDialogs.h"

namespace qv::ui {

namespace {

constexpr int kBarSteps = 1000;

}  // namespace

ProgressWindow::ProgressWindow()
    : pbProgress(new QProgressBar(this)),
      btnStop(new QPushButton(ToQString(texts::kStopButton), this)) {
  setObjectName(QStringLiteral("fmProgress"));
  setWindowTitle(ToQString(texts::kAppTitle));
  setFont(WindowFont());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(300, 92);

  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setGeometry(16, 16, 268, 20);
  pbProgress->setRange(0, kBarSteps);
  pbProgress->setTextVisible(false);

  btnStop->setObjectName(QStringLiteral("btnStop"));
  btnStop->setGeometry(112, 52, 75, 25);
  btnStop->setDefault(true);
  connect(btnStop, &QPushButton::clicked, this, &ProgressWindow::btnStopClick);
}

void ProgressWindow::SetTimings(int show_after_ms, int events_every_ms) {
  show_after_ms_ = show_after_ms;
  events_every_ms_ = events_every_ms;
}

void ProgressWindow::Begin() {
  running_ = true;
  stopped_ = false;
  committing_ = false;
  pbProgress->setValue(0);
  btnStop->setEnabled(true);
  timer_.start();
}

void ProgressWindow::End() {
  running_ = false;
  stopped_ = false;
  committing_ = false;
  if (isVisible()) hide();
}

void ProgressWindow::Waited() {
  // The time the user took to answer was not the command's.
  if (running_ && !isVisible()) timer_.start();
}

void ProgressWindow::Step(std::uint64_t done, std::uint64_t total) {
  if (!running_) return;
  const qint64 now = timer_.elapsed();
  if (!isVisible()) {
    if (now < show_after_ms_) return;
    Appear();
  } else if (now - last_events_ < events_every_ms_ && !stopped_) {
    return;
  }
  const double part = total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
  pbProgress->setValue(static_cast<int>(std::min(part, 1.0) * kBarSteps));
  last_events_ = now;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (stopped_) throw Cancelled();
}

void ProgressWindow::Committing() {
  if (!running_ || committing_) return;
  // A click on 中止 or an Esc that came since the last step still stops it.
  if (isVisible()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (stopped_) throw Cancelled();
  committing_ = true;
  btnStop->setEnabled(false);
  if (isVisible()) repaint();  // drawn so before the last changes are made
}

void ProgressWindow::Appear() {
  // Over the window the command was chosen in, and owned by it, as every box
  // and dialog is; over the main window when no window is active.
  QWidget* owner = DialogOwner(main_window_);
  if (owner == this) owner = nullptr;
  if (owner) move(owner->geometry().center() - rect().center());
  winId();  // the native window, so that it can be given its owner
  if (QWindow* window = windowHandle()) {
    window->setTransientParent(owner ? owner->windowHandle() : nullptr);
  }
  show();
  activateWindow();
  btnStop->setFocus();
}

void ProgressWindow::btnStopClick() {
  if (committing_) return;
  stopped_ = true;
  btnStop->setEnabled(false);
}

void ProgressWindow::reject() {
  // Esc and the close box stop the command; the window hides when it ends.
  if (running_ && !committing_) btnStopClick();
}

}  // namespace qv::ui
