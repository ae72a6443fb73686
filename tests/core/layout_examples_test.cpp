// The sample layouts in examples/ and their sample files: each layout is
// usable and written as the program writes it, each file gives its patients
// in file order without a note, and every item but one is found in the
// sample database.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/layout_file.h"
#include "convert/layout_reader.h"
#include "database/database_file.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "text/sjis.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::ReadBytes;

// The path ends in a slash, so a file name is appended to it directly.
const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";

// Literals in this source are UTF-8 while names in layouts and results are Shift_JIS bytes, so
// expected text passes through here before it is compared.
std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// Reads a sample layout and checks it four ways before handing it on. The checks are EXPECT, since
// ASSERT cannot be used in a function that returns a value; after a failure the calling test goes
// on with whatever was read.
Layout ExampleLayout(const std::string& name) {
  const std::string bytes = ReadBytes(kExamples + name);
  Layout layout;
  std::size_t first_unreadable = 0;
  EXPECT_TRUE(ReadLayout(bytes, layout, first_unreadable)) << name;
  EXPECT_EQ(first_unreadable, 0u) << name;
  EXPECT_EQ(LayoutRefusal(layout), std::nullopt) << name;
  // Stricter than reading: a hand edit that still reads, such as a key in another case or a bare
  // LF, fails here because the sample must match the writer byte for byte.
  EXPECT_EQ(WriteLayout(layout), bytes) << name;
  return layout;
}

// One patient group flattened to comparable values. A missing age or date becomes "", so a group
// without one can be written as a plain literal.
struct Shown {
  std::string id;
  std::string name;
  Sex sex;
  std::string age;  // ShownAge, or "" for none
  std::string date;
  std::size_t results;
  std::size_t preliminary;
  std::size_t cancelled;

  friend bool operator==(const Shown&, const Shown&) = default;
  // Lets a failed comparison print readable text; id and name are converted because they are held
  // in Shift_JIS.
  friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << SjisToUtf8(s.id) << " " << SjisToUtf8(s.name) << " " << static_cast<int>(s.sex)
               << " " << s.age << " " << s.date << " " << s.results << "/" << s.preliminary << "/"
               << s.cancelled;
  }
};

// Keeps the order of groups() and merges nothing, so a patient sampled on two dates appears twice,
// as 000123 does in the 25-column sample.
std::vector<Shown> Groups(const LayoutResults& results) {
  std::vector<Shown> shown;
  for (const PatientGroup& g : results.groups()) {
    shown.push_back({g.patient_id, g.patient_name, g.sex, g.age ? ShownAge(*g.age) : "",
                     g.sample_date ? DateText(*g.sample_date) : "", g.results, g.preliminary,
                     g.cancelled});
  }
  return shown;
}

// Each row of the file as the report would take it: the name looked up
// (with "?" when the sample database has no such item) and the value.
std::vector<std::string> Looked(const LayoutResults& results, const ItemDatabase& database) {
  std::vector<std::string> out;
  for (std::size_t g = 0; g < results.groups().size(); ++g) {
    // Held in a local so that the rows stay alive for the whole inner loop.
    const GroupRows rows = results.Rows(g);
    for (const ResultRow& row : rows.rows()) {
      const RowResult result = ResultOf(row, results.layout().find, database);
      out.push_back(SjisToUtf8(result.name) + (database.ContainsName(result.name) ? "" : "?") +
                    " " + SjisToUtf8(result.value));
    }
  }
  return out;
}

// Loads default.edb, the database against which Looked marks unknown names.
ItemDatabase SampleDatabase() {
  ItemDatabase database;
  FakeDialogs dialogs;
  EXPECT_TRUE(LoadDataBaseFile(kExamples + "default.edb", database, dialogs, '.'));
  return database;
}

