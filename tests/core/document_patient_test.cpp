// One patient per conversion: whom the document was judged for, the bar and
// the title that say it, where a choice of sex or age goes, and a conversion
// made again for another patient from what it read.
#include "convert/document_patient.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/command_notes.h"
#include "convert/conversion_input.h"
#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::Critical;
using qv::testing::FakeDialogs;
using qv::testing::Info;
using Lines = std::vector<std::string>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

const Patient kWoman45{Sex::Female, 45};
const Patient kMan{Sex::Male, std::nullopt};
const Patient kMan70{Sex::Male, 70};

// A morning of patients, step by step: what the bar and the title say, and
// where a choice goes.
TEST(DocumentPatientTest, TheBarSaysWhomTheDocumentWasJudgedFor) {
  DocumentPatient patient;
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* bar;    // UTF-8
    const char* title;  // UTF-8
    bool amends;
  };
  const Step steps[] = {
      {"start", [] {}, "判定: まだ変換していません", "Quorvantil", false},
      {"a woman of 45 chosen", [&] { patient.ChooseNext(kWoman45); },
       "判定: まだ変換していません　次の変換: 女性 45歳", "Quorvantil - 女性 45歳", false},
      {"her file opened", [&] { patient.Converted(kWoman45, true); },
       "判定: 女性 45歳　次の変換: 指定なし", "Quorvantil - 女性 45歳", true},
      {"the text edited", [&] { patient.SetEdited(true); },
       "判定: 女性 45歳（変換後に編集されています。性別・年齢の指定は次の変換に使います）"
       "　次の変換: 指定なし",
       "Quorvantil - 女性 45歳", false},
      {"a man of 70 chosen for the next", [&] { patient.ChooseNext(kMan70); },
       "判定: 女性 45歳（変換後に編集されています。性別・年齢の指定は次の変換に使います）"
       "　次の変換: 男性 70歳",
       "Quorvantil - 男性 70歳", false},
      {"his file opened", [&] { patient.Converted(kMan70, true); },
       "判定: 男性 70歳　次の変換: 指定なし", "Quorvantil - 男性 70歳", true},
      {"the next file, nobody chosen", [&] { patient.Converted({}, true); },
       "判定: 指定なし（性別・年齢別の基準値は使っていません）", "Quorvantil", true},
      {"a manual entry for a man", [&] { patient.Converted(kMan, false); },
       "判定: 男性　次の変換: 指定なし", "Quorvantil - 男性", false},
      {"a woman chosen after it", [&] { patient.ChooseNext(kWoman45); },
       "判定: 男性　次の変換: 女性 45歳", "Quorvantil - 女性 45歳", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(patient.BarText('.'), Sjis(step.bar));
    EXPECT_EQ(patient.Title('.'), Sjis(step.title));
    EXPECT_EQ(patient.AmendsDocument(), step.amends);
  }
}

TEST(DocumentPatientTest, AChoiceAmendsTheDocumentOnlyWhileItIsAsConverted) {
  DocumentPatient patient;
  EXPECT_EQ(patient.Chosen(), Patient{});
  patient.Converted(kMan, true);
  EXPECT_TRUE(patient.AmendsDocument());
  EXPECT_EQ(patient.Chosen(), kMan);  // a choice of 70 then gives a man of 70
  patient.SetEdited(true);
  EXPECT_FALSE(patient.AmendsDocument());
  EXPECT_EQ(patient.Chosen(), Patient{});
  // An undo back to the text an earlier conversion left.
  patient.AsConvertedBefore(kWoman45, true);
  EXPECT_TRUE(patient.AmendsDocument());
  EXPECT_EQ(patient.Chosen(), kWoman45);
  // A next patient chosen meanwhile is not overruled by an undo.
  patient.SetEdited(true);
  patient.ChooseNext(kMan70);
  patient.AsConvertedBefore(kWoman45, true);
  EXPECT_FALSE(patient.AmendsDocument());
  EXPECT_EQ(patient.Chosen(), kMan70);
  EXPECT_EQ(patient.next(), kMan70);
  // The decimal separator of the age.
  patient.Converted({Sex::Unspecified, 7.5L}, true);
  EXPECT_EQ(patient.BarText(','), Sjis("判定: 7,5歳　次の変換: 指定なし"));
}

