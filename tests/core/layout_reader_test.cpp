// Result files read by an import layout: patients and dates grouped in file
// order, a group's rows, the patient's sex and age, the notes on records that
// are left out or doubtful, UTF-8 text, and what a row gives the report.
#include "convert/layout_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/utf8_import.h"
#include "interaction/error_messages.h"
#include "platform/errors.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

// The reader works on Shift-JIS bytes, so test files and expected notes are encoded with this;
// plain ASCII is the same in both and is often passed as it stands.
std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// A small layout of the usual kind: patient ID, sample date, name, sex,
// birth date, item code, item name, result form, result, unit, flag, status.
Layout TestLayout() {
  // Built in memory instead of from a layout text, so that these tests fail only for the reader
  // and not for the reading of layout files.
  Layout layout;
  layout.name = "test";
  layout.find = FindItem::kByCodeThenName;
  const std::pair<Role, std::uint32_t> columns[] = {
      {Role::kPatientId, 1}, {Role::kSampleDate, 2}, {Role::kPatientName, 3},
      {Role::kSex, 4},       {Role::kBirthDate, 5},  {Role::kItemCode, 6},
      {Role::kItemName, 7},  {Role::kResultForm, 8}, {Role::kResult, 9},
      {Role::kUnit, 10},     {Role::kFlag, 11},      {Role::kStatus, 12},
  };
  // Columns count from 1, and a role whose column is 0 is absent from the layout. Tests below
  // switch roles off by setting 0.
  for (const auto& [role, column] : columns) layout.column(role) = column;
  // Two codes for each sex, so that rows of one patient may differ in code and still agree in sex.
  layout.sexes.entries = {
      {"M", Sex::Male}, {"F", Sex::Female}, {"1", Sex::Male}, {"2", Sex::Female}};
  layout.forms.entries = {
      {"E", ResultForm::kAtMost}, {"L", ResultForm::kBelow}, {"U", ResultForm::kAtLeast}};
  // The empty flag has no entry and needs none: a blank field reads as kNone, while a code missing
  // here reads as kUnknown and is noted.
  layout.flags.entries = {{"H", LabFlag::kHigh},
                          {"L", LabFlag::kLow},
                          {"HH", LabFlag::kCriticalHigh},
                          {"LL", LabFlag::kCriticalLow},
                          {"N", LabFlag::kNormal}};
  // The empty status is mapped on purpose, so a row that leaves it blank counts as final. Without
  // that entry the AST row of the second patient would have no known status.
  layout.statuses.entries = {{"F", ReportStatus::kFinal},
                             {"", ReportStatus::kFinal},
                             {"P", ReportStatus::kPreliminary},
                             {"C", ReportStatus::kCancelled}};
  return layout;
}

// Two patients, one of them on two dates, their rows interleaved.
const std::string kFileUtf8 =
    "000123,20240501,ﾔﾏﾀﾞ ﾊﾅｺ,F,19790501,A01,AST,,45,U/L,H,F\r\n"
    "000456,2024/05/01,ｽｽﾞｷ ｲﾁﾛｳ,M,20230701,A01,AST,,28,U/L,,\r\n"
    "000123,2024-05-01 09:30,ﾔﾏﾀﾞ ﾊﾅｺ,F,1979/05/01,A02,ALT,,22,U/L,,P\r\n"
    "000123,20240601,ﾔﾏﾀﾞ ﾊﾅｺ,F,19790501,A03,CRP,L,0.1,mg/dL,,F\r\n"
    "000123,20240501,ﾔﾏﾀﾞ ﾊﾅｺ,F,19790501,A04,\"Na, 血清\",,141,mmol/L,,C\r\n";
// Must stay below kFileUtf8: both are built at program start, in the order in which they are
// defined in this file.
const std::string kFile = Sjis(kFileUtf8);