// The counts tie in with the rows below. The first group has 10 results and 1 cancelled for 11
// rows, so a cancelled row is not counted as a result; the second has 8 results, 1 of them
// preliminary, for 8 rows. With the last 3 that makes 22 rows. The cancelled 尿酸 has an empty
// value, and フェリチン is the one item the database lacks.
TEST(LayoutExamplesTest, TwentyFiveColumns) {
  const Layout layout = ExampleLayout("lab25.edl");
  EXPECT_EQ(layout.name, Sjis("検査センターA 25列"));
  const std::string bytes = ReadBytes(kExamples + "lab25.csv");
  const LayoutResults results(layout, bytes);
  EXPECT_TRUE(results.notes().empty()) << SjisToUtf8(NotesMessage(results.notes()));
  EXPECT_EQ(Groups(results),
            (std::vector<Shown>{
                {"000123", Sjis("ﾔﾏﾀﾞ ﾊﾅｺ"), Sex::Female, "", "2024-05-01", 10, 0, 1},
                {"000456", Sjis("ｽｽﾞｷ ｲﾁﾛｳ"), Sex::Male, "", "2024-05-01", 8, 1, 0},
                {"000123", Sjis("ﾔﾏﾀﾞ ﾊﾅｺ"), Sex::Female, "", "2024-06-01", 3, 0, 0},
            }));
  EXPECT_EQ(Looked(results, SampleDatabase()),
            (std::vector<std::string>{"総蛋白 7.2", "アルブミン 3.1", "AST 45",
                                      "ALT 22",     "γ-GT 35",        "クレアチニン 0.82",
                                      "尿酸 ",      "血糖 95",        "HbA1c 6.4",
                                      "CRP <0.1",   "フェリチン? 85", "AST 28",
                                      "ALT 30",     "Na 141",         "K 6.8",
                                      "WBC 5400",   "Hb 13.0",        "PLT 12.1",
                                      "HbA1c 5.6",  "AST 31",         "ALT 24",
                                      "γ-GT 30"}));
  // Indexes count cancelled rows too: row 2 is AST 45 and row 6 is the cancelled 尿酸.
  const GroupRows first = results.Rows(0);
  EXPECT_EQ(first.rows()[2].flag, LabFlag::kHigh);
  EXPECT_EQ(first.rows()[6].status, ReportStatus::kCancelled);
}

// Ages are shown in years with two decimals: ten months is 10/12, or 0.83. Limit words such as 以下,
// 以上 and 未満 follow the number in the value, and all 15 names are found, so none carries a "?".
TEST(LayoutExamplesTest, ThirtySixColumns) {
  const Layout layout = ExampleLayout("lab36.edl");
  const std::string bytes = ReadBytes(kExamples + "lab36.csv");
  const LayoutResults results(layout, bytes);
  EXPECT_TRUE(results.notes().empty()) << SjisToUtf8(NotesMessage(results.notes()));
  // A child of ten months, and a woman of 39.
  EXPECT_EQ(Groups(results),
            (std::vector<Shown>{
                {"0000789", Sjis("ﾀﾅｶ ﾕｳﾄ"), Sex::Male, "0.83", "2024-05-01", 5, 0, 0},
                {"0000790", Sjis("ｻﾄｳ ﾐﾕｷ"), Sex::Female, "39.12", "2024-05-01", 10, 0, 0},
            }));
  EXPECT_EQ(Looked(results, SampleDatabase()),
            (std::vector<std::string>{"WBC 9800", "RBC 420", "Hb 11.8", "PLT 30.5", "CRP 0.1以下",
                                      "総蛋白 7.0", "アルブミン 4.3", "AST 18", "ALT 12", "LDH 180",
                                      "クレアチニン 0.62", "中性脂肪 1000以上",
                                      "HDLコレステロール 52", "CRP 0.03未満", "尿蛋白 (+)"}));
  // Row 9 is the last of the second group, 尿蛋白 (+), whose flag says abnormal without giving a
  // direction.
  const GroupRows second = results.Rows(1);
  EXPECT_EQ(second.rows()[9].flag, LabFlag::kAbnormal);
}

}  // namespace
}  // namespace qv
