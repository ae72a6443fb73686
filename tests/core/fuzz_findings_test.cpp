// Inputs the fuzz targets in fuzz/ turned up, each kept here with the
// behaviour it must have.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/csv_import.h"
#include "convert/document.h"
#include "convert/hl7_import.h"
#include "convert/layout_import.h"
#include "convert/layout_reader.h"
#include "convert/qualified_value.h"
#include "support/fake_dialogs.h"
#include "text/number.h"
#include "text/texts.h"

namespace qv {
namespace {

// A report's bytes, each line followed by CR LF, appended or written in
// place (with `rooms`).
class Report : public LineDocument {
 public:
  explicit Report(bool rooms) : rooms_(rooms) {}
  std::string bytes;
  void Append(std::string_view text) override { bytes.append(text).append("\r\n"); }
  char* AppendRoom(std::size_t size) override {
    if (!rooms_) return nullptr;
    room_.assign(size, '\0');
    return room_.data();
  }
  void AppendWritten(char* end, std::size_t) override {
    bytes.append(room_.data(), static_cast<std::size_t>(end - room_.data()));
  }

 private:
  bool rooms_;
  std::string room_;
};

std::string Show(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.21Lg", v);
  return text;
}

// A formatted number parses back to a value that formats the same, except
// where the 15 digits round below the normal range: that text is a magnitude
// below the range, which the parser reads as 0. The smallest normal values
// (from LDBL_MIN = 3.362103143112093506...E-4932 up to just below
// 3.362103143112095E-4932) all format as 3.36210314311209E-4932 and so come
// back as 0.
TEST(FuzzFindings, FormattedNumbersParseBackExceptBelowTheNormalRange) {
  struct Case {
    long double value;
    const char* text;
    bool back_as_zero;
  };
  const long double above_tie = 3.362103143112095e-4932L;   // rounds up at 15 digits
  const long double below_tie = 3.3621031431120949e-4932L;  // rounds down
  const std::vector<Case> cases = {
      {LDBL_MIN, "3.36210314311209E-4932", true},
      {-LDBL_MIN, "-3.36210314311209E-4932", true},
      {std::nextafter(LDBL_MIN, 1.0L), "3.36210314311209E-4932", true},
      {below_tie, "3.36210314311209E-4932", true},
      {above_tie, "3.3621031431121E-4932", false},
      {-above_tie, "-3.3621031431121E-4932", false},
      {LDBL_MAX, "1.18973149535723E4932", false},
      {LDBL_TRUE_MIN, "3.64519953188247E-4951", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.value));
    const std::string text = FormatNumber(c.value);
    EXPECT_EQ(c.text, text);
    const std::optional<long double> back = ParseNumber(text);
    ASSERT_TRUE(back.has_value());
    if (c.back_as_zero) {
      EXPECT_EQ(0.0L, *back);
      EXPECT_EQ(std::signbit(c.value), std::signbit(*back));
      EXPECT_EQ("0", FormatNumber(*back));
    } else {
      EXPECT_NE(0.0L, *back);
      EXPECT_EQ(text, FormatNumber(*back));
    }
  }
}

// A grade followed by a character that is no grade's ("+++５", "(+)６"): the
// reader took the character while it looked at it, and "+++５" read as 3.
TEST(FuzzFindings, AGradeFollowedByAnotherCharacterIsNoGrade) {
  for (const char* value : {"+++\x82\x54", "(+)\x82\x55", "2+\x81\x44", "++\x82\x4F"}) {
    EXPECT_EQ(ReadQualifiedValue(value, '.'), std::nullopt) << value;
  }
  // Full-width grade characters are still read: "３＋" is 3.
  ASSERT_TRUE(ReadQualifiedValue("\x82\x52\x81\x7B", '.').has_value());
  EXPECT_EQ(ReadQualifiedValue("\x82\x52\x81\x7B", '.')->number, 3);
}

// A report line that holds a CR of its own (a NewName or Unit with one, which
// only items made in a target can hold): written in place, the report's
// bytes are those of the lines appended one by one, each with its CR LF
// (fuzz/findings/csv, fuzz/findings/utf8_csv).
TEST(FuzzFindings, ALineWithACrOfItsOwnWrittenInPlace) {
  const ItemDatabase database(std::vector<Item>{{"TP", "\rP[1", "1", "g/U\rM\r.5=", "6.5", ""},
                                                {"ALB", "Alb", "1", "g/dl\r\n", "", ""}});
  const std::string file = "TP,7.2\r\nALB,3.1\r\nGLU,1\r\n";
  Report appended(false);
  Report in_place(true);
  testing::FakeDialogs dialogs;
  ImportCsvLines(file, database, appended, dialogs, ConvertOptions{true, '.'});
  ImportCsvLines(file, database, in_place, dialogs, ConvertOptions{true, '.'});
  EXPECT_EQ(appended.bytes, "\rP[1 7.2 g/U\rM\r.5=, \r\nAlb 3.1 g/dl\r\n, \r\nGLU" +
                                std::string(texts::kNotInDataBase) + "\r\n");
  EXPECT_EQ(in_place.bytes, appended.bytes);
}

// A layout's row whose item name is a quoted field over two lines, and not
// in the database: its line holds that line end, and written in place the
// report's bytes are those of the line appended (fuzz/findings/layout_route).
TEST(FuzzFindings, AnItemNameOverTwoLinesWrittenInPlace) {
  Layout layout;
  layout.name = "two lines";
  layout.column(Role::kItemName) = 1;
  layout.column(Role::kResult) = 2;
  const std::string file = "\"Hb\r\nA1c\",6.1\r\nTP,7.2\r\n";
  const LayoutResults results(layout, file);
  const ItemDatabase database(std::vector<Item>{{"TP", "TP", "1", "g/dL", "", ""}});
  Report appended(false);
  Report in_place(true);
  testing::FakeDialogs dialogs;
  ConvertGroup(results, 0, database, appended, dialogs, ConvertOptions{true, '.'});
  ConvertGroup(results, 0, database, in_place, dialogs, ConvertOptions{true, '.'});
  EXPECT_EQ(appended.bytes,
            "Hb\r\nA1c" + std::string(texts::kNotInDataBase) + "\r\nTP 7.2 g/dL, \r\n");
  EXPECT_EQ(in_place.bytes, appended.bytes);
}

// Rows that start alike, up to their first field of a row, are of the same
// patient only where every column of the patient comes before that field: a
// birth date after it is read on each row, and each one that is no date
// (and differs from the first row's) is noted (fuzz/findings/layout_reader).
TEST(FuzzFindings, ABirthDateAfterTheRowsFirstFieldIsReadOnEachRow) {
  Layout layout;
  layout.name = "late birth date";
  layout.column(Role::kPatientId) = 1;
  layout.column(Role::kSampleDate) = 2;
  layout.column(Role::kItemName) = 3;
  layout.column(Role::kResult) = 4;
  layout.column(Role::kBirthDate) = 5;
  const std::string file =
      "000123,20240501,AST,45,x1\r\n"
      "000123,20240501,ALT,22,x2\r\n"
      "000123,20240501,GLU,95,x2\r\n";
  const LayoutResults results(layout, file);
  std::vector<std::pair<std::uint64_t, RecordNote::Kind>> notes;
  for (const RecordNote& note : results.notes()) notes.emplace_back(note.line, note.kind);
  using Kind = RecordNote::Kind;
  EXPECT_EQ(notes,
            (std::vector<std::pair<std::uint64_t, Kind>>{
                {1, Kind::kBadBirthDate}, {2, Kind::kBadBirthDate}, {3, Kind::kBadBirthDate}}));
  ASSERT_EQ(results.groups().size(), 1u);
  EXPECT_EQ(results.groups()[0].results, 3u);
}

// A coded value with no text, nor code, is an empty value, which a kept
// result holds as its line needs it (it was read from no bytes at all):
// "TG  mg/dL, ", as the file read again gives it.
TEST(FuzzFindings, AnEmptyCodedValueIsKeptForItsLine) {
  const ItemDatabase database(std::vector<Item>{{"TG", "TG", "1", "mg/dL", "", ""}});
  const std::string file =
      "MSH|^~\\&|L||||||OUL^R22|M1|P|2.5\rPID|||0001234567||||19790601|F\r"
      "OBX|1|CWE|TG||^^|u|||||F\r";
  const MessageReports reports(file, database);
  ASSERT_TRUE(reports.kept(0));
  LineDocument kept, read;
  testing::FakeDialogs dialogs;
  reports.Convert(0, kept, dialogs, ConvertOptions{true, '.'});
  reports.ConvertByReading(0, read, dialogs, ConvertOptions{true, '.'});
  EXPECT_EQ(kept.Lines(), std::vector<std::string>{"TG  mg/dL, "});
  EXPECT_EQ(kept.Lines(), read.Lines());
}

}  // namespace
}  // namespace qv
