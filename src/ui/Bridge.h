// The bytes <-> QString bridge at the widget boundary. Widgets hold Unicode;
// the system holds Shift-JIS bytes. The codec is lossless, so any bytes shown
// in a widget and read back are the same bytes.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qv::ui {

QString ToQString(std::string_view bytes);
std::string FromQString(const QString& text);

// A message for a message box: CR LF starts a new line.
QString MessageText(std::string_view bytes);

// Pasted text from anywhere, as the Shift-JIS text it stands for: line breaks
// of any kind become "\n", and each line is the decoded form of its bytes.
QString NormalizePastedText(const QString& text);

}  // namespace qv::ui