// A group of a result file: the bar names the file's patient on two
// identifiers and the sample date, the title the sex and the age cut as the
// bar cuts it; a choice then changes only what the file does not give.
TEST(DocumentPatientTest, AFilesPatientIsNamedWithTheIdTheNameAndTheDate) {
  DocumentPatient patient;
  FilePatient file{"000123", Sjis("ﾔﾏﾀﾞ ﾊﾅｺ"), CalendarDate{2024, 5, 1}, true, true};
  patient.ConvertedFor({{Sex::Female, 44.9973L}, file}, true);
  EXPECT_EQ(patient.BarText('.'),
            Sjis("判定: 000123 ﾔﾏﾀﾞ ﾊﾅｺ 女性 44.99歳（2024-05-01 採取）　次の変換: 指定なし"));
  EXPECT_EQ(patient.Title('.'), Sjis("Quorvantil - 女性 44.99歳"));
  EXPECT_TRUE(patient.AmendsDocument());
  EXPECT_EQ(patient.Chosen(), (Patient{Sex::Female, 44.9973L}));
  // The file's sex and age stay; without an age column the choice's age counts.
  EXPECT_EQ(ChoiceForFile(file, {Sex::Female, 44.9973L}, {Sex::Male, 70}),
            (Patient{Sex::Female, 44.9973L}));
  file.age_from_file = false;
  EXPECT_EQ(ChoiceForFile(file, {Sex::Female, std::nullopt}, {Sex::Male, 70}),
            (Patient{Sex::Female, 70}));
  // Parts the file lacks are said to be missing, not left out.
  patient.ConvertedFor({{}, FilePatient{"", "", std::nullopt, true, false}}, true);
  EXPECT_EQ(patient.BarText(','), Sjis("判定: 性別指定なし 年齢指定なし"));
  patient.ConvertedFor({{Sex::Male, 0.8333L}, FilePatient{"789", "", std::nullopt, true, true}},
                       true);
  EXPECT_EQ(patient.BarText(','), Sjis("判定: 789 男性 0,83歳　次の変換: 指定なし"));
  // An undo back to an ordinary conversion forgets the file's patient.
  patient.AsConvertedBefore(kMan70, true);
  EXPECT_FALSE(patient.judged_file().has_value());
  EXPECT_EQ(patient.BarText('.'), Sjis("判定: 男性 70歳　次の変換: 指定なし"));
}

// Hb by sex, K critical for everybody.
ItemDatabase Sample() {
  ItemDatabase database;
  database.Append(
      {{"Hb", "Hb", "1", "g/dL", "11.6", "16.8"}, {"K", "K", "1", "mmol/L", "3.6", "4.8"}});
  database.ranges().AddRow("Hb", {"M", "", "", "13.7", "16.8", "", ""});
  database.ranges().AddRow("Hb", {"F", "", "", "11.6", "14.8", "", ""});
  database.ranges().AddRow("K", {"", "", "", "", "", "2.5", "6"});
  return database;
}

std::string Notice(std::string_view results, std::string_view judgement) {
  return Sjis("危険値があります。\r\n" + std::string(results) +
              "\r\n判定: " + std::string(judgement));
}

