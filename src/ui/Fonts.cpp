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

QFont MemoFont() { return Preferred(ToQString(texts::kMemoFont), QStringLiteral("IPAGothic"), 19); }

}  // namespace qv::ui
