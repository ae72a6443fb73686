// Result files opened by a layout: the layouts offered beside the database,
// one patient's report (its lines as the CSV route makes them, result
// forms, the cancelled and preliminary rows, the laboratory's flag), judged
// for the sex and age the file gives, the patient chosen among several, and
// the conversion made again for another patient.
#include "convert/layout_import.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/conversion_input.h"
#include "convert/csv_import.h"
#include "convert/layout_file.h"
#include "database/database_file.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::Critical;
using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::TempDir;
using qv::testing::WriteBytes;
using Lines = std::vector<std::string>;
using Messages = std::vector<qv::testing::Shown>;

// The literals here are UTF-8 and the code under test works on Shift-JIS, so file bytes and
// expected texts both pass through this before they are used or compared.
std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
Lines SjisLines(std::initializer_list<std::string_view> utf8) {
  Lines lines;
  for (const std::string_view line : utf8) lines.push_back(Sjis(line));
  return lines;
}

// Records of twelve fields: patient ID, name, sex (M, F), birth date, sample
// date, item code, item name, result, result form (E, L, U), flag (H, L, HH,
// LL, N, !), status (F, P, C), unit.
constexpr std::string_view kLayout =
    "Layout for QRVN\r\nName,Test\r\nFindItem,CodeThenName\r\nPatientId,1\r\nPatientName,2\r\n"
    "Sex,3\r\nBirthDate,4\r\nSampleDate,5\r\nItemCode,6\r\nItemName,7\r\nResult,8\r\n"
    "ResultForm,9\r\nFlag,10\r\nStatus,11\r\nUnit,12\r\nSexCode,M,M\r\nSexCode,F,F\r\n"
    "FormCode,E,以下\r\nFormCode,L,未満\r\nFormCode,U,以上\r\nFlagCode,H,High\r\n"
    "FlagCode,L,Low\r\nFlagCode,HH,CriticalHigh\r\nFlagCode,LL,CriticalLow\r\n"
    "FlagCode,N,Normal\r\nFlagCode,!,Abnormal\r\nStatusCode,F,Final\r\n"
    "StatusCode,P,Preliminary\r\nStatusCode,C,Cancelled\r\n";

// Takes a UTF-8 layout text and proves it usable before handing it on: no unreadable line (0 is
// the value for none) and no reason to refuse it. A test that cuts lines out of kLayout thereby
// also checks that its cut left a whole layout.
Layout TestLayout(std::string_view text = kLayout) {
  Layout layout;
  std::size_t first_unreadable = 0;
  EXPECT_TRUE(ReadLayout(Sjis(text), layout, first_unreadable));
  EXPECT_EQ(first_unreadable, 0u);
  EXPECT_EQ(LayoutRefusal(layout), std::nullopt);
  return layout;
}

// Hb has rows for men, for women and for children; K critical limits; CRP
// a High only; TG no limits; Cr is found by the laboratory's code 00301.
ItemDatabase TestDatabase(const TempDir& dir) {
  // The first field is the key a row is looked up by and the second the name written in a line:
  // they differ only for 00301, shown as Cr. The last two are the low and high limits, and a blank
  // one is no limit, so CRP can be high above 0.14 and has no low.
  WriteBytes(dir / "test.edb",
             std::string(texts::kDataBaseHeader) +
                 "\r\nHb,Hb,1,g/dL,11.6,16.8\r\nALT,ALT,1,U/L,7,42\r\nK,K,1,mmol/L,3.6,4.8\r\n"
                 "CRP,CRP,1,mg/dL,,0.14\r\nTG,TG,1,mg/dL,,\r\n00301,Cr,1,mg/dL,0.46,1.07\r\n");
  // One result tells these rows apart: Hb 13 is below the men's 13.7, but inside the women's 11.6
  // to 14.8 and the children's 10.5 to 15.5. The children's row names no sex. The row for K fills
  // only the last two fields, its critical limits 2.5 and 6.
  WriteBytes(dir / "test.edr", std::string(texts::kRangesHeader) +
                                   "\r\nHb,M,,,13.7,16.8,,\r\nHb,F,,,11.6,14.8,,\r\n"
                                   "Hb,,0,15,10.5,15.5,,\r\nK,,,,,,2.5,6\r\n");
  ItemDatabase database;
  FakeDialogs dialogs;
  // Only the .edb path is passed, so the ranges file has to stand beside it under the same stem,
  // and both must be written before this call. The check below that no dialog was shown catches a
  // bad table here rather than in the tests that use it.
  EXPECT_TRUE(
      LoadDataBaseWithRanges(dir / "test.edb", database, dialogs, '.', RangesJoin::kReplace));
  EXPECT_TRUE(dialogs.shown.empty());
  return database;
}

