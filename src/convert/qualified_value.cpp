#include "convert/qualified_value.h"

#include <cstddef>
#include <string>

#include "text/number.h"

namespace qv {

namespace {

// The full-width characters the reader takes, as Shift-JIS pairs.
constexpr std::string_view kWideSpace = "\x81\x40";           // "　"
constexpr std::string_view kWideLess = "\x81\x83";            // "＜"
constexpr std::string_view kWideGreater = "\x81\x84";         // "＞"
constexpr std::string_view kWideEquals = "\x81\x81";          // "＝"
constexpr std::string_view kLessOrEqualSign = "\x81\x85";     // "≦"
constexpr std::string_view kGreaterOrEqualSign = "\x81\x86";  // "≧"
constexpr std::string_view kPlusMinus = "\x81\x7D";           // "±"
constexpr std::string_view kNegative = "\x89\x41\x90\xAB";    // "陰性"
constexpr std::string_view kPositive = "\x97\x7A\x90\xAB";    // "陽性"

// The comparators written after the number, longest first where one begins
// another ("超過" before "超").
struct Suffix {
  std::string_view text;
  Comparator comparator;
};
constexpr Suffix kSuffixes[] = {
    {"\x96\xA2\x96\x9E", Comparator::kLess},            // "未満"
    {"\x88\xC8\x89\xBA", Comparator::kLessOrEqual},     // "以下"
    {"\x88\xC8\x8F\xE3", Comparator::kGreaterOrEqual},  // "以上"
    {"\x92\xB4\x89\xDF", Comparator::kGreater},         // "超過"
    {"\x92\xB4", Comparator::kGreater},                 // "超"
};

// A walk over the value, character by character from its start, so that a
// pair is never read from its second byte.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::size_t at() const { return at_; }
  bool AtEnd() const { return at_ == text_.size(); }
  std::string_view Since(std::size_t start) const { return text_.substr(start, at_ - start); }

  // Takes `s` when the text goes on with it.
  bool Take(std::string_view s) {
    if (text_.substr(at_, s.size()) != s) return false;
    at_ += s.size();
    return true;
  }
  void SkipSpaces() {
    while (Take(" ") || Take(kWideSpace)) {
    }
  }

  // Takes one character of a number, giving its ASCII form: ASCII digits,
  // signs, "E", "e", "." and the separator as they are; full-width digits,
  // "．", "－" and "＋" as their ASCII forms. 0 when the text goes on with
  // anything else.
  char TakeNumberCharacter(char separator) {
    if (AtEnd()) return 0;
    const char c = text_[at_];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e' ||
        c == separator) {
      ++at_;
      return c;
    }
    return TakeWide();
  }