TEST(LayoutReaderTest, GroupsPatientsAndDatesInFileOrder) {
  const LayoutResults results(TestLayout(), kFile);
  ASSERT_EQ(results.groups().size(), 3u);
  const PatientGroup& first = results.groups()[0];
  EXPECT_EQ(first.patient_id, "000123");
  EXPECT_EQ(first.patient_name, Sjis("ﾔﾏﾀﾞ ﾊﾅｺ"));
  EXPECT_EQ(first.sex, Sex::Female);
  // Sampled on the 45th birthday itself, which already counts as a full year.
  EXPECT_EQ(first.age, 45.0L);
  EXPECT_EQ(first.sample_date, (CalendarDate{2024, 5, 1}));
  EXPECT_EQ(first.results, 2u);  // lines 1 and 3; line 5 is cancelled
  EXPECT_EQ(first.preliminary, 1u);
  EXPECT_EQ(first.cancelled, 1u);
  EXPECT_EQ(first.first_line, 1u);

  const PatientGroup& second = results.groups()[1];
  EXPECT_EQ(second.patient_id, "000456");
  EXPECT_EQ(second.sex, Sex::Male);
  // Below one year the age is all fraction: 305 days lie between 2023-07-01 and 2024-05-01, out of
  // the 366 up to the first birthday, since that year contains 29 February 2024.
  EXPECT_EQ(second.age, 305.0L / 366);  // ten months
  EXPECT_EQ(ShownAge(*second.age), "0.83");
  EXPECT_EQ(second.results, 1u);

  const PatientGroup& third = results.groups()[2];
  EXPECT_EQ(third.patient_id, "000123");
  EXPECT_EQ(third.sample_date, (CalendarDate{2024, 6, 1}));
  // The same patient a month later: 31 days past the birthday, over 365 this time, because the
  // leap day falls before 2024-05-01. The expected value is the same long double expression, so it
  // can be compared exactly.
  EXPECT_EQ(third.age, 45 + 31.0L / 365);
  EXPECT_TRUE(results.notes().empty());

  // The result is the index into groups(), and both the ID and the date have to match. A missing
  // date finds nothing here, as this layout has a sample date column and every group has a date.
  EXPECT_EQ(results.FindGroup("000123", CalendarDate{2024, 6, 1}), 2u);
  EXPECT_EQ(results.FindGroup("000123", ParseResultDate("20240501")), 0u);
  EXPECT_EQ(results.FindGroup("000123", CalendarDate{2024, 6, 2}), std::nullopt);
  EXPECT_EQ(results.FindGroup("000789", CalendarDate{2024, 5, 1}), std::nullopt);
  EXPECT_EQ(results.FindGroup("000123", std::nullopt), std::nullopt);
}

TEST(LayoutReaderTest, AGroupsRowsInFileOrderWithTheirCodesMapped) {
  const LayoutResults results(TestLayout(), kFile);
  // Rows gives the cancelled row too, so it returns three where the group's results count is 2.
  // Whoever uses the rows has to look at the status.
  const GroupRows rows = results.Rows(0);
  ASSERT_EQ(rows.rows().size(), 3u);
  const ResultRow& ast = rows.rows()[0];
  EXPECT_EQ(ast.line, 1u);
  EXPECT_EQ(ast.item_code, "A01");
  EXPECT_EQ(ast.item_name, "AST");
  EXPECT_EQ(ast.result, "45");
  EXPECT_EQ(ast.unit, "U/L");
  EXPECT_EQ(ast.flag, LabFlag::kHigh);
  EXPECT_EQ(ast.flag_code, "H");
  EXPECT_EQ(ast.status, ReportStatus::kFinal);
  EXPECT_EQ(ast.form, ResultForm::kAsWritten);
  EXPECT_EQ(rows.rows()[1].item_name, "ALT");
  EXPECT_EQ(rows.rows()[1].status, ReportStatus::kPreliminary);
  // A blank flag is no flag, which is different from an unknown one and makes no note.
  EXPECT_EQ(rows.rows()[1].flag, LabFlag::kNone);
  // The comma between the quotes belongs to the name. Taken as a separator, it would shift every
  // later field by one column.
  EXPECT_EQ(rows.rows()[2].item_name, Sjis("Na, 血清"));
  EXPECT_EQ(rows.rows()[2].status, ReportStatus::kCancelled);
  EXPECT_EQ(rows.rows()[2].line, 5u);

  const GroupRows later = results.Rows(2);
  // The June row has a group of its own, so its form code L and its result are read apart from the
  // three rows of May.
  ASSERT_EQ(later.rows().size(), 1u);
  EXPECT_EQ(later.rows()[0].form, ResultForm::kBelow);
  EXPECT_EQ(later.rows()[0].result, "0.1");
}

