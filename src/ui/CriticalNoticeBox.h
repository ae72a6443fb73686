// The critical notice: the box that lists the results beyond a critical
// limit once a command has ended.
#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <string_view>

namespace qv::ui {

// Caption "Quorvantil - 危険値", the warning icon, the message, one "OK" (the
// default button, and Esc). Keys pressed in its first second (kKeyGuardMs)
// are ignored, so that an Enter typed ahead while a file was opening cannot
// close it unread; a click on OK closes it at any time. A box of `owner` when
// one is given: it stays in front of it and has no taskbar button.
class CriticalNoticeBox : public QMessageBox {
 public:
  static constexpr int kKeyGuardMs = 1000;

  explicit CriticalNoticeBox(std::string_view message, QWidget* owner = nullptr);
  ~CriticalNoticeBox() override;

  // Whether keys are still ignored.
  bool guarding() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QElapsedTimer shown_;
};

}  // namespace qv::ui