// A record of the test layout for a woman born 1979-05-02, sampled
// 2024-05-01 (44.997 years).
std::string Row(std::string_view item, std::string_view result, std::string_view flag = "",
                std::string_view form = "", std::string_view status = "F",
                std::string_view code = "") {
  // The unit is a fixed "U" that no database item has. An expected line with "g/dL" thus shows
  // that the unit came from the database, and "XYZ 1 U" in a message shows the row's own unit for
  // an item the database lacks.
  return "000123,ﾔﾏﾀﾞ ﾊﾅｺ,F,19790502,20240501," + std::string(code) + "," + std::string(item) +
         "," + std::string(result) + "," + std::string(form) + "," + std::string(flag) + "," +
         std::string(status) + ",U\r\n";
}

// What one conversion leaves behind, copied out because the document and the dialogs end with
// ConvertFile.
struct Converted {
  Lines lines;
  Messages messages;
  JudgedPatient judged;
};

// Runs the whole route for a one-patient file: encode, group by the layout, convert group 0. Rows
// with a second patient or sample date would make a second group that is never converted, which is
// why the number of groups is checked.
Converted ConvertFile(const ItemDatabase& database, std::string_view utf8_file,
                      const ConvertOptions& options, const Layout& layout = TestLayout()) {
  const std::string bytes = Sjis(utf8_file);
  const LayoutResults results(layout, bytes);
  EXPECT_EQ(results.groups().size(), 1u);
  LineDocument document;
  FakeDialogs dialogs;
  Converted converted;
  converted.judged = ConvertGroup(results, 0, database, document, dialogs, options);
  converted.lines = document.Lines();
  converted.messages = dialogs.messages();
  return converted;
}

class LayoutImportTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay below dir: members are initialised in the order they are declared, and this
  // initialiser writes its files into that folder.
  ItemDatabase database = TestDatabase(dir);
};

// Rows without a flag, a form or a status are the lines and messages the
// CSV route makes of the same results as name,value lines.
TEST_F(LayoutImportTest, ARowIsTheLineTheCsvRouteMakes) {
  // One result for each path of the conversion: within limits, above the high limit (45 over 42),
  // not in the database, critical (6.8 over 6), text instead of a number, empty, and a value with
  // spaces around it.
  const std::vector<std::pair<std::string, std::string>> results = {
      {"Hb", "13.0"}, {"ALT", "45"}, {"GLU", "95"}, {"K", "6.8"},
      {"K", "溶血"},  {"TG", ""},    {"Hb", " 12 "}};
  for (const bool high_low : {false, true}) {
    SCOPED_TRACE(high_low ? "High-Low on" : "High-Low off");
    // A woman whose birth date the file does not give, as the options say.
    const ConvertOptions options{high_low, '.', {Sex::Female, std::nullopt}};
    std::string file;
    std::string csv;
    for (const auto& [name, value] : results) {
      // Sex F and an empty birth date give the same patient as the options do for the CSV route,
      // so judgements can't differ. The name and value go in as UTF-8 because ConvertFile encodes
      // the file, while the CSV text is encoded on the next line.
      file += "000123,,F,,20240501,," + name + "," + value + ",,,F,\r\n";
      csv += Sjis(name) + "," + Sjis(value) + "\r\n";
    }
    const Converted layout_route = ConvertFile(database, file, options);
    LineDocument document;
    FakeDialogs dialogs;
    ImportCsvLines(csv, database, document, dialogs, options);
    EXPECT_EQ(layout_route.lines, document.Lines());
    // The notice names the file's patient where the CSV route names the options'.
    ASSERT_EQ(layout_route.messages.size(), dialogs.messages().size());
    // Both lists are read with the same index, so their sizes are asserted equal first.
    for (std::size_t i = 0; i < layout_route.messages.size(); ++i) {
      const std::string route = SjisToUtf8(layout_route.messages[i].text);
      const std::string csv_route = SjisToUtf8(dialogs.messages()[i].text);
      // Compares the text up to the patient notice. In a message without one, find returns npos
      // and substr keeps the whole text, so such messages are compared in full.
      EXPECT_EQ(route.substr(0, route.find("判定: ")),
                csv_route.substr(0, csv_route.find("判定: ")));
    }
  }
}

