// The three routes with reference intervals by sex and age and critical
// limits: each chooses every item's limits for the patient, and after its
// last line shows one critical notice listing the results beyond a critical
// limit with the limit crossed and whom they were judged for, then one note
// naming the items whose rows had no age band for the patient's age.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/manual_input.h"
#include "convert/utf8_import.h"
#include "support/fake_dialogs.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::Critical;
using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::Shown;
using Lines = std::vector<std::string>;
using Messages = std::vector<Shown>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
Lines Sjis(const std::vector<std::string>& utf8) {
  Lines lines;
  for (const std::string& line : utf8) lines.push_back(Sjis(line));
  return lines;
}

// Dialogs that also note how many lines the document held at each message,
// so that a test sees the notice come after the route's last line.
class WatchingDialogs : public FakeDialogs {
 public:
  explicit WatchingDialogs(const LineDocument& document) : document_(document) {}
  void Information(std::string_view message) override {
    FakeDialogs::Information(message);
    lines_at.push_back(document_.LineCount());
  }
  void CriticalNotice(std::string_view message) override {
    FakeDialogs::CriticalNotice(message);
    lines_at.push_back(document_.LineCount());
  }
  std::vector<std::size_t> lines_at;

 private:
  const LineDocument& document_;
};

// The critical notice: its results, each with its limit, then whom they were
// judged for, all written out (UTF-8).
Shown Notice(const std::vector<std::string>& results, std::string_view judgement) {
  std::string notice = "危険値があります。";
  for (const std::string& result : results) notice += "\r\n" + result;
  return Critical(Sjis(notice + "\r\n" + std::string(judgement)));
}
constexpr std::string_view kNobody = "判定: 指定なし（性別・年齢別の基準値は使っていません）";

// Hb with its wide range and rows by sex; K with critical limits for anyone;
// WBC with a multiplier.
ItemDatabase Sample() {
  ItemDatabase database;
  database.Append({{"Hb", "Hb", "1", "g/dL", "11.6", "16.8"},
                   {"K", "K", "1", "mmol/L", "3.6", "4.8"},
                   {"WBC", "WBC", "0.001", "x10^3/uL", "3300", "8600"}});
  RangeTable& ranges = database.ranges();
  ranges.AddRow("Hb", {"M", "", "", "13.7", "16.8", "6", ""});
  ranges.AddRow("Hb", {"F", "", "", "11.6", "14.8", "6", ""});
  ranges.AddRow("K", {"", "", "", "", "", "2.5", "6"});
  ranges.AddRow("WBC", {"", "", "", "", "", "2000", ""});
  return database;
}

const Patient kMan{Sex::Male, std::nullopt};
const Patient kWoman{Sex::Female, 45};

