// The fonts the windows are designed with, or their metric twins where those
// are not installed.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace qv::ui {

// "ＭＳ Ｐゴシック", 12 pixels high, else IPAPGothic.
QFont WindowFont();
// "FixedSys", 19 pixels high; on Windows the Japanese monospaced font
// FixedSys stands for there, "ＭＳ ゴシック". Where it is missing, a
// monospaced font the system has that holds Japanese (MemoFamily).
QFont MemoFont();

// The first of `wanted` the font database lists, else the first monospaced
// family it lists for Japanese, else the first family it lists for Japanese,
// else the system's fixed-pitch font: always a family as the database (and
// so the font dialog) names it, which in a Japanese locale may be the
// family's Japanese name. Vertical faces ("@...") are left out.
QString MemoFamily(const QStringList& wanted);

}  // namespace qv::ui