// A result file made again from the bytes it read, though the file on disk
// holds the next patient's results by then.
TEST(ConversionInputTest, AFileIsMadeAgainFromTheBytesItRead) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "lab.csv", "Hb,13.0\r\nK,6.8\r\n");
  const ItemDatabase database = Sample();
  LineDocument document;
  FakeDialogs dialogs;
  ResultFileBytes read;
  ASSERT_TRUE(ImportResultFile(dir / "lab.csv", TextEncoding::kShiftJis, database, document,
                               dialogs, ConvertOptions{true, '.', {}}, Progress::None(), &read));
  EXPECT_EQ(read.bytes, "Hb,13.0\r\nK,6.8\r\n");
  testing::WriteBytes(dir / "lab.csv", "Hb,9\r\n");  // the next patient's export
  const ConversionInput input(read);
  dialogs.shown.clear();
  ASSERT_TRUE(input.MakeAgain(database, document, dialogs, ConvertOptions{true, '.', kMan70}));
  EXPECT_EQ(document.lines(), (Lines{Sjis("Hb 13 g/dL ↓, "), Sjis("K 6.8 mmol/L ↑↑, ")}));
  EXPECT_EQ(dialogs.shown,
            std::vector{Critical(Notice("K 6.8 mmol/L（危険上限 6）", "男性 70歳"))});

  // A UTF-8 file, or one with a byte-order mark, is made again as UTF-8.
  testing::WriteBytes(dir / "bom.csv", "\xEF\xBB\xBFHb,13.0\r\n");
  ASSERT_TRUE(ImportResultFile(dir / "bom.csv", TextEncoding::kShiftJis, database, document,
                               dialogs, ConvertOptions{true, '.', {}}, Progress::None(), &read));
  EXPECT_EQ(read.encoding, TextEncoding::kUtf8);
  ASSERT_TRUE(ConversionInput(read).MakeAgain(database, document, dialogs,
                                              ConvertOptions{true, '.', kWoman45}));
  EXPECT_EQ(document.lines(), Lines{"Hb 13 g/dL, "});
}

// A text converted in place is made again from the lines it read; lines that
// were pieces of one paragraph are joined again.
TEST(ConversionInputTest, ATextIsMadeAgainFromTheLinesItRead) {
  const ItemDatabase database = Sample();
  FakeDialogs dialogs;
  const Lines pasted = {" Hb 13.0 ", " K 6.8 ", " Hb 15"};
  struct Case {
    std::vector<int> paragraphs;
    Lines woman;  // the report for a woman of 45, High-Low on (UTF-8)
  };
  const Case cases[] = {
      {{}, {"Hb 13 g/dL, ", "K 6.8 mmol/L ↑↑, ", "Hb 15 g/dL ↑, "}},
      {{0, 0, 1}, {"Hb 13 g/dL, K 6.8 mmol/L ↑↑, ", "Hb 15 g/dL ↑, "}},
  };
  for (const Case& c : cases) {
    LineDocument document({"what the first conversion left"});
    const ConversionInput input(pasted, c.paragraphs);
    ASSERT_TRUE(input.MakeAgain(database, document, dialogs, ConvertOptions{true, '.', kWoman45}));
    Lines expected;
    for (const std::string& line : c.woman) expected.push_back(Sjis(line));
    EXPECT_EQ(document.lines(), expected);
  }
}

TEST(CommandNotesTest, NamesEachItemOnceInOneMessagePerLead) {
  CommandNotes notes;
  EXPECT_TRUE(notes.empty());
  FakeDialogs dialogs;
  notes.Show(dialogs);
  EXPECT_TRUE(dialogs.shown.empty());
  notes.Add(texts::kNoBandForAgeNote, "ALP");
  notes.Add("other: ", "x");
  notes.Add(texts::kNoBandForAgeNote, Sjis("クレアチニン"));
  notes.Add(texts::kNoBandForAgeNote, "ALP");
  notes.Show(dialogs);
  EXPECT_EQ(dialogs.shown,
            (std::vector{Info(Sjis("次の項目には患者の年齢に合う基準値がないため、"
                                   "年齢を問わない基準値で判定しました: ALP, クレアチニン")),
                         Info("other: x")}));
}

}  // namespace
}  // namespace qv
