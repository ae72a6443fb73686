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

// A file's path as the core opens it: UTF-8 on Windows, where the core takes
// UTF-8 paths, the file system's own encoding elsewhere.
std::string FilePath(const QString& path);

// Text from outside the program (pasted, dropped or typed) as the Shift-JIS
// text it stands for, converted as Windows converts it for the program
// (EncodeSjisBestFit): the codec's own forms, then Windows' best fit, then
// "?". A widget that shows it shows what it will save. `unmapped`, when
// given, is set to the first character that became "?", or 0.
//   "/µL"  -> "/μL" (83 CA),  "1.73m²" -> "1.73m2",  "😀" -> "?" (U+1F600)
QString FitToShiftJis(const QString& text, char32_t* unmapped = nullptr);

// Pasted text from anywhere, as the Shift-JIS text it stands for: line breaks
// of any kind become "\n", and each line is FitToShiftJis of itself.
QString NormalizePastedText(const QString& text, char32_t* unmapped = nullptr);

// The message shown when text from outside met a character that became "?":
//   "U+1F600 はShift-JISで表せないため ? に置き換えました。"
std::string UnmappedCharacterMessage(char32_t character);

}  // namespace qv::ui