TEST(LayoutReaderTest, WhatARowGivesTheReport) {
  // One item is keyed by a code and one by a name, so that a lookup by code first can succeed for
  // A02 and has to fall back to the name for A01.
  ItemDatabase database(std::vector<Item>{{"A02", "ALT", "1", "U/L", "7", "42"},
                                          {"AST", "AST", "1", "U/L", "13", "30"}});
  ResultRow row;
  row.item_code = "A01";
  row.item_name = "AST";
  row.result = "0.1";
  // looked_up is the key used to search the database, shown is the name for the reader of the
  // report. They part when an item is found by its code.
  struct Case {
    FindItem find;
    std::string_view code;
    std::string_view name;
    ResultForm form;
    std::string_view looked_up;
    std::string_view shown;
    std::string value;
  };
  // A01 isn't in the database, so by code then name it becomes AST, but by code alone it stays A01
  // and is merely shown as AST. With no name either, the code is shown. A02 is found, so it
  // remains the key while ALT is shown; by name alone the code is ignored.
  const Case cases[] = {
      {FindItem::kByCodeThenName, "A01", "AST", ResultForm::kAsWritten, "AST", "AST", "0.1"},
      {FindItem::kByCodeThenName, "A02", "ALT", ResultForm::kAtMost, "A02", "ALT", Sjis("0.1以下")},
      {FindItem::kByCodeThenName, "", "AST", ResultForm::kBelow, "AST", "AST", Sjis("0.1未満")},
      {FindItem::kByCode, "A01", "AST", ResultForm::kAtLeast, "A01", "AST", Sjis("0.1以上")},
      {FindItem::kByCode, "A01", "", ResultForm::kAsWritten, "A01", "A01", "0.1"},
      {FindItem::kByName, "A02", "ALT", ResultForm::kAsWritten, "ALT", "ALT", "0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::string(c.name));
    row.item_code = c.code;
    row.item_name = c.name;
    row.form = c.form;
    // The form ends up in the value as a word after the number: kAtMost turns 0.1 into "0.1以下",
    // and kAsWritten leaves it alone.
    const RowResult result = ResultOf(row, c.find, database);
    EXPECT_EQ(result.name, c.looked_up);
    EXPECT_EQ(result.shown, c.shown);
    EXPECT_EQ(result.value, c.value);
  }
}

TEST(LayoutReaderTest, RecordsLeftOutAreNotedWithTheirLines) {
  // One good record, then one for each way a record can be unusable, another good one to prove
  // that reading goes on, and last an open quote that takes the rest of the file with it.
  const std::string file = Sjis(
      "header line, skipped\r\n"
      "000123,20240501,A,F,19790501,A01,AST,,45,U/L,,F\r\n"
      "000123,20241301,A,F,19790501,A01,AST,,45,U/L,,F\r\n"   // 3: not a date
      "000123,20240501,A,F,19790501,A01,AST,X,45,U/L,,F\r\n"  // 4: an unknown form
      "000123,20240501,A,F\r\n"                               // 5: four fields
      "\r\n"                                                  // 6: empty, skipped
      "000123,20240501,\"A\"B,F,,,,,,,,\r\n"                  // 7: text after a quote
      "000123,20240501,A,F,19790501,A02,ALT,,22,U/L,,F\r\n"   // 8: kept
      "000456,20240501,\"B\r\n"                               // 9: an open quote, to the end
      "000456,20240501,B,M,19790501,A01,AST,,45,U/L,,F\r\n");
  Layout layout = TestLayout();
  layout.header_lines = 1;
  const LayoutResults results(layout, file);
  ASSERT_EQ(results.groups().size(), 1u);
  EXPECT_EQ(results.groups()[0].results, 2u);
  const std::vector<std::string> expected = {
      Sjis("3行目 患者ID 000123: 採取日「20241301」は日付として読めません。この行は使いません。"),
      Sjis("4行目 患者ID 000123: "
           "結果の形式のコード「X」は取込形式にありません。この行は使いません。"),
      Sjis(
          "5行目 患者ID 000123: 列が4列しかありません（12列目まで使います）。この行は使いません。"),
      Sjis("7行目: 引用符（\"）で囲んだ値の後に区切り文字がありません。この行は使いません。"),
      Sjis("9行目: 引用符（\"）が閉じていないため、この行からファイルの終わりまでを使いません。"),
  };
  std::vector<std::string> notes;
  for (const RecordNote& note : results.notes()) {
    // Distinguishes these notes from those on doubtful records, which are noted but kept.
    EXPECT_TRUE(note.left_out());
    notes.push_back(NoteText(note));
  }
  EXPECT_EQ(notes, expected);
  const GroupRows rows = results.Rows(0);
  ASSERT_EQ(rows.rows().size(), 2u);
  // The second kept row still carries its line in the file, 8, not its place among the usable
  // rows.
  EXPECT_EQ(rows.rows()[1].line, 8u);
}

TEST(LayoutReaderTest, LineNumbersCountLineBreaksInsideQuotes) {
  // Each record covers two lines, so they start at 1, 3 and 5. CR LF counts as one break, and so
  // does a lone LF or a lone CR, inside quotes or at the end of a record.
  const std::string file =
      "000123,20240501,\"two\r\nlines\",F,,A01,AST,,45,U/L,,F\r\n"
      "000123,20240501,\"two\r\nlines\",F,,A01,AST,,45,U/L,,Q\n"  // 3
      "000123,20240501,\"two\rlines\",F,,A01,AST,,45,U/L,,Q\r";   // 5, after a lone CR
  const LayoutResults results(TestLayout(), file);
  ASSERT_EQ(results.groups().size(), 1u);
  // The break inside the quotes stays in the name exactly as written. That is why the third
  // record, with a lone CR, counts as another name.
  EXPECT_EQ(results.groups()[0].patient_name, "two\r\nlines");
  using Kind = RecordNote::Kind;
  std::vector<std::pair<std::uint64_t, Kind>> notes;
  for (const RecordNote& note : results.notes()) notes.emplace_back(note.line, note.kind);
  // The third row's name differs from the first's, which the group keeps.
  EXPECT_EQ(notes,
            (std::vector<std::pair<std::uint64_t, Kind>>{
                {3, Kind::kUnknownStatus}, {5, Kind::kNameDiffers}, {5, Kind::kUnknownStatus}}));
  // Neither a differing name nor an unknown status costs a row: all three are kept.
  EXPECT_EQ(results.groups()[0].results, 3u);
  EXPECT_EQ(results.Rows(0).rows()[2].line, 5u);
}

// The rule behind the table: a sex or an age is given only when every row of the group agrees on
// it, and is otherwise left unspecified with a note. A value on one row never fills a gap on
// another.
TEST(LayoutReaderTest, ThePatientsSexAndAgeAreNeverGuessed) {
  struct Case {
    std::vector<std::string> lines;  // sex, birth date of each row of one group
    Sex sex;
    std::optional<long double> age;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {{"F,19790501", "F,1979/05/01"}, Sex::Female, 45, {}},
      {{"2,19790501", "F,19790501"}, Sex::Female, 45, {}},  // two codes of one sex
      // A code the layout does not map is 指定なし, and an empty one.
      {{"U,19790501"}, Sex::Unspecified, 45, {}},
      {{"3,19790501"}, Sex::Unspecified, 45, {}},
      {{",19790501"}, Sex::Unspecified, 45, {}},
      {{"f,19790501"}, Sex::Unspecified, 45, {}},
      // An empty birth date: no age, no note.
      {{"F,"}, Sex::Female, std::nullopt, {}},
      {{"F,19791301"},
       Sex::Female,
       std::nullopt,
       {"1行目 患者ID 000123: "
        "生年月日「19791301」は日付として読めません。年齢は指定なしとします。"}},
      {{"F,20240502"},
       Sex::Female,
       std::nullopt,
       {"1行目 患者ID 000123: 生年月日が採取日より後です。年齢は指定なしとします。"}},
      {{"F,18000101"},
       Sex::Female,
       std::nullopt,
       {"1行目 患者ID 000123: "
        "年齢「224.33」は0から150までの数値ではありません。年齢は指定なしとします。"}},
      // Rows of one group that disagree: that part is not given.
      {{"F,19790501", "M,19790501", "F,19790501"},
       Sex::Unspecified,
       45,
       {"2行目 患者ID 000123: "
        "性別が同じ患者ID・採取日のほかの行と異なります。性別は指定なしとします。"}},
      {{"F,19790501", "U,19790501"},
       Sex::Unspecified,
       45,
       {"2行目 患者ID 000123: "
        "性別が同じ患者ID・採取日のほかの行と異なります。性別は指定なしとします。"}},
      {{"F,19790501", "F,19800501", "F,19810501"},
       Sex::Female,
       std::nullopt,
       {"2行目 患者ID 000123: "
        "年齢が同じ患者ID・採取日のほかの行と異なります。年齢は指定なしとします。"}},
      {{"F,19790501", "F,"},
       Sex::Female,
       std::nullopt,
       {"2行目 患者ID 000123: "
        "年齢が同じ患者ID・採取日のほかの行と異なります。年齢は指定なしとします。"}},
      {{"F,1979x", "F,19790501"},
       Sex::Female,
       std::nullopt,
       {"1行目 患者ID 000123: 生年月日「1979x」は日付として読めません。年齢は指定なしとします。",
        "2行目 患者ID 000123: "
        "年齢が同じ患者ID・採取日のほかの行と異なります。年齢は指定なしとします。"}},
  };
  for (const Case& c : cases) {
    std::string file;
    for (const std::string& line : c.lines) {
      // The sex and birth date go in as one piece, since they are neighbouring columns. The sample
      // date is always 2024-05-01, the day on which 19790501 makes 45.
      file += "000123,20240501,A," + line + ",A01,AST,,45,U/L,,F\r\n";
    }
    SCOPED_TRACE(file);
    const LayoutResults results(TestLayout(), file);
    ASSERT_EQ(results.groups().size(), 1u);
    EXPECT_EQ(results.groups()[0].sex, c.sex);
    EXPECT_EQ(results.groups()[0].age, c.age);
    std::vector<std::string> notes;
    for (const RecordNote& note : results.notes()) {
      // Every one of these notes belongs to the group, since the rows they speak of are kept.
      EXPECT_EQ(note.group, 0u);
      notes.push_back(NoteText(note));
    }
    std::vector<std::string> expected;
    for (const std::string& note : c.notes) expected.push_back(Sjis(note));
    EXPECT_EQ(notes, expected);
  }
}

TEST(LayoutReaderTest, AnAgeColumnAndLayoutsWithoutPatientColumns) {
  Layout layout;
  layout.name = "ages";
  // The separator is a tab, and the age comes ready-made from its own column, so neither a birth
  // date nor a sample date is needed.
  layout.delimiter = Delimiter::kTab;
  layout.column(Role::kPatientId) = 1;
  layout.column(Role::kAge) = 2;
  layout.column(Role::kItemName) = 3;
  layout.column(Role::kResult) = 4;
  const LayoutResults results(
      layout, "7\t45\tTP\t7.2\r\n8\t0.5\tTP\t6.1\r\n9\t151\tTP\t7\r\n10\t\tTP\t7\r\n");
  // Without a sample date column the patient ID alone separates the groups.
  ASSERT_EQ(results.groups().size(), 4u);
  EXPECT_EQ(results.groups()[0].age, 45.0L);
  EXPECT_EQ(results.groups()[1].age, 0.5L);
  // 151 is over the limit of 150: the age is dropped with a note, but the row and its group stay.
  // The blank age after it is dropped without a note, which leaves just one.
  EXPECT_EQ(results.groups()[2].age, std::nullopt);
  EXPECT_EQ(results.groups()[3].age, std::nullopt);
  ASSERT_EQ(results.notes().size(), 1u);
  EXPECT_EQ(NoteText(results.notes()[0]),
            Sjis("3行目 患者ID 9: "
                 "年齢「151」は0から150までの数値ではありません。年齢は指定なしとします。"));

  // Only an item and a result: one group of every row.
  Layout plain;
  plain.name = "plain";
  plain.column(Role::kItemName) = 1;
  plain.column(Role::kResult) = 2;
  const LayoutResults one(plain, "TP,7.2\r\nALB,4.1\r\n");
  // With no ID and no date to tell rows apart, they all share the empty ID and the missing date.
  ASSERT_EQ(one.groups().size(), 1u);
  EXPECT_EQ(one.groups()[0].patient_id, "");
  EXPECT_EQ(one.groups()[0].sample_date, std::nullopt);
  EXPECT_EQ(one.groups()[0].results, 2u);
  EXPECT_EQ(one.FindGroup("", std::nullopt), 0u);
  EXPECT_EQ(one.FindGroup("", CalendarDate{2024, 5, 1}), 0u);  // no sample date column
  EXPECT_EQ(one.Rows(0).rows()[1].item_name, "ALB");
}

// Sex and age are settled separately, and what counts is whether the layout has a column for them,
// not whether the group has a value.
TEST(LayoutReaderTest, ThePatientOfAConversion) {
  PatientGroup group;
  group.sex = Sex::Female;
  group.age = 45;
  const Patient menu{Sex::Male, 30};
  Layout layout = TestLayout();
  EXPECT_EQ(PatientFor(layout, group, menu), (Patient{Sex::Female, 45}));
  group.sex = Sex::Unspecified;
  group.age.reset();
  // The file has both columns and gave neither value, so both stay empty. Filling them from the
  // menu would judge the results by some other person's limits.
  EXPECT_EQ(PatientFor(layout, group, menu), (Patient{Sex::Unspecified, std::nullopt}));
  layout.column(Role::kBirthDate) = 0;
  // Without a birth date column, and with no age column either, the age is the menu's 30. The sex
  // column is still there, so the sex remains unspecified.
  EXPECT_EQ(PatientFor(layout, group, menu), (Patient{Sex::Unspecified, 30}));
  layout.column(Role::kSex) = 0;
  EXPECT_EQ(PatientFor(layout, group, menu), menu);
  layout.column(Role::kAge) = 13;
  // An age column does as well as a birth date: the file answers for the age again, and its answer
  // is none. The sex now comes from the menu, its column having been removed above.
  EXPECT_EQ(PatientFor(layout, group, menu), (Patient{Sex::Male, std::nullopt}));
}

TEST(LayoutReaderTest, FlagsAndStatusesTheLayoutDoesNotMapAreKeptAndNoted) {
  // An unmapped flag or status leaves the result itself readable, so the row is kept, unlike one
  // with an unknown form, whose value would change its meaning.
  const std::string file =
      "000123,20240501,A,F,,A01,AST,,45,U/L,*,F\r\n"
      "000123,20240501,A,F,,A02,ALT,,22,U/L,,X\r\n";
  const LayoutResults results(TestLayout(), file);
  ASSERT_EQ(results.groups()[0].results, 2u);
  const GroupRows rows = results.Rows(0);
  EXPECT_EQ(rows.rows()[0].flag, LabFlag::kUnknown);
  // The code as written is kept beside kUnknown, so that messages can quote it.
  EXPECT_EQ(rows.rows()[0].flag_code, "*");
  EXPECT_EQ(rows.rows()[1].status, ReportStatus::kUnknown);
  EXPECT_EQ(NotesMessage(results.notes()),
            Sjis("1行目 患者ID 000123: 検査センターの判定のコード「*」は取込形式にありません。\r\n"
                 "2行目 患者ID 000123: 報告状態のコード「X」は取込形式にありません。"));
  // The second argument limits how many notes are written out; the rest are only counted, here one
  // of two.
  EXPECT_EQ(NotesMessage(results.notes(), 1),
            Sjis("1行目 患者ID 000123: 検査センターの判定のコード「*」は取込形式にありません。\r\n"
                 "ほか1件"));
  // No notes give an empty text, with no heading or count.
  EXPECT_EQ(NotesMessage({}), "");
}

TEST(LayoutReaderTest, NotesForAGroupAndTheRecordsLeftOut) {
  // The third record's date can't be read, so it is left out and belongs to no group; the other
  // two are kept with a note on the flag.
  const std::string file =
      "000123,20240501,A,F,,A01,AST,,45,U/L,*,F\r\n"
      "000456,20240501,B,M,,A01,AST,,45,U/L,*,F\r\n"
      "000789,2024,B,M,,A01,AST,,45,U/L,,F\r\n";
  const LayoutResults results(TestLayout(), file);
  const auto lines = [&](std::size_t group) {
    std::vector<std::uint64_t> out;
    for (const RecordNote& note : results.NotesFor(group)) out.push_back(note.line);
    return out;
  };
  EXPECT_EQ(lines(0), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(lines(1), (std::vector<std::uint64_t>{2, 3}));
}

TEST(LayoutReaderTest, FixedWidthsWithACutCharacter) {
  Layout layout;
  layout.name = "fixed";
  layout.delimiter = Delimiter::kFixed;
  layout.widths = {6, 4, 6};
  layout.column(Role::kPatientId) = 1;
  layout.column(Role::kItemName) = 2;
  layout.column(Role::kResult) = 3;
  const std::string file =
      "000123TP  7.2   \r\n000123A" + Sjis("総蛋白") + "7.2\r\n000123" + Sjis("ｱﾙﾌﾞ") + "4.1\r\n";
  const LayoutResults results(layout, file);
  ASSERT_EQ(results.groups().size(), 1u);
  const GroupRows rows = results.Rows(0);
  ASSERT_EQ(rows.rows().size(), 2u);
  EXPECT_EQ(rows.rows()[0].item_name, "TP");
  // The spaces that pad a column are not part of the value. The last row shows that the final
  // column may also be shorter than its width: "4.1" has three bytes of six.
  EXPECT_EQ(rows.rows()[0].result, "7.2");
  EXPECT_EQ(rows.rows()[1].item_name, Sjis("ｱﾙﾌﾞ"));
  ASSERT_EQ(results.notes().size(), 1u);
  EXPECT_EQ(
      NoteText(results.notes()[0]),
      Sjis("2行目: 固定長の列の境目が2バイト文字の途中にあります（2列目）。この行は使いません。"));
}

// Rows that start with the same bytes as the row before them, up to their
// first field of a row, are read from there on: the same groups, notes and
// rows as when each row starts otherwise (spaces after its first field,
// which are not part of it).
TEST(LayoutReaderTest, RowsThatStartAlikeAreReadAsRowsApart) {
  // Most neighbouring rows share everything up to the item code, and the unusable ones stand in
  // between, so a row is also read after one that was left out. The changes to 000456 and 000789
  // make the shared start end at a new patient.
  const std::vector<std::string> lines = {
      "000123,20240501,A,F,19790501,A01,AST,,45,U/L,H,F",
      "000123,20240501,A,F,19790501,A02,ALT,,22,U/L,*,F",             // an unknown flag
      "000123,20240501,A,F,19790501,A03,GGT,,22,U/L,,X",              // an unknown status
      "000123,20240501,A,F,19790501,A04,CRP,X,0.1,mg/dL,,F",          // an unknown form
      "000123,20240501,A,F,19790501,A05,\"Na, \"\"s\"\"\",,141,,,C",  // doubled quotes
      "000123,20240501,A,F,19790501,A06,\"K\"x,,4,,,F",               // text after a quote
      "000123,20240501,A,F,19790501,A07",                             // too few fields
      "000123,20240501,A,F,19790501,A08,\"Cl\r\nx\",,100,,,P",        // a line break inside
      "000123,20240501,A,F,19790501,A09,Ca,E,8,mg/dL,L,",
      "000123,20240501,A,F,19790501,A10,P,,3,,HH,F,more,\"q,\"",
      "000456,20240501,B,M,19790501,A01,AST,,45,U/L,,F",
      "000456,20240501,B,M,19790501,A01,AST,,45,U/L,,F",
      // Birth dates that are no dates: each one that differs from the first is noted.
      "000789,20240501,C,F,x1,A01,AST,,45,U/L,,F", "000789,20240501,C,F,x2,A01,AST,,45,U/L,,F",
      "000789,20240501,C,F,x2,A01,AST,,45,U/L,,F"};
  std::string alike;
  std::string apart;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    alike += lines[i] + "\r\n";
    const std::size_t comma = lines[i].find(',');
    // Row i gets i spaces after its ID, so no two neighbours agree beyond the first field and each
    // is read from its beginning. The spaces are trimmed from the ID and add no line, so groups
    // and line numbers must come out the same.
    apart += lines[i].substr(0, comma) + std::string(i, ' ') + lines[i].substr(comma) + "\r\n";
  }
  const LayoutResults a(TestLayout(), alike);
  const LayoutResults b(TestLayout(), apart);
  ASSERT_EQ(a.groups().size(), 3u);
  ASSERT_EQ(b.groups().size(), 3u);
  for (std::size_t g = 0; g < 3; ++g) {
    const PatientGroup& x = a.groups()[g];
    const PatientGroup& y = b.groups()[g];
    EXPECT_EQ(x.patient_id, y.patient_id);
    EXPECT_EQ(x.results, y.results);
    EXPECT_EQ(x.preliminary, y.preliminary);
    EXPECT_EQ(x.cancelled, y.cancelled);
    EXPECT_EQ(x.age, y.age);
    const GroupRows rows_a = a.Rows(g);
    const GroupRows rows_b = b.Rows(g);
    // Asserted because the loop below reads both lists with one index.
    ASSERT_EQ(rows_a.rows().size(), rows_b.rows().size());
    for (std::size_t i = 0; i < rows_a.rows().size(); ++i) {
      const ResultRow& r = rows_a.rows()[i];
      const ResultRow& e = rows_b.rows()[i];
      SCOPED_TRACE(r.line);
      EXPECT_EQ(r.line, e.line);
      EXPECT_EQ(r.item_code, e.item_code);
      EXPECT_EQ(r.item_name, e.item_name);
      EXPECT_EQ(r.result, e.result);
      EXPECT_EQ(r.unit, e.unit);
      EXPECT_EQ(r.flag_code, e.flag_code);
      EXPECT_EQ(r.status_code, e.status_code);
      EXPECT_EQ(r.form, e.form);
      EXPECT_EQ(r.flag, e.flag);
      EXPECT_EQ(r.status, e.status);
    }
  }
  // The limit of 100 is far above the eight notes, so every text is compared and none is hidden in
  // a count.
  EXPECT_EQ(NotesMessage(a.notes(), 100), NotesMessage(b.notes(), 100));
  // The plain numbers from here on guard against both readings being wrong in the same way, which
  // the comparison above would not see.
  EXPECT_EQ(a.groups()[0].results, 6u);    // lines 1, 2, 3, 8 (two lines), 10 and 11
  EXPECT_EQ(a.groups()[0].cancelled, 1u);  // line 5
  EXPECT_EQ(a.Rows(0).rows()[3].item_name, "Na, \"s\"");
  EXPECT_EQ(a.notes().size(), 8u);  // lines 2, 3, 4, 6, 7, 14, 15 and 16
}

TEST(LayoutReaderTest, DoubledQuotesStayInTheRows) {
  // Once its doubled quotes are made single, a field is no longer a stretch of the file's bytes,
  // so its text has to be held somewhere else.
  const std::string file = "000123,20240501,A,F,,A01,\"say \"\"AST\"\"\",,\"4\"\"5\",U/L,,F\r\n";
  const LayoutResults results(TestLayout(), file);
  GroupRows rows = results.Rows(0);
  // The rows are read from the moved object only. Moving has to carry that held text along, or the
  // name and result below would be lost.
  const GroupRows moved = std::move(rows);
  ASSERT_EQ(moved.rows().size(), 1u);
  EXPECT_EQ(moved.rows()[0].item_name, "say \"AST\"");
  EXPECT_EQ(moved.rows()[0].result, "4\"5");
}

TEST(LayoutReaderTest, UnusableLayoutsAreRefused) {
  Layout layout = TestLayout();
  // A layout without a result column can't give a report. The constructor refuses it by throwing,
  // even for an empty file.
  layout.column(Role::kResult) = 0;
  try {
    const LayoutResults results(layout, "");
    // Reached only if nothing was thrown. FAIL records the failure and returns from the test, so
    // the catch below doesn't take it for the expected error.
    FAIL() << "read";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorMessage(e), Sjis("結果の列を指定してください。"));
  }
}

