#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

namespace {

QFont Preferred(const QString& wanted, const QString& fallback, int pixels) {
  QFont font(QFontDatabase::families().contains(wanted) ? wanted : fallback);
  font.setPixelSize(pixels);
  return font;
}

// Monospaced as the memo needs it: the database says so, or a narrow and a
// wide Latin letter take the same width (a Japanese font whose Latin letters
// are all half the width of its Japanese ones is often not marked so).
bool Monospaced(const QString& family) {
  if (QFontDatabase::isFixedPitch(family)) return true;
  QFont font(family);
  font.setPixelSize(19);
  const QFontMetricsF metrics(font);
  return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

}  // namespace

QFont WindowFont() {
  return Preferred(ToQString(texts::kWindowFont), QStringLiteral("IPAPGothic"), 12);
}

QString MemoFamily(const QStringList& wanted) {
  const QStringList families = QFontDatabase::families();
  for (const QString& family : wanted) {
    if (families.contains(family)) return family;
  }
  QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
  japanese.removeIf([](const QString& family) { return family.startsWith(QLatin1Char('@')); });
  for (const QString& family : japanese) {
    if (Monospaced(family)) return family;
  }
  if (!japanese.isEmpty()) return japanese.constFirst();
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QFont MemoFont() {
#ifdef Q_OS_WIN
  // FixedSys in the Shift-JIS character set is what Windows maps to its
  // Japanese monospaced font; Qt asks by name only, so it asks for that font,
  // by its Japanese name or its English one as the system lists it.
  const QStringList wanted = {
      QStringLiteral("\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"),  // ＭＳ ゴシック
      QStringLiteral("MS Gothic")};
#else
  const QStringList wanted = {ToQString(texts::kMemoFont)};
#endif
  QFont font(MemoFamily(wanted));
  font.setPixelSize(19);
  return font;
}

}  // namespace qv::ui
