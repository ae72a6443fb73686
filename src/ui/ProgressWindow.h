// The progress window of a long command: a bar and a stop button, shown once
// a command has run for about half a second.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <cstdint>

#include "interaction/progress.h"

class QProgressBar;
class QPushButton;

namespace qv::ui {

// A small modal window, title "Quorvantil", with a bar of how far the command
// has come and the button "中止". It stays hidden for a command that ends
// within ShowAfter: quick commands show nothing. Once shown, every Step
// draws the bar and lets the windows repaint and the button and Esc work,
// while every other window is blocked: no other command can start. After
// 中止, Esc or the close box, the next Step throws Cancelled. Once the
// command is Committing, 中止 is disabled and Esc and the close box do
// nothing: it can no longer be stopped, and nothing says it could.
class ProgressWindow : public QDialog, public Progress {
  Q_OBJECT

 public:
  // How long a command runs before the window shows, and how often, once
  // shown, it lets the windows take their events.
  static constexpr int kShowAfterMs = 400;
  static constexpr int kEventsEveryMs = 30;

  ProgressWindow();

  // Other timings, for tests that drive the window with short commands.
  void SetTimings(int show_after_ms, int events_every_ms);

  // The window it belongs to when the program has no active window (right
  // after the system's file dialog closed, before the window it was opened
  // over is active again).
  void SetMainWindow(QWidget& window) { main_window_ = &window; }

  // A command begins: the window hidden, not stopped, its time from now.
  void Begin();
  // The command ended, whatever way: the window hides.
  void End();
  bool stopped() const { return stopped_; }

  void Step(std::uint64_t done, std::uint64_t total) override;
  void Waited() override;
  void Committing() override;
  bool committing() const { return committing_; }

 public slots:
  // 中止, Esc and the close box: the command stops at its next step.
  void btnStopClick();
  void reject() override;

 private:
  void Appear();

  QProgressBar* pbProgress;
  QPushButton* btnStop;
  QPointer<QWidget> main_window_;

  int show_after_ms_ = kShowAfterMs;
  int events_every_ms_ = kEventsEveryMs;
  QElapsedTimer timer_;
  qint64 last_events_ = 0;
  bool running_ = false;
  bool stopped_ = false;
  bool committing_ = false;
};

// Runs `command` (given the progress window) between Begin and End.
template <class F>
void WithProgress(ProgressWindow& window, F&& command) {
  struct Ending {
    ProgressWindow& window;
    ~Ending() { window.End(); }
  } ending{window};
  window.Begin();
  command(static_cast<Progress&>(window));
}

}  // namespace qv::ui
