#include "ui/Bridge.h"

#include <QFile>
#include <QStringList>
#include <cstdio>

#include "text/sjis.h"
#include "text/texts.h"

namespace qv::ui {

QString ToQString(std::string_view bytes) {
  const std::u16string text = DecodeSjisToUtf16(bytes);
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
  return EncodeSjisFromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

QString MessageText(std::string_view bytes) {
  QString text;
  for (;;) {
    const auto end = bytes.find("\r\n");
    text += ToQString(bytes.substr(0, end));
    if (end == std::string_view::npos) return text;
    text += QLatin1Char('\n');
    bytes.remove_prefix(end + 2);
  }
}

std::string FilePath(const QString& path) {
#ifdef Q_OS_WIN
  return path.toStdString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}

QString FitToShiftJis(const QString& text, char32_t* unmapped) {
  return ToQString(EncodeSjisBestFit(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()), unmapped));
}

QString NormalizePastedText(const QString& text, char32_t* unmapped) {
  if (unmapped) *unmapped = 0;
  QString unified = text;
  unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  unified.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  unified.replace(QChar::LineSeparator, QLatin1Char('\n'));
  const QStringList lines = unified.split(QLatin1Char('\n'));
  QString result;
  result.reserve(unified.size());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) result += QLatin1Char('\n');
    char32_t first = 0;
    result += FitToShiftJis(lines[i], &first);
    if (unmapped && *unmapped == 0) *unmapped = first;
  }
  return result;
}

std::string UnmappedCharacterMessage(char32_t character) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  return code + std::string(texts::kUnmappedCharacterSuffix);
}

}  // namespace qv::ui
