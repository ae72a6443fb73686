#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

namespace {

QFont Preferred(const QString& wanted, const QString& fallback, int pixels) {
  QFont font(QFontDatabase::families().contains(wanted) ? wanted : fallback);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

QFont WindowFont() {
  return Preferred(ToQString(texts::kWindowFont), QStringLiteral("IPAPGothic"), 12);
}

QFont MemoFont() {
#ifdef Q_OS_WIN
  // FixedSys in the Shift-JIS character set is what Windows maps to its
  // Japanese monospaced font; Qt asks by name only, so it asks for that font.
  const QString gothic = QStringLiteral("\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");  // ＭＳ ゴシック
  if (QFontDatabase::families().contains(gothic)) return Preferred(gothic, gothic, 19);
  return Preferred(QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"), 19);
#else
  return Preferred(ToQString(texts::kMemoFont), QStringLiteral("IPAGothic"), 19);
#endif
}

}  // namespace qv::ui