TEST(LayoutReaderTest, TextAsTheLayoutsEncodingGivesIt) {
  Layout layout = TestLayout();
  Utf8Refusal refusal;
  LayoutText text;
  // Shift-JIS: the bytes, up to 0x1A.
  const std::string sjis = Sjis("ﾔﾏﾀﾞ,総蛋白\r\n") + "\x1A" + "rest";
  // One LayoutText is read into again and again, so each reading must fully replace the one
  // before.
  ASSERT_TRUE(text.Read(layout, sjis, refusal));
  EXPECT_EQ(text.text(), Sjis("ﾔﾏﾀﾞ,総蛋白\r\n"));
  // Without a conversion the text is a view into the caller's bytes and nothing is copied, so
  // those bytes must outlive it. That is why the input has a name here.
  EXPECT_EQ(text.text().data(), sjis.data());
  EXPECT_FALSE(text.converted());
  // A byte-order mark: UTF-8 whatever the layout says.
  ASSERT_TRUE(text.Read(layout, "\xEF\xBB\xBFﾔﾏﾀﾞ,µL\r\n", refusal));
  // The micro sign U+00B5 has no place of its own in Shift-JIS and comes through as the Greek
  // letter mu, so it causes no refusal.
  EXPECT_EQ(text.text(), Sjis("ﾔﾏﾀﾞ,μL\r\n"));
  EXPECT_TRUE(text.converted());

  layout.encoding = TextEncoding::kUtf8;
  // U+F71A ends the text here as the byte 0x1A does in Shift-JIS: what follows it is dropped.
  ASSERT_TRUE(text.Read(layout, "ﾔﾏﾀﾞ,総蛋白\r\n\uF71Arest", refusal));
  EXPECT_EQ(text.text(), Sjis("ﾔﾏﾀﾞ,総蛋白\r\n"));
  // NEC and IBM pairs in their canonical codes (U+FE00 selects the other code).
  ASSERT_TRUE(text.Read(layout, "\u2235\uFE00", refusal));
  // The Windows form of Shift-JIS has more than one code for U+2235; this is the canonical one,
  // whichever was in use before the conversion.
  EXPECT_EQ(text.text(), "\x81\xE6");
  // Refused: the place of the first character that cannot come through.
  const std::string bytes = "a,b\r\nc,d\n\xE6\x80\x9D,\xF0\x9F\x98\x80\r\n";
  EXPECT_FALSE(text.Read(layout, bytes, refusal));
  // A refusal also clears the text of the reading before, so nothing stale can be used by mistake.
  EXPECT_EQ(text.text(), "");
  // The message names the file without its folder.
  EXPECT_EQ(Utf8RefusalMessage("/tmp/lab.csv", Utf8ResultText(bytes), refusal),
            Sjis("lab.csv: 3行目 3文字目: U+1F600 はShift-JISで表せません。\r\n"
                 "データの読み込みに失敗しました。"));
  // The byte 0xFF never occurs in UTF-8. The offset counts bytes from 0, so after "ab" it is 2.
  EXPECT_FALSE(text.Read(layout, "ab\xFF", refusal));
  EXPECT_EQ(refusal.offset, 2u);
}

TEST(LayoutReaderTest, AUtf8FileGroupsAsItsShiftJisTwin) {
  Layout layout = TestLayout();
  Utf8Refusal refusal;
  LayoutText sjis;
  ASSERT_TRUE(sjis.Read(layout, kFile, refusal));
  layout.encoding = TextEncoding::kUtf8;
  // A second object, so that both texts are alive for the comparison; it also holds the converted
  // bytes that the results below are read from.
  LayoutText utf8;
  ASSERT_TRUE(utf8.Read(layout, kFileUtf8, refusal));
  // With the bytes equal, the grouping must be equal too; the checks after it make sure that the
  // converted text can really be read.
  EXPECT_EQ(utf8.text(), sjis.text());
  const LayoutResults results(layout, utf8.text());
  EXPECT_EQ(results.groups().size(), 3u);
  EXPECT_EQ(results.groups()[1].patient_name, Sjis("ｽｽﾞｷ ｲﾁﾛｳ"));
}

}  // namespace
}  // namespace qv