  // Takes a full-width digit, "．", "－", "＋", "（" or "）" as its ASCII
  // form; 0 (nothing taken) for anything else.
  char TakeWide() {
    const char ascii = PeekWide();
    if (ascii != 0) at_ += 2;
    return ascii;
  }
  // The same without taking it.
  char PeekWide() const {
    if (text_.size() - at_ < 2) return 0;
    const auto lead = static_cast<unsigned char>(text_[at_]);
    const auto trail = static_cast<unsigned char>(text_[at_ + 1]);
    char ascii = 0;
    if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) {
      ascii = static_cast<char>('0' + (trail - 0x4F));
    } else if (lead == 0x81) {
      switch (trail) {
        case 0x44:
          ascii = '.';
          break;
        case 0x7C:
          ascii = '-';
          break;
        case 0x7B:
          ascii = '+';
          break;
        case 0x69:
          ascii = '(';
          break;
        case 0x6A:
          ascii = ')';
          break;
        default:
          break;
      }
    }
    return ascii;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A comparator written before the number; kEqual when none.
Comparator TakePrefix(Reader& reader) {
  const auto or_equal = [&](Comparator strict, Comparator with_equal) {
    return reader.Take("=") || reader.Take(kWideEquals) ? with_equal : strict;
  };
  if (reader.Take("<") || reader.Take(kWideLess)) {
    return or_equal(Comparator::kLess, Comparator::kLessOrEqual);
  }
  if (reader.Take(">") || reader.Take(kWideGreater)) {
    return or_equal(Comparator::kGreater, Comparator::kGreaterOrEqual);
  }
  if (reader.Take(kLessOrEqualSign)) return Comparator::kLessOrEqual;
  if (reader.Take(kGreaterOrEqualSign)) return Comparator::kGreaterOrEqual;
  return Comparator::kEqual;
}

std::optional<QualifiedValue> ReadNumber(std::string_view value, char separator) {
  Reader reader(value);
  QualifiedValue read;
  reader.SkipSpaces();
  const std::size_t prefix = reader.at();
  read.comparator = TakePrefix(reader);
  read.before = reader.Since(prefix);
  reader.SkipSpaces();
  std::string number;
  while (const char c = reader.TakeNumberCharacter(separator)) number += c;
  if (number.empty()) return std::nullopt;
  reader.SkipSpaces();
  if (read.comparator == Comparator::kEqual) {
    const std::size_t suffix = reader.at();
    for (const Suffix& s : kSuffixes) {
      if (reader.Take(s.text)) {
        read.comparator = s.comparator;
        break;
      }
    }
    read.after = reader.Since(suffix);
    reader.SkipSpaces();
  }
  if (!reader.AtEnd()) return std::nullopt;
  const std::optional<long double> parsed = ParseNumber(number, separator);
  if (!parsed) return std::nullopt;
  read.number = *parsed;
  return read;
}

// The grades in their ASCII forms, "±" written as "P".
struct Grade {
  std::string_view text;
  long double grade;
};
constexpr Grade kGrades[] = {
    {"(-)", 0},   {"P", 0.5L}, {"(P)", 0.5L}, {"+-", 0.5L}, {"(+-)", 0.5L},
    {"(+)", 1},   {"1+", 1},   {"(1+)", 1},   {"2+", 2},    {"++", 2},
    {"(2+)", 2},  {"(++)", 2}, {"3+", 3},     {"+++", 3},   {"(3+)", 3},
    {"(+++)", 3}, {"4+", 4},   {"++++", 4},   {"(4+)", 4},  {"(++++)", 4},
};

std::optional<QualifiedValue> ReadGrade(std::string_view value) {
  Reader reader(value);
  reader.SkipSpaces();
  QualifiedValue read;
  read.kind = QualifiedValue::Kind::kGrade;
  bool word = false;
  if (reader.Take(kNegative)) {
    read.number = 0;
    word = true;
  } else if (reader.Take(kPositive)) {
    read.number = 1;
    word = true;
  }
  std::string ascii;
  if (!word) {
    // At most "(++++)": anything longer is no grade.
    while (ascii.size() <= 6) {
      if (reader.Take(kPlusMinus)) {
        ascii += 'P';
        continue;
      }
      if (reader.AtEnd()) break;
      const auto is_grade_character = [](char c) {
        return c == '(' || c == ')' || c == '+' || c == '-' || (c >= '1' && c <= '4');
      };
      const char c = value[reader.at()];
      if (is_grade_character(c)) {
        reader.Take(std::string_view(&c, 1));
        ascii += c;
      } else if (const char wide = reader.PeekWide(); is_grade_character(wide)) {
        reader.TakeWide();
        ascii += wide;
      } else {
        break;
      }
    }
  }
  reader.SkipSpaces();
  if (!reader.AtEnd()) return std::nullopt;
  if (word) return read;
  for (const Grade& g : kGrades) {
    if (g.text == ascii) {
      read.number = g.grade;
      return read;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<QualifiedValue> ReadQualifiedValue(std::string_view value, char separator) {
  if (std::optional<QualifiedValue> number = ReadNumber(value, separator)) return number;
  return ReadGrade(value);
}

bool CertainlyBelow(const QualifiedValue& value, long double limit) {
  switch (value.comparator) {
    case Comparator::kEqual:
    case Comparator::kLessOrEqual:
      return value.number < limit;
    case Comparator::kLess:
      return value.number <= limit;
    case Comparator::kGreater:
    case Comparator::kGreaterOrEqual:
      break;
  }
  return false;
}

bool CertainlyAbove(const QualifiedValue& value, long double limit) {
  switch (value.comparator) {
    case Comparator::kEqual:
    case Comparator::kGreaterOrEqual:
      return value.number > limit;
    case Comparator::kGreater:
      return value.number >= limit;
    case Comparator::kLess:
    case Comparator::kLessOrEqual:
      break;
  }
  return false;
}

}  // namespace qv
