// The information box and the error report.
#pragma once

#include <QMessageBox>
#include <memory>
#include <string_view>

namespace qv::ui {

// The information box: caption "Quorvantil", no icon, the message, one "OK".
// Centred on the screen. Enter, Space, Esc and the close box close it. CR LF
// starts a new line; a single "&" is not shown and underlines the next
// character ("&&" shows one "&"). A box of `owner` when one is given: it stays
// in front of it and has no taskbar button of its own.
std::unique_ptr<QMessageBox> CreateInformationBox(std::string_view message,
                                                  QWidget* owner = nullptr);

// The rich text that shows `message` as the information box does.
QString InformationHtml(std::string_view message);

// The error report: caption "Quorvantil", the stop icon, one OK; the message
// with a "." appended after a last character above "."; a box of `owner` as
// the information box is.
std::unique_ptr<QMessageBox> CreateErrorReport(std::string_view message, QWidget* owner = nullptr);

}  // namespace qv::ui
