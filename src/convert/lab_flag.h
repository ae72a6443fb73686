// The laboratory's own judgement of a result (its flag) beside ours (the
// limits of the item database and its ranges), decided per direction: a
// result file's flag column (H, L, HH ...) and, in the same way, any other
// source of results that carries a flag.
#pragma once

#include <cstdint>

namespace qv {

// The laboratory's judgement of one result. kNone: it did not judge (an
// empty flag); kUnknown: a code the source does not map.
enum class LabFlag : std::uint8_t {
  kNone,
  kNormal,
  kHigh,
  kLow,
  kCriticalHigh,
  kCriticalLow,
  kCritical,  // critical, no direction given
  kAbnormal,  // abnormal, no direction given
  kUnknown,
};

// What our limits say of one result, per direction. The marks are those of
// the report line (FormatResult): `low` and `high` only with the High-Low
// option and a value judged as a number; the critical ones whether it is on
// or not.
struct OwnJudgement {
  bool has_low = false;   // a Low applies, the item's own or a row's
  bool has_high = false;  // a High applies
  bool low = false;       // below Low
  bool high = false;      // above High
  bool critical_low = false;
  bool critical_high = false;
};

// The line's marks once the laboratory's flag is heard.
struct FlaggedJudgement {
  // The marks: " ↓", " ↑", " ↓↓" in place of " ↓", " ↑↑" in place of " ↑".
  bool low = false;
  bool high = false;
  bool critical_low = false;
  bool critical_high = false;
  // The flag calls the result critical: it goes into the critical notice,
  // whatever our limits say.
  bool lab_critical = false;
  // Ours and the laboratory's differ: the line keeps our marks, and the
  // item is named after the command.
  bool disagrees = false;
};

// Our marks with the laboratory's flag, per direction:
//   - A critical flag (kCriticalHigh, kCriticalLow) always gives ↑↑ or ↓↓,
//     the High-Low option on or off; kCritical, which gives no direction,
//     takes the direction our limits give (none: no mark, but still critical).
//   - With the High-Low option, where no limit of ours applies in a direction
//     (no High, for an H), the flag marks it: kHigh ↑, kLow ↓.
//   - Where a limit of ours applies and the flag judges that direction (H,
//     L, their critical forms, or normal), ours decide the mark; where they
//     differ (the flag says H and ours give no high mark, or ours give one
//     and the flag does not say H) it disagrees. kAbnormal and kCritical
//     disagree where ours give no mark at all. Only with the High-Low option:
//     without it our marks are not made.
//   - kNone (the laboratory did not judge), kUnknown: ours alone, no
//     disagreement.
// High-Low on, Low 10, High 20 (has_low, has_high):
//   value 25 (ours high), flag H   -> ↑
//   value 25 (ours high), flag ""  -> ↑
//   value 25 (ours high), flag N   -> ↑, disagrees
//   value 15 (no mark),   flag H   -> no mark, disagrees
//   value 15 (no mark),   flag HH  -> ↑↑, critical, disagrees
//   value 15 (no mark),   flag L   -> no mark, disagrees
//   value 15 (no mark),   flag !   -> no mark, disagrees
// High-Low on, Low 10, no High:
//   value 15, flag H -> ↑      value 15, flag L -> no mark, disagrees
// High-Low off: value 15, flag HH -> ↑↑, critical; flag H -> no mark.
FlaggedJudgement JudgeWithLabFlag(LabFlag flag, const OwnJudgement& ours, bool high_low);

}  // namespace qv
