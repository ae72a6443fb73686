// The fonts the windows are designed with, or their metric twins where those
// are not installed.
#pragma once

#include <QFont>

namespace qv::ui {

// "ＭＳ Ｐゴシック", 12 pixels high, else IPAPGothic.
QFont WindowFont();
// "FixedSys", 19 pixels high, else IPAGothic; on Windows the Japanese
// monospaced font FixedSys stands for there: "ＭＳ ゴシック", else IPAGothic.
QFont MemoFont();

}  // namespace qv::ui