TEST_F(LayoutImportTest, FormsStatusesAndFlagsMakeTheLinesAndTheMessagesAfterThem) {
  // The rows are UTF-8, as Row makes them. The expected lines and messages are already Shift-JIS,
  // and an empty messages list means that no message may appear.
  struct Case {
    const char* what;
    std::string rows;
    bool high_low;
    bool judge_qualified;
    Lines lines;
    Messages messages;
  };
  const std::string critical = "危険値があります。\r\n";
  // The age is cut to two decimals, not rounded. From the birthday 2023-05-02 to 2024-05-01 is 365
  // of 366 days, so the age is 44.997 and is shown as 44.99, where rounding would make the patient
  // 45.
  const std::string judged = "\r\n判定: 000123 ﾔﾏﾀﾞ ﾊﾅｺ 女性 44.99歳（2024-05-01 採取）";
  // The values are picked against the limits. CRP 0.2 is over 0.14, so "0.2以上" gets its arrow only
  // with judge_qualified. CRP 0.01 with L is marked because CRP has no low limit. ALT 30 with H
  // lies within 7 to 42, so it stays unmarked and is named as a difference, once for its two rows;
  // ALT 50 with N is marked high and named too. HH and LL mark a line even with High-Low off, and
  // even where ALT 5 is merely below 7.
  const Case cases[] = {
      {"a result form is written, judged only as a written result",
       Row("CRP", "0.1", "", "E") + Row("CRP", "0.2", "", "U") + Row("CRP", "0.1", "", "L"),
       true,
       false,
       SjisLines({"CRP 0.1以下 mg/dL, ", "CRP 0.2以上 mg/dL, ", "CRP 0.1未満 mg/dL, "}),
       {}},
      {"... and judged with the option",
       Row("CRP", "0.2", "", "U") + Row("CRP", "0.1", "", "E"),
       true,
       true,
       SjisLines({"CRP 0.2以上 mg/dL ↑, ", "CRP 0.1以下 mg/dL, "}),
       {}},
      {"cancelled rows left out, preliminary ones kept, both named once",
       Row("ALT", "", "", "", "C") + Row("Hb", "13", "", "", "P") + Row("XYZ", "1", "", "", "C") +
           Row("K", "4", "", "", "P"),
       false,
       false,
       SjisLines({"Hb 13 g/dL, ", "K 4 mmol/L, "}),
       {Info(Sjis("取り消された結果は報告に入れていません: ALT, XYZ\r\n"
                  "仮報告（未確定）の結果が含まれています: Hb, K"))}},
      {"the flag marks where no limit of ours applies",
       Row("CRP", "0.01", "L") + Row("TG", "500", "H") + Row("TG", "10", "L"),
       true,
       false,
       SjisLines({"CRP 0.01 mg/dL ↓, ", "TG 500 mg/dL ↑, ", "TG 10 mg/dL ↓, "}),
       {}},
      {"where ours apply they decide; the differences named once",
       Row("ALT", "45", "H") + Row("ALT", "30", "H") + Row("ALT", "50", "N") +
           Row("ALT", "35", "") + Row("CRP", "0.5", "H") + Row("ALT", "30", "H"),
       true,
       false,
       SjisLines({"ALT 45 U/L ↑, ", "ALT 30 U/L, ", "ALT 50 U/L ↑, ", "ALT 35 U/L, ",
                  "CRP 0.5 mg/dL ↑, ", "ALT 30 U/L, "}),
       {Info(Sjis("検査センターの判定と異なる項目があります: ALT (H), ALT (N)"))}},
      {"High-Low off: no marks and no differences",
       Row("ALT", "30", "H") + Row("TG", "500", "H"),
       false,
       false,
       SjisLines({"ALT 30 U/L, ", "TG 500 mg/dL, "}),
       {}},
      {"a critical flag always marks and is listed, ours or not",
       Row("TG", "900", "HH") + Row("ALT", "5", "LL") + Row("K", "6.8", "HH") +
           Row("XYZ", "1", "HH"),
       false,
       false,
       SjisLines({"TG 900 mg/dL ↑↑, ", "ALT 5 U/L ↓↓, ", "K 6.8 mmol/L ↑↑, ",
                  "XYZはデータベースにありません。"}),
       {Critical(Sjis(critical + "TG 900 mg/dL（検査センターの判定 HH）\r\n" +
                      "ALT 5 U/L（検査センターの判定 LL）\r\n" +
                      "K 6.8 mmol/L（危険上限 6）（検査センターの判定 HH）\r\n" +
                      "XYZ 1 U（検査センターの判定 HH）" + judged))}},
      {"the item by its code first, else by its name; not found: the row's name",
       Row("クレアチニン", "0.9", "", "", "F", "00301") + Row("ALT", "20", "", "", "F", "99999") +
           Row("フェリチン", "85", "", "", "F", "00701"),
       false,
       false,
       SjisLines({"Cr 0.9 mg/dL, ", "ALT 20 U/L, ", "フェリチンはデータベースにありません。"}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No patient is given in the options, so the sex and age in the notices can only come from the
    // rows.
    ConvertOptions options{c.high_low, '.'};
    options.judge_qualified = c.judge_qualified;
    const Converted converted = ConvertFile(database, c.rows, options);
    EXPECT_EQ(converted.lines, c.lines);
    EXPECT_EQ(converted.messages, c.messages);
  }
}

// The sex and the age the file gives choose the rows; an unmapped sex is
// not given, never the options' sex; a column the layout lacks takes the
// options' patient.
TEST_F(LayoutImportTest, TheFilesSexAndAgeJudgeTheConversion) {
  // Removes just the line "Sex,3" by joining the text before it to the text from "BirthDate,4" on.
  // The other column numbers stay, so the same file still fits the layout and its sex field is
  // simply not read.
  const std::string no_sex_column(std::string(kLayout.substr(0, kLayout.find("Sex,3"))) +
                                  std::string(kLayout.substr(kLayout.find("BirthDate,4"))));
  // The two SexCode lines go as well, since they serve the removed column. The text is kept in a
  // named string because Case::layout is only a view of it and must find it alive through the
  // loop.
  const std::string without_sex = no_sex_column.substr(0, no_sex_column.find("SexCode,M")) +
                                  no_sex_column.substr(no_sex_column.find("FormCode,E"));
  // sex and birth are what the file says, options is the patient set in the program. The last
  // three fields are what the conversion must make of the two.
  struct Case {
    const char* what;
    std::string sex;
    std::string birth;
    Patient options;
    std::string_view layout;
    Sex sex_judged;
    const char* age_judged;  // ShownAge
    const char* line;
  };
  // Hb 13 is in every file, and the arrow shows which row judged it. The boy born 2014-12-31 is 9
  // years and 122 of 366 days old, 9.33, and gets the children's row: by the men's row 13 would be
  // low. In the unmapped case the options hold a man of 30, so an arrow there would betray that
  // his sex was used.
  const Case cases[] = {
      {"a woman of 44",
       "F",
       "19790502",
       {Sex::Male, 30},
       kLayout,
       Sex::Female,
       "44.99",
       "Hb 13 g/dL, "},
      {"a man of 44", "M", "19790502", {}, kLayout, Sex::Male, "44.99", "Hb 13 g/dL ↓, "},
      {"a girl of 9", "F", "20141231", {}, kLayout, Sex::Female, "9.33", "Hb 13 g/dL, "},
      {"a boy of 9: the children's row",
       "M",
       "20141231",
       {},
       kLayout,
       Sex::Male,
       "9.33",
       "Hb 13 g/dL, "},
      {"an unmapped sex is not the options' sex",
       "U",
       "19790502",
       {Sex::Male, 30},
       kLayout,
       Sex::Unspecified,
       "44.99",
       "Hb 13 g/dL, "},
      {"no sex column: the options' sex",
       "F",
       "19790502",
       {Sex::Male, 30},
       without_sex,
       Sex::Male,
       "44.99",
       "Hb 13 g/dL ↓, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file =
        "000123,ﾔﾏﾀﾞ ﾊﾅｺ," + c.sex + "," + c.birth + ",20240501,,Hb,13,,,F,\r\n";
    const Converted converted =
        ConvertFile(database, file, {true, '.', c.options}, TestLayout(c.layout));
    EXPECT_EQ(converted.lines, SjisLines({c.line}));
    EXPECT_EQ(converted.judged.patient.sex, c.sex_judged);
    // Asserted, not expected, since the next line reads through the optional; the same holds for
    // judged.file below.
    ASSERT_TRUE(converted.judged.patient.age.has_value());
    EXPECT_EQ(ShownAge(*converted.judged.patient.age), c.age_judged);
    ASSERT_TRUE(converted.judged.file.has_value());
    EXPECT_EQ(converted.judged.file->id, "000123");
    EXPECT_EQ(converted.judged.file->name, Sjis("ﾔﾏﾀﾞ ﾊﾅｺ"));
    // Compares the texts of the two views. It is true for the sex code "U" as well: having the
    // column makes the sex the file's, even when its code maps to nothing.
    EXPECT_EQ(converted.judged.file->sex_from_file, c.layout == kLayout);
    EXPECT_TRUE(converted.judged.file->age_from_file);
  }
}

// The name shows whom the report is for; it is never a part of it.
TEST_F(LayoutImportTest, ThePatientsNameNeverGoesIntoTheReport) {
  // An ordinary result, one missing from the database, a critical one and a cancelled one, so that
  // each kind of line is searched for the name. The cancelled row makes no line, which leaves
  // three of the four.
  const Converted converted = ConvertFile(
      database,
      Row("Hb", "13") + Row("GLU", "90") + Row("K", "7", "HH") + Row("ALT", "", "", "", "C"),
      {true, '.'});
  ASSERT_EQ(converted.lines.size(), 3u);
  for (const std::string& line : converted.lines) {
    EXPECT_EQ(line.find(Sjis("ﾔﾏﾀﾞ")), std::string::npos) << SjisToUtf8(line);
  }
  // The notice is where the name does belong, so the test also proves that the name was read and
  // its absence from the lines means something.
  EXPECT_EQ(JudgementText(converted.judged, '.'),
            Sjis("判定: 000123 ﾔﾏﾀﾞ ﾊﾅｺ 女性 44.99歳（2024-05-01 採取）"));
}

// A scripted chooser: the answer given, and whether it was asked.
class ScriptedChooser : public PatientChooser {
 public:
  explicit ScriptedChooser(std::optional<std::size_t> answer) : answer_(answer) {}
  // Notes how many groups it was offered and gives the same answer each time. An answer of nullopt
  // plays the user who closes the choice without picking anyone.
  std::optional<std::size_t> ChoosePatient(std::span<const PatientGroup> groups) override {
    asked.push_back(groups.size());
    return answer_;
  }
  std::vector<std::size_t> asked;  // the number of groups each time

 private:
  std::optional<std::size_t> answer_;
};

TEST_F(LayoutImportTest, AFileOfSeveralPatientsAsksForOne) {
  // Both patients have Hb 13, low for the man and normal for the woman, so the line alone tells
  // which group was converted.
  const std::string two = Row("Hb", "13") + "000456,ｽｽﾞｷ ｲﾁﾛｳ,M,19600101,20240501,,Hb,13,,,F,\r\n";
  WriteBytes(dir / "two.csv", Sjis(two));
  WriteBytes(dir / "one.csv", Sjis(Row("Hb", "13")));
  // The empty last field is the message about the layout file itself; with it empty there is
  // nothing to show before the import.
  const OfferedLayout offered{dir / "test.edl", TestLayout(), {}};
  const ConvertOptions options{true, '.'};
  struct Case {
    const char* what;
    const char* file;
    std::optional<std::size_t> answer;
    bool imported;
    std::vector<std::size_t> asked;
    Lines lines;
  };
  // The expected "asked" list checks the calls as well as the result: {2} is one question about
  // two groups, {} is no question. In the last case the chooser would decline if asked, so a
  // needless question would also make the import fail.
  const Case cases[] = {
      {"the second chosen", "two.csv", 1, true, {2}, SjisLines({"Hb 13 g/dL ↓, "})},
      {"none chosen: the document stays", "two.csv", std::nullopt, false, {2}, {"before"}},
      {"one patient: nobody asked", "one.csv", std::nullopt, true, {}, SjisLines({"Hb 13 g/dL, "})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedChooser chooser(c.answer);
    // The document starts with a line of its own, which separates "left as it was" from "cleared".
    LineDocument document({"before"});
    FakeDialogs dialogs;
    LayoutFileBytes read;
    JudgedPatient judged;
    EXPECT_EQ(ImportLayoutFile(dir / c.file, offered, database, document, dialogs, chooser, options,
                               Progress::None(), &read, &judged),
              c.imported);
    EXPECT_EQ(chooser.asked, c.asked);
    EXPECT_EQ(document.Lines(), c.lines);
    // After a declined choice there is no patient to compare, so the outputs are checked only for
    // an import.
    if (!c.imported) continue;
    // The single answer in the table is index 1, so having an answer at all stands for the second
    // patient.
    EXPECT_EQ(read.patient_id, c.answer ? "000456" : "000123");
    EXPECT_EQ(judged.patient.sex, c.answer ? Sex::Male : Sex::Female);
  }
}

TEST_F(LayoutImportTest, FilesThatCannotBeReadLeaveTheDocumentAsItWas) {
  // The byte-order mark makes this UTF-8 although the layout names no encoding. The literal is
  // split after it because a hex escape runs on through hex digits and would swallow the "000123".
  // The mark isn't counted in the place reported: seven characters come before the eighth, which
  // can't be written.
  WriteBytes(dir / "bad-utf8.csv",
             "\xEF\xBB\xBF"
             "000123,\xF0\x9F\x98\x80,F,,,,Hb,1,,,F,\r\n");
  // There is no month 13, so the only record is left out and the file has no group at all.
  WriteBytes(dir / "nothing.csv", "000123,x,F,,2024-13-01,,Hb,1,,,F,\r\n");
  // The message is filled in this time, to show when it appears: before the file's own messages,
  // and not at all for a file that isn't found.
  const OfferedLayout offered{dir / "test.edl", TestLayout(),
                              Sjis("test.edl: 取込形式ファイルの9行目は読み込めません。")};
  // Shared by all the cases, since none of them gets as far as a choice between patients.
  ScriptedChooser chooser(std::nullopt);
  struct Case {
    const char* what;
    const char* file;
    bool imported;
    Lines lines;
    Messages messages;
  };
  // The last case differs in kind. The file was read, only nothing in it was usable, so the import
  // counts as done and the old line is gone; the first two fail and keep "before".
  const Case cases[] = {
      {"missing",
       "missing.csv",
       false,
       {"before"},
       {Info(texts::kFileNotFound), Info(texts::kReadFailed)}},
      {"UTF-8 with no Shift-JIS form",
       "bad-utf8.csv",
       false,
       {"before"},
       {Info(offered.message),
        Info(Sjis("bad-utf8.csv: 1行目 8文字目: U+1F600 はShift-JISで表せません。\r\n"
                  "データの読み込みに失敗しました。"))}},
      {"no usable record: cleared, the notes shown",
       "nothing.csv",
       true,
       {},
       {Info(offered.message),
        Info(Sjis("1行目 患者ID 000123: 採取日「2024-13-01」は日付として読めません。"
                  "この行は使いません。"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineDocument document({"before"});
    FakeDialogs dialogs;
    EXPECT_EQ(
        ImportLayoutFile(dir / c.file, offered, database, document, dialogs, chooser, {false, '.'}),
        c.imported);
    EXPECT_EQ(document.Lines(), c.lines);
    EXPECT_EQ(dialogs.messages(), c.messages);
  }
}

// Made again for another patient: the file's sex and age stay the file's,
// the parts the layout lacks follow the new patient.
TEST_F(LayoutImportTest, AConversionMadeAgainKeepsTheFilesOwnSexAndAge) {
  // Drops only the BirthDate line. The file made by Row still has a date in field 4, but with no
  // role for that column it must not give an age.
  const std::string without_birth = std::string(kLayout.substr(0, kLayout.find("BirthDate,4"))) +
                                    std::string(kLayout.substr(kLayout.find("SampleDate,5")));
  const Layout layout = TestLayout(without_birth);
  const std::string file = Sjis(Row("Hb", "13") + "000456,x,M,,20240501,,Hb,13,,,F,\r\n");
  // Stands for what an earlier import kept: the bytes, the layout and the chosen patient's ID and
  // sample date. Both patients share the date, so the ID picks the group, and no chooser is needed
  // to make the conversion again.
  LayoutFileBytes read{"lab.csv", file, layout, "000456", CalendarDate{2024, 5, 1}};
  const ConversionInput input(read);
  struct Case {
    Patient chosen;
    Patient judged;
    const char* line;
  };
  // The file says M each time, so a chosen woman is still judged as a man, while her age is taken
  // over. At 10 the children's row accepts 13; at 40, or with no age, the men's 13.7 makes it low.
  const Case cases[] = {
      {{}, {Sex::Male, std::nullopt}, "Hb 13 g/dL ↓, "},
      {{Sex::Female, 10}, {Sex::Male, 10}, "Hb 13 g/dL, "},  // a boy of 10: the children's row
      {{Sex::Female, 40}, {Sex::Male, 40}, "Hb 13 g/dL ↓, "},
  };
  for (const Case& c : cases) {
    LineDocument document({"before"});
    FakeDialogs dialogs;
    JudgedPatient judged;
    // Asserted because judged.file is read through below and would be empty had the conversion not
    // been made.
    ASSERT_TRUE(input.MakeAgain(database, document, dialogs, {true, '.', c.chosen},
                                Progress::None(), &judged));
    EXPECT_EQ(judged.patient, c.judged);
    EXPECT_EQ(document.Lines(), SjisLines({c.line}));
    // The same mixture must come out when the new choice is fitted to the file: the file's sex,
    // the chosen age.
    EXPECT_EQ(ChoiceForFile(*judged.file, judged.patient, c.chosen), c.judged);
  }
}

TEST_F(LayoutImportTest, TheLayoutsBesideTheDatabaseAreOffered) {
  // The folder keeps its last slash, so a file name can be appended directly. A bare file name
  // gives an empty folder, not "./".
  EXPECT_EQ(LayoutFolder("default.edb"), "");
  EXPECT_EQ(LayoutFolder("/home/a/db/lab.edb"), "/home/a/db/");
  const std::string folder = dir / "layouts/";
  std::filesystem::create_directory(testing::PathOf(folder));
  const auto layout = [](std::string_view name, std::string_view more = "") {
    return Sjis("Layout for QRVN\r\nName," + std::string(name) + "\r\nResult,2\r\nItemName,1\r\n" +
                std::string(more));
  };
  // An unreadable line doesn't stop a layout from being offered; it only gives the offer a
  // message.
  WriteBytes(folder + "b.edl", layout("検査センターB", "Unknown,1\r\n"));
  // The capital extension must be found too, also on a file system that tells case apart.
  WriteBytes(folder + "a.EDL", layout("検査センターA"));
  // Bears the same name as a.EDL. The dialog shows layouts by name, so only the first is offered.
  WriteBytes(folder + "c.edl", layout("検査センターA"));
  WriteBytes(folder + "d.edl", Sjis("DataBase for QRVN,,,,,\r\n"));
  WriteBytes(folder + "e.edl", Sjis("Layout for QRVN\r\nName,E\r\n"));
  // A good layout under another extension, and below it a folder named like a layout: both must be
  // passed over without a word.
  WriteBytes(folder + "f.csv", layout("F"));
  std::filesystem::create_directory(testing::PathOf(folder + "g.edl"));

  FakeDialogs dialogs;
  const std::vector<OfferedLayout> offered = FindLayouts(folder, dialogs);
  // Asserted before indexing. The order doesn't follow the order of writing, as b.edl was written
  // first.
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].path, folder + "a.EDL");
  EXPECT_EQ(offered[0].message, "");
  EXPECT_EQ(offered[1].path, folder + "b.edl");
  EXPECT_EQ(offered[1].message,
            Sjis("b.edl: 取込形式ファイルの5行目は読み込めません。読み込めない行は使わず、"
                 "保存するときはそのまま書き戻します。"));
  // The three refusals come as one message, a line for each file. The note on b.edl is not among
  // them: it travels with the offer, to be shown when that layout is used.
  EXPECT_EQ(dialogs.messages(),
            (Messages{Info(Sjis("c.edl: 取込形式の名前「検査センターA」はa.EDLと同じです。\r\n"
                                "d.edl: このファイルは適正な取込形式ファイルではありません。\r\n"
                                "e.edl: 結果の列を指定してください。"))}));
  // Each layout adds a label and its patterns, both set off by '|', in the order of the offers.
  // That order matters, because the chosen filter is known only by its position.
  EXPECT_EQ(OpenFilter(offered),
            std::string(texts::kCsvFilter) +
                Sjis("|検査結果 検査センターA (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt"
                     "|検査結果 検査センターB (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt"));

  FakeDialogs quiet;
  // A folder that doesn't exist is the same as one without layouts: no offers and no message, and
  // the filter is then the plain CSV one.
  EXPECT_TRUE(FindLayouts(dir / "no-such-folder/", quiet).empty());
  EXPECT_TRUE(quiet.shown.empty());
  EXPECT_EQ(OpenFilter({}), texts::kCsvFilter);
}

// 開く(&O)...: without a layout the dialog and the import are the CSV
// route's; a layout's filter reads the file by that layout.
TEST_F(LayoutImportTest, TheOpenCommandReadsByTheFilterChosen) {
  // No .edl file exists yet, so the first block below runs with nothing to offer. The layout is
  // written only after that block; written earlier, it would add a filter and spoil the
  // comparison.
  WriteBytes(dir / "results.csv", "Hb,13\r\n");
  WriteBytes(dir / "lab.csv", Sjis(Row("Hb", "13")));
  ScriptedChooser chooser(std::nullopt);
  const ConvertOptions options{true, '.'};
  {
    FakeDialogs dialogs;
    dialogs.open_files = {dir / "results.csv"};
    LineDocument document;
    const std::optional<ConversionInput> input =
        OpenResultsCommand(database, dir / "", document, dialogs, chooser, options);
    ASSERT_TRUE(input.has_value());
    FakeDialogs csv_dialogs;
    csv_dialogs.open_files = {dir / "results.csv"};
    LineDocument csv_document;
    // The CSV command run on the same file supplies the expected dialogs and lines, so they aren't
    // spelled out here.
    ASSERT_TRUE(OpenCsvCommand(database, csv_document, csv_dialogs, options));
    // The same dialog, the HL7 messages' filter after the CSV ones.
    ASSERT_EQ(dialogs.shown.size(), csv_dialogs.shown.size());
    // The first thing shown is the file dialog with its filter text. Adding the one known
    // difference to the expected side lets everything else be compared whole.
    csv_dialogs.shown.front().text += '|';
    csv_dialogs.shown.front().text += texts::kHl7Filter;
    EXPECT_EQ(dialogs.shown, csv_dialogs.shown);
    EXPECT_EQ(document.Lines(), csv_document.Lines());
  }
  WriteBytes(dir / "test.edl", Sjis(kLayout));
  FakeDialogs dialogs;
  dialogs.open_files = {dir / "lab.csv"};
  // Scripts the filter the user picks along with the file. The first block left this unset and got
  // the CSV route.
  dialogs.open_filters = {kFirstLayoutFilter};
  LineDocument document;
  JudgedPatient judged;
  ASSERT_TRUE(OpenResultsCommand(database, dir / "", document, dialogs, chooser, options,
                                 Progress::None(), &judged));
  // Fixes the order CSV, layouts, HL7. A layout's position therefore doesn't depend on the HL7
  // filter, which comes last.
  EXPECT_EQ(dialogs.shown.front().text,
            std::string(texts::kCsvFilter) +
                Sjis("|検査結果 Test (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt|") +
                std::string(texts::kHl7Filter));
  EXPECT_EQ(document.Lines(), SjisLines({"Hb 13 g/dL, "}));
  // The options name no sex, so this can only have been read from the file's third column.
  EXPECT_EQ(judged.patient.sex, Sex::Female);
}

}  // namespace
}  // namespace qv