TEST(RangesRoutesTest, CsvImportChoosesLimitsAndNotesCriticalResults) {
  const std::string csv = "Hb,13.0\r\nK,6.8\r\nGLU,600\r\nWBC,1500\r\nK,6.8\r\nK,6\r\n";
  struct Case {
    const char* what;
    Patient patient;
    bool high_low;
    Lines lines;
    std::string_view judgement;
  };
  const Case cases[] = {
      {"a man",
       kMan,
       true,
       {"Hb 13 g/dL ↓, ", "K 6.8 mmol/L ↑↑, ", "GLUはデータベースにありません。",
        "WBC 1.5 x10^3/uL ↓↓, ", "K 6.8 mmol/L ↑↑, ", "K 6 mmol/L ↑, "},
       "判定: 男性"},
      {"a woman",
       kWoman,
       true,
       {"Hb 13 g/dL, ", "K 6.8 mmol/L ↑↑, ", "GLUはデータベースにありません。",
        "WBC 1.5 x10^3/uL ↓↓, ", "K 6.8 mmol/L ↑↑, ", "K 6 mmol/L ↑, "},
       "判定: 女性 45歳"},
      // The critical marks whether High-Low is on or not, and no other.
      {"nobody, High-Low off",
       {},
       false,
       {"Hb 13 g/dL, ", "K 6.8 mmol/L ↑↑, ", "GLUはデータベースにありません。",
        "WBC 1.5 x10^3/uL ↓↓, ", "K 6.8 mmol/L ↑↑, ", "K 6 mmol/L, "},
       kNobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ItemDatabase database = Sample();
    LineDocument document;
    WatchingDialogs dialogs(document);
    ImportCsvLines(csv, database, document, dialogs, ConvertOptions{c.high_low, '.', c.patient});
    EXPECT_EQ(document.lines(), Sjis(c.lines));
    // Each result beyond a critical limit, in document order, twice when it
    // comes twice, with the limit in the printed unit (WBC's 2000 /uL as 2).
    EXPECT_EQ(dialogs.shown,
              Messages{Notice({"K 6.8 mmol/L（危険上限 6）", "WBC 1.5 x10^3/uL（危険下限 2）",
                               "K 6.8 mmol/L（危険上限 6）"},
                              c.judgement)});
    EXPECT_EQ(dialogs.lines_at, std::vector<std::size_t>{6});
  }
}

TEST(RangesRoutesTest, NoCriticalResultNoNotice) {
  const ItemDatabase database = Sample();
  LineDocument document;
  FakeDialogs dialogs;
  ImportCsvLines("K,6\r\nK,2.5\r\nK,x\r\n", database, document, dialogs,
                 ConvertOptions{true, '.', {}});
  EXPECT_TRUE(dialogs.shown.empty());
}

// Of several items with one Name the last gives the line; only its result counts.
TEST(RangesRoutesTest, OnlyTheLineThatStaysCounts) {
  ItemDatabase database = Sample();
  database.Append({"K", "K2", "10", "mmol/L", "", ""});
  database.ranges().SetRows("K", {{"M", "", "", "", "", "", "7"}});
  LineDocument document;
  FakeDialogs dialogs;
  ImportCsvLines("K,6.8\r\nK,7.5\r\n", database, document, dialogs,
                 ConvertOptions{true, '.', kMan});
  EXPECT_EQ(document.lines(), Sjis(Lines{"K2 68 mmol/L, ", "K2 75 mmol/L ↑↑, "}));
  const std::string duplicate = "K" + std::string(texts::kDuplicateInDataBase);
  EXPECT_EQ(dialogs.shown, (Messages{Info(duplicate), Info(duplicate),
                                     Notice({"K2 75 mmol/L（危険上限 70）"}, "判定: 男性")}));
}

TEST(RangesRoutesTest, AnImportInPiecesGivesOneNoticeAtTheEnd) {
  const ItemDatabase database = Sample();
  LineDocument document;
  WatchingDialogs dialogs(document);
  CsvImporter importer(database, document, dialogs, ConvertOptions{false, '.', {}});
  importer.Import("K,7\r\n");
  importer.Import("K,1\r\n");
  EXPECT_TRUE(dialogs.shown.empty());
  importer.Finish();
  EXPECT_EQ(dialogs.shown,
            Messages{Notice({"K 7 mmol/L（危険上限 6）", "K 1 mmol/L（危険下限 2.5）"}, kNobody)});
}

// A UTF-8 result file goes through the same import, and gives the same one
// notice after its last line.
TEST(RangesRoutesTest, AUtf8ResultFileGivesOneNoticeAtTheEnd) {
  const ItemDatabase database = Sample();
  LineDocument document({"old"});
  WatchingDialogs dialogs(document);
  EXPECT_TRUE(ImportUtf8ResultFile("in.csv", "\xEF\xBB\xBFK,7\r\nHb,13.0\r\nK,1\r\n", database,
                                   document, dialogs, ConvertOptions{true, '.', kMan}));
  EXPECT_EQ(document.lines(), Sjis(Lines{"K 7 mmol/L ↑↑, ", "Hb 13 g/dL ↓, ", "K 1 mmol/L ↓↓, "}));
  EXPECT_EQ(
      dialogs.shown,
      Messages{Notice({"K 7 mmol/L（危険上限 6）", "K 1 mmol/L（危険下限 2.5）"}, "判定: 男性")});
  EXPECT_EQ(dialogs.lines_at, std::vector<std::size_t>{3});
}

TEST(RangesRoutesTest, ConversionInPlaceChoosesLimitsAndNotesCriticalResults) {
  const ItemDatabase database = Sample();
  LineDocument document(
      {" Hb 13.0 g/dL", " K 6.8 mmol/L", " WBC 2500 /uL", "nothing", " K 7.1 ", " Hb 5.5 "});
  WatchingDialogs dialogs(document);
  ConvertDocument(database, document, dialogs, ConvertOptions{true, '.', kWoman});
  EXPECT_EQ(
      document.lines(),
      Sjis(Lines{"Hb 13 g/dL, ", "K 6.8 mmol/L ↑↑, ", "WBC 2.5 x10^3/uL ↓, ",
                 "nothingはデータベースにありません。", "K 7.1 mmol/L ↑↑, ", "Hb 5.5 g/dL ↓↓, "}));
  EXPECT_EQ(dialogs.shown,
            Messages{Notice({"K 6.8 mmol/L（危険上限 6）", "K 7.1 mmol/L（危険上限 6）",
                             "Hb 5.5 g/dL（危険下限 6）"},
                            "判定: 女性 45歳")});
  EXPECT_EQ(dialogs.lines_at, std::vector<std::size_t>{6});
}

// Two names on a line: the later item's line stays, and only its result counts.
TEST(RangesRoutesTest, ConversionCountsTheMatchThatGivesTheLine) {
  const ItemDatabase database = Sample();
  LineDocument document({" Hb 5 K 5 "});  // a woman's Hb of 5 is critical, K 5 is not
  FakeDialogs dialogs;
  ConvertDocument(database, document, dialogs, ConvertOptions{false, '.', kWoman});
  EXPECT_EQ(document.lines(), Lines{"K 5 mmol/L, "});  // Hb's critical mark went with its line
  EXPECT_EQ(dialogs.shown,
            Messages{Info("K" + std::string(texts::kDuplicateInDataBase))});  // no notice
}

TEST(RangesRoutesTest, ManualEntryTakesTheRowsAlongAndNotesCriticalResults) {
  const ItemDatabase database = Sample();
  std::vector<ManualInputRow> rows = MakeManualInputRows(database);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Ranges.size(), 2u);
  EXPECT_EQ(rows[1].Ranges, std::vector<RangeRow>({{"", "", "", "", "", "2.5", "6"}}));
  rows[0].Value = "13.0";
  rows[1].Value = "2.0";
  rows[0].Caption = "edited";  // the caption plays no part

  for (const Patient& patient : {kMan, kWoman}) {
    LineDocument document;
    WatchingDialogs dialogs(document);
    const ConvertOptions options{true, '.', patient};
    ConfirmManualInput(rows, document, dialogs, options);
    EXPECT_EQ(document.lines(),
              Sjis(Lines{patient.sex == Sex::Male ? "Hb 13 g/dL ↓, " : "Hb 13 g/dL, ",
                         "K 2 mmol/L ↓↓, "}));
    EXPECT_EQ(dialogs.shown, Messages{Notice({"K 2 mmol/L（危険下限 2.5）"},
                                             patient == kMan ? "判定: 男性" : "判定: 女性 45歳")});
    EXPECT_EQ(dialogs.lines_at, std::vector<std::size_t>{2});

    // The form without Dialogs makes the same lines and shows nothing.
    LineDocument quiet;
    ConfirmManualInput(rows, quiet, options);
    EXPECT_EQ(quiet.lines(), document.lines());
  }
}

