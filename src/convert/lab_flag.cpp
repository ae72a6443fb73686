/*
 * Judges one result in two steps. The critical marks come first, because they stand even with the
 * High-Low option off; the plain marks and the disagreement follow only when it is on.
 */
#include "convert/lab_flag.h"

namespace qv {

FlaggedJudgement JudgeWithLabFlag(LabFlag flag, const OwnJudgement& ours, bool high_low) {
  const bool lab_high = flag == LabFlag::kHigh || flag == LabFlag::kCriticalHigh;
  const bool lab_low = flag == LabFlag::kLow || flag == LabFlag::kCriticalLow;
  // The flags that say something of each direction: a high or a low one, or normal.
  const bool directed = lab_high || lab_low || flag == LabFlag::kNormal;
  // A critical mark counts for its direction too, so critical_high alone agrees with an H flag.
  const bool ours_high = ours.high || ours.critical_high;
  const bool ours_low = ours.low || ours.critical_low;
  const bool undirected = flag == LabFlag::kCritical;

  FlaggedJudgement judged;
  judged.lab_critical =
      flag == LabFlag::kCriticalHigh || flag == LabFlag::kCriticalLow || undirected;
  judged.critical_high =
      ours.critical_high || flag == LabFlag::kCriticalHigh || (undirected && ours_high);
  judged.critical_low =
      ours.critical_low || flag == LabFlag::kCriticalLow || (undirected && ours_low);
  if (!high_low) return judged;

  judged.high = ours.has_high ? ours.high : lab_high;
  judged.low = ours.has_low ? ours.low : lab_low;
  if (directed) {
    // Value 25 over High 20 with flag L: lab_high is false and ours_high true, so it disagrees.
    judged.disagrees =
        (ours.has_high && lab_high != ours_high) || (ours.has_low && lab_low != ours_low);
  } else if (flag == LabFlag::kAbnormal || undirected) {
    judged.disagrees = !ours_high && !ours_low;
  }
  return judged;
}

}  // namespace qv
