// The laboratory's flag beside our limits, direction by direction: it marks
// only where no limit of ours applies, a critical flag always marks and is
// always critical, and where ours and the laboratory's differ ours decide
// and the difference is named.
#include "convert/lab_flag.h"

#include <string>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Our judgement, written as the limits that apply and the marks they gave:
// "LH" both limits, "L" a Low only, "" none; marks "↓", "↑", "↓↓", "↑↑" or "".
OwnJudgement Ours(std::string_view limits, std::string_view marks) {
  OwnJudgement ours;
  ours.has_low = limits.find('L') != std::string_view::npos;
  ours.has_high = limits.find('H') != std::string_view::npos;
  ours.low = marks == "↓" || marks == "↓↓";
  ours.high = marks == "↑" || marks == "↑↑";
  ours.critical_low = marks == "↓↓";
  ours.critical_high = marks == "↑↑";
  return ours;
}

std::string Marks(const FlaggedJudgement& judged) {
  std::string marks;
  if (judged.critical_low) {
    marks += "↓↓";
  } else if (judged.low) {
    marks += "↓";
  }
  if (judged.critical_high) {
    marks += "↑↑";
  } else if (judged.high) {
    marks += "↑";
  }
  return marks;
}

TEST(LabFlagTest, MarksWhereOurLimitsAreSilentAndNamesWhereTheyDiffer) {
  struct Case {
    const char* what;
    LabFlag flag;
    const char* limits;
    const char* our_marks;
    bool high_low;
    const char* marks;
    bool critical;
    bool disagrees;
  };
  const Case cases[] = {
      // Both limits of ours apply: ours decide.
      {"H, ours high", LabFlag::kHigh, "LH", "↑", true, "↑", false, false},
      {"H, ours none", LabFlag::kHigh, "LH", "", true, "", false, true},
      {"L, ours none", LabFlag::kLow, "LH", "", true, "", false, true},
      {"L, ours high", LabFlag::kLow, "LH", "↑", true, "↑", false, true},
      {"N, ours high", LabFlag::kNormal, "LH", "↑", true, "↑", false, true},
      {"N, ours none", LabFlag::kNormal, "LH", "", true, "", false, false},
      {"empty, ours high", LabFlag::kNone, "LH", "↑", true, "↑", false, false},
      {"unmapped, ours none", LabFlag::kUnknown, "LH", "", true, "", false, false},
      {"H, ours critical high", LabFlag::kHigh, "LH", "↑↑", true, "↑↑", true, false},
      {"!, ours none", LabFlag::kAbnormal, "LH", "", true, "", false, true},
      {"!, ours low", LabFlag::kAbnormal, "LH", "↓", true, "↓", false, false},
      // No limit of ours in a direction: the flag marks it.
      {"H, no High", LabFlag::kHigh, "L", "", true, "↑", false, false},
      {"H, no limits", LabFlag::kHigh, "", "", true, "↑", false, false},
      {"L, no Low", LabFlag::kLow, "H", "", true, "↓", false, false},
      {"L, a Low only, ours none", LabFlag::kLow, "L", "", true, "", false, true},
      {"H, a Low only, ours low", LabFlag::kHigh, "L", "↓", true, "↓↑", false, true},
      {"!, no limits", LabFlag::kAbnormal, "", "", true, "", false, true},
      // Critical flags: always marked, always critical.
      {"HH, ours none", LabFlag::kCriticalHigh, "LH", "", true, "↑↑", true, true},
      {"HH, ours high", LabFlag::kCriticalHigh, "LH", "↑", true, "↑↑", true, false},
      {"LL, no limits", LabFlag::kCriticalLow, "", "", true, "↓↓", true, false},
      {"critical, ours high", LabFlag::kCritical, "LH", "↑", true, "↑↑", true, false},
      {"critical, ours none", LabFlag::kCritical, "LH", "", true, "", true, true},
      // High-Low off: our marks are not made, the flag's are not either, but
      // a critical one is.
      {"off: H, no limits", LabFlag::kHigh, "", "", false, "", false, false},
      {"off: HH", LabFlag::kCriticalHigh, "LH", "", false, "↑↑", true, false},
      {"off: LL", LabFlag::kCriticalLow, "", "", false, "↓↓", true, false},
      {"off: critical, ours critical low", LabFlag::kCritical, "LH", "↓↓", false, "↓↓", true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnJudgement ours = Ours(c.limits, c.our_marks);
    if (!c.high_low) ours.low = ours.high = false;  // not made without the option
    const FlaggedJudgement judged = JudgeWithLabFlag(c.flag, ours, c.high_low);
    EXPECT_EQ(Marks(judged), c.marks);
    EXPECT_EQ(judged.lab_critical || judged.critical_low || judged.critical_high, c.critical);
    EXPECT_EQ(judged.disagrees, c.disagrees);
  }
}

}  // namespace
}  // namespace qv