// A child judged where the rows start at 18: each route judges with the rows
// that apply and, after the critical notice, names such items once each.
TEST(RangesRoutesTest, EveryRouteNamesTheItemsWithoutABandForTheAge) {
  ItemDatabase database;
  database.Append({{"ALP", "ALP", "1", "U/L", "38", "113"},
                   {Sjis("クレアチニン"), "Cr", "1", "mg/dL", "0.46", "1.07"},
                   {"K", "K", "1", "mmol/L", "3.6", "4.8"}});
  RangeTable& ranges = database.ranges();
  ranges.AddRow("ALP", {"", "20", "", "38", "113", "", ""});
  ranges.AddRow(Sjis("クレアチニン"), {"M", "20", "", "0.65", "1.07", "", "8"});
  ranges.AddRow(Sjis("クレアチニン"), {"F", "20", "", "0.46", "0.79", "", "8"});
  ranges.AddRow("K", {"", "", "", "", "", "2.5", "6"});
  const std::string note = Sjis(
      "次の項目には患者の年齢に合う基準値がないため、年齢を問わない基準値で判定しました: "
      "ALP, クレアチニン");
  const Shown notice = Notice({"K 7 mmol/L（危険上限 6）"}, "判定: 男性 10歳");
  const ConvertOptions boy{true, '.', {Sex::Male, 10}};
  const Lines lines = Sjis(Lines{"ALP 300 U/L ↑, ", "Cr 0.5 mg/dL, ", "K 7 mmol/L ↑↑, "});

  LineDocument csv;
  WatchingDialogs csv_dialogs(csv);
  ImportCsvLines(Sjis("ALP,300\r\nクレアチニン,0.5\r\nK,7\r\nALP,200\r\n"), database, csv,
                 csv_dialogs, boy);
  EXPECT_EQ(Lines(csv.lines().begin(), csv.lines().begin() + 3), lines);
  EXPECT_EQ(csv_dialogs.shown, (Messages{notice, Info(note)}));
  EXPECT_EQ(csv_dialogs.lines_at, (std::vector<std::size_t>{4, 4}));

  LineDocument text({" ALP 300 ", Sjis(" クレアチニン 0.5 "), " K 7 "});
  FakeDialogs text_dialogs;
  ConvertDocument(database, text, text_dialogs, boy);
  EXPECT_EQ(text.lines(), lines);
  EXPECT_EQ(text_dialogs.shown, (Messages{notice, Info(note)}));

  std::vector<ManualInputRow> rows = MakeManualInputRows(database);
  rows[0].Value = "300";
  rows[1].Value = "0.5";
  rows[2].Value = "7";
  LineDocument typed;
  FakeDialogs typed_dialogs;
  ConfirmManualInput(rows, typed, typed_dialogs, boy);
  EXPECT_EQ(typed.lines(), lines);
  EXPECT_EQ(typed_dialogs.shown, (Messages{notice, Info(note)}));

  // An adult, or a child without an age given: no note.
  for (const Patient& patient : {Patient{Sex::Male, 30}, Patient{Sex::Male, std::nullopt}}) {
    LineDocument document;
    FakeDialogs dialogs;
    ImportCsvLines("ALP,300\r\n", database, document, dialogs, ConvertOptions{true, '.', patient});
    EXPECT_TRUE(dialogs.shown.empty());
  }
}

// Without rows every route gives the lines it always gave.
TEST(RangesRoutesTest, WithoutRowsNothingChanges) {
  ItemDatabase database;
  database.Append({{"Hb", "Hb", "1", "g/dL", "11.6", "16.8"}});
  for (const Patient& patient : {Patient{}, kMan, kWoman}) {
    LineDocument document;
    FakeDialogs dialogs;
    ImportCsvLines("Hb,11\r\nHb,17\r\n", database, document, dialogs,
                   ConvertOptions{true, '.', patient});
    EXPECT_EQ(document.lines(), Sjis(Lines{"Hb 11 g/dL ↓, ", "Hb 17 g/dL ↑, "}));
    EXPECT_TRUE(dialogs.shown.empty());
  }
}

}  // namespace
}  // namespace qv
