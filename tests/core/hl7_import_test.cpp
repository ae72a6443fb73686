// HL7 result messages as reports: each OBX the line a CSV row with the same
// name and value gives, the statuses and the laboratory's flags heard, the
// patient taken from PID, a file of several patients chosen from, a
// conversion made again for another patient, and a date of SS-MIX2 storage
// as one report.
#include "convert/hl7_import.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/conversion_input.h"
#include "convert/csv_import.h"
#include "database/database_file.h"
#include "hl7/storage.h"
#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::TempDir;
using qv::testing::WriteBytes;
using Lines = std::vector<std::string>;
using Messages = std::vector<qv::testing::Shown>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
Lines SjisLines(std::initializer_list<std::string_view> utf8) {
  Lines lines;
  for (const std::string_view line : utf8) lines.push_back(Sjis(line));
  return lines;
}
std::string Fixture(const std::string& name) {
  return qv::testing::ReadBytes(std::string(QV_TEST_DATA_DIR) + "/" + name);
}

// TP by its JLAC10 code; ALB and CRP by the laboratory's alternate codes
// and by their texts; 尿蛋白 by its text; K with critical limits; TG without
// limits; Hb with rows for men, women and children; WBC and AST of the
// ORU^R01 fixture by their codes.
const std::vector<Item> kItems = {
    {"3A015000002327101", "TP", "1", "g/dL", "6.6", "8.1"},
    {"ALB", "ALB", "1", "g/dL", "4.1", "5.1"},
    {Utf8ToSjis("アルブミン"), "ALB", "1", "g/dL", "4.1", "5.1"},
    {"CRP", "CRP", "1", "mg/dL", "", "0.14"},
    {Utf8ToSjis("ＣＲＰ"), "CRP", "1", "mg/dL", "", "0.14"},
    {Utf8ToSjis("尿蛋白"), Utf8ToSjis("尿蛋白"), "1", "", "", ""},
    {"K", "K", "1", "mmol/L", "3.6", "4.8"},
    {"TG", "TG", "1", "mg/dL", "", ""},
    {"Hb", "Hb", "1", "g/dL", "11.6", "16.8"},
    {"2A990000001930101", "WBC", "1", Utf8ToSjis("/μL"), "3300", "8000"},
    {"3B035000002327201", "AST", "1", "U/L", "13", "30"},
};

// The items and their ranges as the program holds them for the user's
// decimal separator.
ItemDatabase TestDatabase(const TempDir& dir, char separator = '.') {
  std::string file(texts::kDataBaseHeader);
  for (const Item& item : kItems) {
    file += "\r\n" + item.Name + "," + item.NewName + "," + item.Order + "," + item.Unit + "," +
            item.Low + "," + item.High;
  }
  WriteBytes(dir / "test.edb", file + "\r\n");
  WriteBytes(dir / "test.edr", std::string(texts::kRangesHeader) +
                                   "\r\nHb,M,,,13.7,16.8,,\r\nHb,F,,,11.6,14.8,,\r\n"
                                   "Hb,,0,15,10.5,15.5,,\r\nK,,,,,,2.5,6\r\n");
  ItemDatabase database;
  FakeDialogs dialogs;
  EXPECT_TRUE(
      LoadDataBaseWithRanges(dir / "test.edb", database, dialogs, separator, RangesJoin::kReplace));
  EXPECT_TRUE(dialogs.shown.empty());
  // The database file cannot write a decimal comma: the items as the
  // editor would hold them.
  for (std::size_t i = 0; i < kItems.size(); ++i) {
    Item item = kItems[i];
    for (std::string* number : {&item.Low, &item.High}) {
      std::replace(number->begin(), number->end(), '.', separator);
    }
    database.Replace(i, item);
  }
  return database;
}

// One OUL^R22 in Shift-JIS as it comes (MSH-18 empty), its OBX segments
// given from OBX-2 on. The patient: a woman born 1979-06-01, collected
// 2024-01-15 10:30 (44.62 years).
constexpr std::string_view kPid = "PID|||0001234567^^^^PI||試験^花子||19790601|F";
std::string Message(std::initializer_list<std::string_view> obx, std::string_view pid = kPid,
                    std::string_view collected = "20240115103000") {
  std::string text = "MSH|^~\\&|LAB|QVLAB|HIS|QVHOSP|20240115120000||OUL^R22^OUL_R22|M1|P|2.5\r";
  text += pid;
  text += "\rPV1||O\rSPM|1|||SER|||||||||||||";
  text += collected;
  text += "\rOBR|1|O1\r";
  int n = 0;
  for (const std::string_view segment : obx) {
    text += "OBX|" + std::to_string(++n) + "|";
    text += segment;
    text += '\r';
  }
  return Sjis(text);
}

// OBX-2 to OBX-11 of one result.
std::string Obx(std::string_view type, std::string_view item, std::string_view value,
                std::string_view flags = "", std::string_view status = "F") {
  return std::string(type) + "|" + std::string(item) + "||" + std::string(value) + "|u^u|r|" +
         std::string(flags) + "|||" + std::string(status);
}

struct Converted {
  Lines lines;
  Messages messages;
  JudgedPatient judged;
};

Converted ConvertMessages(std::string_view bytes, const ItemDatabase& database,
                          const ConvertOptions& options, std::size_t group = 0) {
  const MessageReports reports(bytes, database);
  EXPECT_LT(group, reports.groups().size());
  LineDocument document;
  FakeDialogs dialogs;
  Converted converted;
  converted.judged = reports.Convert(group, document, dialogs, options);
  converted.lines = document.Lines();
  converted.messages = dialogs.messages();
  return converted;
}

Converted ConvertCsv(std::string_view csv, const ItemDatabase& database,
                     const ConvertOptions& options) {
  LineDocument document;
  FakeDialogs dialogs;
  ImportCsvLines(csv, database, document, dialogs, options);
  return {document.Lines(), dialogs.messages(), {options.patient, std::nullopt}};
}

// The critical notice names the message's patient where the CSV route names
// the options': the messages compared up to that.
void ExpectSameMessages(const Messages& route, const Messages& csv_route) {
  ASSERT_EQ(route.size(), csv_route.size());
  for (std::size_t i = 0; i < route.size(); ++i) {
    const std::string a = SjisToUtf8(route[i].text);
    const std::string b = SjisToUtf8(csv_route[i].text);
    EXPECT_EQ(a.substr(0, a.find("判定: ")), b.substr(0, b.find("判定: ")));
    EXPECT_EQ(route[i].kind, csv_route[i].kind);
  }
}

class Hl7ImportTest : public ::testing::Test {
 protected:
  TempDir dir;
  ItemDatabase database = TestDatabase(dir);
};

// Each value type, each way of finding the item, under every option: the
// lines and messages of a CSV of the same names and values.
TEST_F(Hl7ImportTest, EachResultIsTheLineACsvRowOfTheSameNameAndValueGives) {
  struct Row {
    std::string obx;
    std::string name;        // the CSV row's name
    std::string point;       // its value with "." as the decimal separator
    std::string comma = "";  // and with ",", where it differs
  };
  const std::vector<Row> rows = {
      {Obx("NM", "3A015000002327101^総蛋白^JC10^0001^TP^99Z01", "7.2"), "3A015000002327101", "7.2",
       "7,2"},
      {Obx("NM", "3A015000002327101^総蛋白^JC10", "6.2"), "3A015000002327101", "6.2", "6,2"},
      {Obx("NM", "3B035^アルブミン^JC10^ALB^ALB^99Z01", "3.9"), "ALB", "3.9", "3,9"},
      {Obx("NM", "5C070^ＣＲＰ^JC10^CRP", "0.5"), "CRP", "0.5", "0,5"},
      {Obx("SN", "5C070^ＣＲＰ^JC10^CRP", "<^0.1"), "CRP", "<0.1", "<0,1"},
      {Obx("SN", "5C070^ＣＲＰ^JC10^CRP", "^0.8"), "CRP", "0.8", "0,8"},
      {Obx("SN", "K^K^L", ">^500"), "K", ">500"},
      {Obx("SN", "K^K^L", "<=^2"), "K", "<=2"},
      {Obx("SN", "TG^TG^L", "^1^:^2"), "TG", "1:2"},
      {Obx("SN", "TG^TG^L", "^10^-^20"), "TG", "10-20"},
      {Obx("SN", "TG^TG^L", "^2^+"), "TG", "2+"},
      {Obx("NM", "K^K^L", "6.8"), "K", "6.8", "6,8"},
      {Obx("NM", "K^K^L", "-1"), "K", "-1"},
      {Obx("ST", "K^K^L", "> 100"), "K", "> 100"},
      {Obx("ST", "K^K^L", "溶血"), "K", "溶血"},
      {Obx("TX", "TG^TG^L", "1+~溶血"), "TG", "1+ 溶血"},
      {Obx("CWE", "1A020^尿蛋白^JC10", "PM^±^99Z01"), "尿蛋白", "±"},
      {Obx("CE", "1A020^尿蛋白^JC10", "2P^(2+)^99Z01"), "尿蛋白", "(2+)"},
      {Obx("NM", "Hb^Hb^L", "12.1"), "Hb", "12.1", "12,1"},
      {Obx("NM", "Hb^Hb^L", ""), "Hb", ""},
      {Obx("NM", "9Z999^謎の項目^99Z", "12"), "9Z999", "12"},
      {Obx("NM", "^謎の項目^99Z", "12"), "謎の項目", "12"},
  };
  std::vector<std::string> obx;
  for (const Row& row : rows) obx.push_back(row.obx);
  // The message of every row, in order.
  std::string message = Sjis("MSH|^~\\&|LAB|QVLAB|HIS|QVHOSP|20240115120000||ORU^R01|M1|P|2.5\r") +
                        Sjis(std::string(kPid)) + Sjis("\rOBR|1|O1||||20240115103000\r");
  for (std::size_t i = 0; i < obx.size(); ++i) {
    message += Sjis("OBX|" + std::to_string(i + 1) + "|" + obx[i] + "\r");
  }
  for (const bool high_low : {false, true}) {
    for (const bool qualified : {false, true}) {
      for (const char separator : {'.', ','}) {
        SCOPED_TRACE(std::string(high_low ? "High-Low on" : "High-Low off") +
                     (qualified ? ", qualified values judged" : "") + ", separator " + separator);
        // The database's numbers read with the user's separator, as the program reads them.
        const ItemDatabase items = TestDatabase(dir, separator);
        ConvertOptions options{high_low, separator, {}, qualified};
        const Converted route = ConvertMessages(message, items, options);
        std::string csv;
        for (const Row& row : rows) {
          csv += Sjis(row.name) + "," +
                 Sjis(separator == ',' && !row.comma.empty() ? row.comma : row.point) + "\r\n";
        }
        options.patient = route.judged.patient;
        const Converted csv_route = ConvertCsv(csv, items, options);
        EXPECT_EQ(route.lines, csv_route.lines);
        ExpectSameMessages(route.messages, csv_route.messages);
      }
    }
  }
  // A few of those lines as they stand, so that both routes cannot be wrong alike.
  const Converted route = ConvertMessages(message, TestDatabase(dir, ','), {true, ',', {}, true});
  ASSERT_EQ(route.lines.size(), rows.size());
  EXPECT_EQ(SjisToUtf8(route.lines[1]), "TP 6,2 g/dL ↓, ");
  EXPECT_EQ(SjisToUtf8(route.lines[4]), "CRP <0,1 mg/dL, ");
  EXPECT_EQ(SjisToUtf8(route.lines[6]), "K >500 mmol/L ↑↑, ");
  EXPECT_EQ(SjisToUtf8(route.lines[11]), "K 6,8 mmol/L ↑↑, ");
  EXPECT_EQ(SjisToUtf8(route.lines[18]), "Hb 12,1 g/dL, ");
  EXPECT_EQ(SjisToUtf8(route.lines[20]), "9Z999はデータベースにありません。");
  const Converted unqualified = ConvertMessages(message, database, {true, '.'});
  EXPECT_EQ(SjisToUtf8(unqualified.lines[4]), "CRP <0.1 mg/dL, ");
  EXPECT_EQ(SjisToUtf8(unqualified.lines[6]), "K >500 mmol/L, ");  // not judged
  EXPECT_EQ(SjisToUtf8(unqualified.lines[8]), "TG 1:2 mg/dL, ");
}

// The values as the report prints them, for either separator.
TEST_F(Hl7ImportTest, TheValuesAreWrittenAsHl7WritesThemWithTheUsersSeparator) {
  struct Case {
    std::string obx;
    std::string point;
    std::string comma;
  };
  const Case cases[] = {
      {Obx("NM", "X", "6.8"), "6.8", "6,8"},
      {Obx("NM", "X", "+.5"), "+.5", "+,5"},
      {Obx("NM", "X", "6.8.1"), "6.8.1", "6.8.1"},  // not a number: as written
      {Obx("NM", "X", "1,5"), "1,5", "1,5"},
      {Obx("SN", "X", "<^0.1"), "<0.1", "<0,1"},
      {Obx("SN", "X", ">=^1.5"), ">=1.5", ">=1,5"},
      {Obx("SN", "X", "^1.5^:^2"), "1.5:2", "1.5:2"},  // a ratio is never judged: as written
      {Obx("SN", "X", "^1^.^2"), "1.2", "1.2"},        // "." the separator of two numbers
      {Obx("ST", "X", "1.5"), "1.5", "1.5"},           // text as written
      {Obx("CWE", "X", "^^^^^^^^原文"), "原文", "原文"},
      {Obx("CWE", "X", "NEG"), "NEG", "NEG"},
      {Obx("FT", "X", "a\\.br\\b"), "a b", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.obx);
    const std::vector<hl7::ResultGroup> groups = hl7::ReadResultGroups(Message({c.obx}));
    ASSERT_EQ(groups.size(), 1u);
    const hl7::Result& result = groups[0].results.at(0);
    EXPECT_EQ(SjisToUtf8(MessageValue(result, '.')), c.point);
    EXPECT_EQ(SjisToUtf8(MessageValue(result, ',')), c.comma);
  }
}

TEST_F(Hl7ImportTest, StatusesLeaveOutOrNameTheirResultsInOneMessage) {
  const std::string message = Message({
      Obx("NM", "TG^TG^L", "100", "", "F"),
      Obx("NM", "TG^TG^L", "101", "", "C"),
      Obx("NM", "TG^TG^L", "102", "", "U"),
      Obx("NM", "Hb^Hb^L", "13", "", "P"),
      Obx("NM", "K^K^L", "4", "", "R"),
      Obx("NM", "ALB^ALB^L", "4.5", "", "S"),
      Obx("NM", "CRP^CRP^L", "0.1", "", ""),
      Obx("NM", "9Z1^謎^L", "1", "", "X"),
      Obx("NM", "TP^TP^L", "", "", "I"),
      Obx("NM", "3A015000002327101", "", "", "O"),
      Obx("NM", "K^K^L", "", "", "N"),
      Obx("NM", "Hb^Hb^L", "20", "", "W"),
      Obx("NM", "CRP^CRP^L", "9", "", "D"),
      Obx("NM", "9Z2^謎^L", "1", "", "X"),
      Obx("NM", "ALB^ALB^L", "4.6", "", "Q"),
  });
  const Converted converted = ConvertMessages(message, database, {false, '.'});
  EXPECT_EQ(converted.lines,
            SjisLines({"TG 100 mg/dL, ", "TG 101 mg/dL, ", "TG 102 mg/dL, ", "Hb 13 g/dL, ",
                       "K 4 mmol/L, ", "ALB 4.5 g/dL, ", "CRP 0.1 mg/dL, ", "ALB 4.6 g/dL, "}));
  EXPECT_EQ(converted.messages,
            (Messages{Info(Sjis("誤りまたは削除とされた結果は報告に入れていません: Hb, CRP\r\n"
                                "取り消された結果は報告に入れていません: 9Z1, 9Z2\r\n"
                                "結果の出ていない検査は報告に入れていません: TP, K\r\n"
                                "仮報告（未確定）の結果が含まれています: Hb, K, ALB, CRP"))}));
}

// OBX-8 as a laboratory file's flag column, High-Low on.
TEST_F(Hl7ImportTest, TheLaboratorysFlagIsHeardAsAFlagColumnIs) {
  const std::string critical = "危険値があります。\r\n";
  const std::string judged = "\r\n判定: 0001234567 試験　花子 女性 44.62歳（2024-01-15 採取）";
  struct Case {
    const char* what;
    std::vector<std::string> obx;
    Lines lines;
    Messages messages;
  };
  const Case cases[] = {
      {"H and L mark where no limit of ours applies",
       {Obx("NM", "TG^TG^L", "500", "H"), Obx("NM", "TG^TG^L", "10", "L"),
        Obx("NM", "CRP^CRP^L", "0.01", "L")},
       SjisLines({"TG 500 mg/dL ↑, ", "TG 10 mg/dL ↓, ", "CRP 0.01 mg/dL ↓, "}),
       {}},
      {"where ours apply they decide; N agrees with no mark; A named where ours give none",
       {Obx("NM", "CRP^CRP^L", "0.5", "N"), Obx("NM", "CRP^CRP^L", "0.05", "N"),
        Obx("NM", "CRP^CRP^L", "0.05", "H"), Obx("NM", "TG^TG^L", "5", "A"),
        Obx("NM", "TG^TG^L", "6", "AA"), Obx("NM", "CRP^CRP^L", "0.5", "A")},
       SjisLines({"CRP 0.5 mg/dL ↑, ", "CRP 0.05 mg/dL, ", "CRP 0.05 mg/dL, ", "TG 5 mg/dL, ",
                  "TG 6 mg/dL, ", "CRP 0.5 mg/dL ↑, "}),
       {Info(Sjis("検査センターの判定と異なる項目があります: CRP (N), CRP (H), TG (A), TG (AA)"))}},
      {"off-scale flags and others give nothing; of several flags the first that judges",
       {Obx("NM", "TG^TG^L", "5", "<"), Obx("NM", "TG^TG^L", "900", ">"),
        Obx("NM", "TG^TG^L", "7", "U"), Obx("NM", "TG^TG^L", "900", ">~H")},
       SjisLines({"TG 5 mg/dL, ", "TG 900 mg/dL, ", "TG 7 mg/dL, ", "TG 900 mg/dL ↑, "}),
       {}},
      {"a critical flag always marks and is in the notice, known item or not",
       {Obx("NM", "TG^TG^L", "900", "HH"), Obx("NM", "K^K^L", "6.8", "HH"),
        Obx("NM", "K^K^L", "4", "LL"), Obx("NM", "9Z9^謎^L", "80", "HH")},
       SjisLines({"TG 900 mg/dL ↑↑, ", "K 6.8 mmol/L ↑↑, ", "K 4 mmol/L ↓↓, ",
                  "9Z9はデータベースにありません。"}),
       {qv::testing::Critical(Sjis(critical +
                                   "TG 900 mg/dL（検査センターの判定 HH）\r\n"
                                   "K 6.8 mmol/L（危険上限 6）（検査センターの判定 HH）\r\n"
                                   "K 4 mmol/L（検査センターの判定 LL）\r\n"
                                   "9Z9 80 u（検査センターの判定 HH）" +
                                   judged)),
        Info(Sjis("検査センターの判定と異なる項目があります: K (LL)"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message =
        Sjis("MSH|^~\\&|LAB|QVLAB|HIS|QVHOSP|20240115120000||OUL^R22|M1|P|2.5\r") +
        Sjis(std::string(kPid)) + Sjis("\rSPM|1|||SER|||||||||||||20240115103000\r");
    for (std::size_t i = 0; i < c.obx.size(); ++i) {
      message += Sjis("OBX|" + std::to_string(i + 1) + "|" + c.obx[i] + "\r");
    }
    const Converted converted = ConvertMessages(message, database, {true, '.'});
    EXPECT_EQ(converted.lines, c.lines);
    EXPECT_EQ(converted.messages, c.messages);
  }
  // With High-Low off only the critical flags mark.
  const Converted off = ConvertMessages(
      Message({Obx("NM", "TG^TG^L", "500", "H"), Obx("NM", "TG^TG^L", "900", "HH")}), database,
      {false, '.'});
  EXPECT_EQ(off.lines, SjisLines({"TG 500 mg/dL, ", "TG 900 mg/dL ↑↑, "}));
}

// The patient the results are judged for is the message's: PID-8's sex,
// the exact age on the collection date; the menu's patient only for what
// the message lacks.
TEST_F(Hl7ImportTest, ThePatientIsTheMessagesWhereItGivesThem) {
  struct Case {
    const char* what;
    std::string pid;
    std::string collected;
    Patient menu;
    Patient judged;
    bool age_from_file;
    std::string hb;   // the line of Hb 14.9 (14.8 the women's High, 16.8 the men's)
    std::string bar;  // JudgementText
  };
  const Case cases[] = {
      {"a woman, her age from her birth date",
       std::string(kPid),
       "20240115103000",
       {Sex::Male, 30},
       {Sex::Female, 44.62L},
       true,
       "Hb 14.9 g/dL ↑, ",
       "判定: 0001234567 試験　花子 女性 44.62歳（2024-01-15 採取）"},
      {"a man",
       "PID|||0001234567^^^^PI||試験^太郎||19790601|M",
       "20240115103000",
       {Sex::Female, 30},
       {Sex::Male, 44.62L},
       true,
       "Hb 14.9 g/dL, ",
       "判定: 0001234567 試験　太郎 男性 44.62歳（2024-01-15 採取）"},
      {"a child of ten months",
       "PID|||0000000011^^^^PI||見本^太郎||20230315|M",
       "20240115103000",
       {Sex::Female, 30},
       {Sex::Male, 0.83L},
       true,
       "Hb 14.9 g/dL, ",
       "判定: 0000000011 見本　太郎 男性 0.83歳（2024-01-15 採取）"},
      {"U: the sex not given, whatever the menu says",
       "PID|||0001234567^^^^PI||試験^花子||19790601|U",
       "20240115103000",
       {Sex::Female, 30},
       {Sex::Unspecified, 44.62L},
       true,
       "Hb 14.9 g/dL, ",  // the item's own limits
       "判定: 0001234567 試験　花子 性別指定なし 44.62歳（2024-01-15 採取）"},
      {"O and no birth date: the menu's age",
       "PID|||0001234567^^^^PI||試験^花子|||O",
       "20240115103000",
       {Sex::Male, 10},
       {Sex::Unspecified, 10},
       false,
       "Hb 14.9 g/dL, ",
       "判定: 0001234567 試験　花子 性別指定なし 10歳（2024-01-15 採取）"},
      {"no collection time: the menu's age",
       "PID|||0001234567^^^^PI||試験^花子||19790601|F",
       "",
       {Sex::Male, std::nullopt},
       {Sex::Female, std::nullopt},
       false,
       "Hb 14.9 g/dL ↑, ",
       "判定: 0001234567 試験　花子 女性 年齢指定なし"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message =
        Message({Obx("NM", "Hb^Hb^L", "14.9"), Obx("NM", "TG^TG^L", "1")}, c.pid, c.collected);
    const Converted converted = ConvertMessages(message, database, {true, '.', c.menu});
    EXPECT_EQ(converted.judged.patient.sex, c.judged.sex);
    EXPECT_EQ(converted.judged.patient.age.has_value(), c.judged.age.has_value());
    if (c.judged.age && converted.judged.patient.age) {
      EXPECT_NEAR(static_cast<double>(*converted.judged.patient.age),
                  static_cast<double>(*c.judged.age), 1e-9);
    }
    ASSERT_TRUE(converted.judged.file.has_value());
    EXPECT_TRUE(converted.judged.file->sex_from_file);
    EXPECT_EQ(converted.judged.file->age_from_file, c.age_from_file);
    ASSERT_FALSE(converted.lines.empty());
    EXPECT_EQ(SjisToUtf8(converted.lines[0]), c.hb);
    EXPECT_EQ(SjisToUtf8(JudgementText(converted.judged, '.')), c.bar);
    // The name is shown, never reported.
    for (const std::string& line : converted.lines) {
      EXPECT_EQ(line.find(Sjis("試験")), std::string::npos) << SjisToUtf8(line);
      EXPECT_EQ(line.find(Sjis("見本")), std::string::npos) << SjisToUtf8(line);
    }
  }
}

// The fixtures: the same message in ISO IR87 and in UTF-8, and an ORU^R01
// of two patients, give the report a CSV of the same results gives.
TEST_F(Hl7ImportTest, TheFixturesGiveTheReportOfTheSameResultsAsCsv) {
  struct Case {
    const char* file;
    std::size_t group;
    std::string csv;  // the same results as name,value lines (UTF-8)
    Lines lines;
    Messages messages;  // High-Low on
  };
  const Case cases[] = {
      {"hl7/oul_r22_iso_ir87.hl7",
       0,
       "3A015000002327101,7.2\r\nＣＲＰ,<0.1\r\n尿蛋白,±\r\n",
       SjisLines({"TP 7.2 g/dL, ", "CRP <0.1 mg/dL, ", "尿蛋白 ± , "}),
       {Info(Sjis("検査センターの判定と異なる項目があります: 尿蛋白 (A)"))}},
      {"hl7/oul_r22_utf8.hl7",
       0,
       "3A015000002327101,7.2\r\nＣＲＰ,<0.1\r\n尿蛋白,±\r\n",
       SjisLines({"TP 7.2 g/dL, ", "CRP <0.1 mg/dL, ", "尿蛋白 ± , "}),
       {Info(Sjis("検査センターの判定と異なる項目があります: 尿蛋白 (A)"))}},
      {"hl7/oru_r01_two_patients.hl7",
       0,
       "2A990000001930101,8500\r\n2A030000001930101,35.2\r\n1A010000001927101,（－）\r\n",
       SjisLines({"WBC 8500 /μL ↑, ", "2A030000001930101はデータベースにありません。",
                  "1A010000001927101はデータベースにありません。"}),
       {Info(Sjis("仮報告（未確定）の結果が含まれています: 1A010000001927101")),
        Info(Sjis("検査センターの判定と異なる項目があります: WBC (N)"))}},
      {"hl7/oru_r01_two_patients.hl7",
       1,
       "3B035000002327201,45\r\n3B045000002327201,1:2\r\n",
       SjisLines({"AST 45 U/L ↑, ", "3B045000002327201はデータベースにありません。"}),
       {Info(Sjis("取り消された結果は報告に入れていません: 3C015000002327101"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " group " + std::to_string(c.group));
    const std::string bytes = Fixture(c.file);
    const Converted route = ConvertMessages(bytes, database, {true, '.'}, c.group);
    EXPECT_EQ(route.lines, c.lines);
    EXPECT_EQ(route.messages, c.messages);
    const Converted csv_route =
        ConvertCsv(Sjis(c.csv), database, {true, '.', route.judged.patient});
    EXPECT_EQ(route.lines, csv_route.lines);
  }
}

// Names from JIS rows 89 to 92 arrive in their NEC-selected codes (ED40 for
// 纊), the database's in the codes the system writes (FA5C): they compare
// by their characters, as UTF-8 files' names do.
TEST_F(Hl7ImportTest, DecodedNamesCompareByTheirCharacters) {
  WriteBytes(dir / "kanji.edb",
             std::string(texts::kDataBaseHeader) + "\r\n\xFA\x5C,X,1,u,1,2\r\nTG,TG,1,mg/dL,,\r\n");
  ItemDatabase kanji;
  FakeDialogs quiet;
  ASSERT_TRUE(LoadDataBaseWithRanges(dir / "kanji.edb", kanji, quiet, '.', RangesJoin::kReplace));
  const std::string header =
      "MSH|^~\\&|LAB|QVLAB|HIS|QVHOSP|20240115120000||OUL^R22|M1|P|2.5||||||~ISO IR87\r"
      "PID|||0001234567^^^^PI||||19790601|F\rSPM|1|||SER|||||||||||||20240115103000\r";
  const std::string iso = header + "OBX|1|NM|\x1B$By!\x1B(B||3|u|||||F\r";  // y! = row 89, cell 1
  const Converted decoded = ConvertMessages(iso, kanji, {true, '.'});
  EXPECT_EQ(decoded.lines, Lines{"X 3 u \x81\xAA, "});  // X 3 u ↑
  // As it comes (no character set): bytes compare as they are, as a CSV's do.
  const std::string as_is =
      "MSH|^~\\&|LAB|QVLAB|HIS|QVHOSP|20240115120000||OUL^R22|M1|P|2.5\r"
      "PID|||0001234567^^^^PI||||19790601|F\rSPM|1|||SER|||||||||||||20240115103000\r"
      "OBX|1|NM|\xED\x40||3|u|||||F\r";
  const Converted bytes = ConvertMessages(as_is, kanji, {true, '.'});
  EXPECT_EQ(bytes.lines, ConvertCsv("\xED\x40,3\r\n", kanji, {true, '.'}).lines);
  EXPECT_EQ(bytes.lines, Lines{"\xED\x40" + std::string(texts::kNotInDataBase)});
}

// A report as the batch converter's document and messages give it: the
// lines, each ended by CR LF, and the messages where they come among them.
// With `rooms`, the document keeps room for new lines (Document::AppendRoom)
// as the batch converter's does, and lines written there count once added.
class Transcript : public LineDocument, public Dialogs {
 public:
  explicit Transcript(bool rooms) : rooms_(rooms) {}
  std::string text;

  void Append(std::string_view line) override { text.append(line).append("\r\n"); }
  char* AppendRoom(std::size_t size) override {
    if (!rooms_) return nullptr;
    room_.assign(size, '\xEE');
    return room_.data();
  }
  void AppendWritten(char* end, std::size_t count) override {
    const std::string_view bytes(room_.data(), static_cast<std::size_t>(end - room_.data()));
    EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')), count);
    text += bytes;
    room_.clear();
  }
  void Information(std::string_view m) override { text.append("[i ").append(m).append("]\n"); }
  ModalResult WarningConfirmation(std::string_view m) override {
    text.append("[w ").append(m).append("]\n");
    return ModalResult::No;
  }
  void ErrorReport(std::string_view m) override { text.append("[e ").append(m).append("]\n"); }
  void CriticalNotice(std::string_view m) override { text.append("[c ").append(m).append("]\n"); }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup&) override { return {}; }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup&) override { return {}; }

 private:
  bool rooms_;
  std::string room_;
};

// The report made from what the file's reading kept is the report made by
// reading the file again, each result as the reader gives it: for every
// group, under every option, in each character set, with escapes, repeated
// and structured values, every status, the laboratory's flags (critical
// ones of unknown items too), names matched by each of their three forms or
// by none, and an item whose Name two items share; and the lines written
// where the batch converter's document keeps them are the lines made
// whole, with the messages in the same places among them.
TEST_F(Hl7ImportTest, TheKeptResultsGiveTheReportOfTheFileReadAgain) {
  ItemDatabase comma = TestDatabase(dir, ',');
  database.Append(std::vector<Item>{{"K", "K2", "1", "mmol/L", "3.5", "5"},
                                    {"\xFA\x5C", "X", "1", "u", "1", "2"}});
  comma.Append(std::vector<Item>{{"K", "K2", "1", "mmol/L", "3,5", "5"},
                                 {"\xFA\x5C", "X", "1", "u", "1", "2"}});
  const std::string results[] = {
      Obx("NM", "3A015000002327101^総蛋白^JC10", "6.2", "L"),
      Obx("NM", "3B035^アルブミン^JC10^ALB^ALB^99Z", "4.1\\E\\", "", "P"),
      Obx("SN", "5C070^CRP^JC10", "<^0.1", "H~HH"),
      Obx("SN", "X1^CRP^JC10", "^10^-^20"),
      Obx("NM", "K^K^99Z", "7.25", "HH"),
      Obx("NM", "9Z999^謎^99Z", "12.5", "LL"),
      Obx("TX", "9Z998^^99Z^TG", "1+~溶血\\.br\\(強)", "A"),
      Obx("NM", "9Z996^9Z996^99Z^9Z996", "0.5", "HH"),
      Obx("CWE", "^尿蛋白", "NEG^陰性^99Z01", "N"),
      Obx("ST", "TG^TG", "> 100", "<"),
      Obx("NM", "TG", "250", "H"),
      Obx("NM", "TG", "1", "LL"),
      Obx("NM", "3H010^UA^JC10", "5.0", "", "X"),
      Obx("NM", "TG", "1", "", "I"),
      Obx("NM", "9Z997", "1", "", "W"),
      Obx("NM", "Hb", "12.0", "", "D"),
      Obx("NM", "Hb", "-.5", "AA", ""),
      Obx("NM", "\\X4B\\", "4.0", "", "C"),
      Obx("NM", "", "3"),
  };
  std::string shift_jis;
  for (const std::string& obx : results) {
    shift_jis += Message({obx});
    shift_jis += Message({obx}, "PID|||0000000022^^^^PI||試験^太郎||20180101|M");
  }
  const auto with = [](std::string bytes, std::string_view set) {
    for (std::size_t at = 0; (at = bytes.find("|P|2.5", at)) != std::string::npos; at += 6) {
      bytes.insert(at + 6, "||||||" + std::string(set));
    }
    return bytes;
  };
  std::string utf8;
  for (std::size_t at = 0, end; at < shift_jis.size(); at = end + 1) {
    end = shift_jis.find('\r', at);
    utf8 += SjisToUtf8(std::string_view(shift_jis).substr(at, end - at)) + '\r';
  }
  utf8 = with(utf8, "UNICODE UTF-8");
  const std::string iso_ir87 =
      with(Sjis("MSH|^~\\&|L||||||OUL^R22|M1|P|2.5\rPID|||0001234567||||19790601|F\r") +
               "OBX|1|NM|\x1B$By!\x1B(B||3|u|||||F\rOBX|2|NM|K||9|u||HH|||F\r",
           "~ISO IR87");
  // Messages of one patient and time in Shift-JIS and in UTF-8: one group,
  // all of whose names compare by their characters.
  const std::string mixed = Message({Obx("NM", "\xED\x40", "3")}) + utf8;

  for (const std::string* file :
       std::initializer_list<const std::string*>{&shift_jis, &utf8, &iso_ir87, &mixed}) {
    for (const ConvertOptions& options :
         {ConvertOptions{false, '.'}, ConvertOptions{true, '.', {Sex::Male, 30}, true},
          ConvertOptions{true, ',', {}, true}, ConvertOptions{false, ',', {Sex::Female, 5}}}) {
      const MessageReports reports(*file, options.separator == '.' ? database : comma);
      ASSERT_FALSE(reports.groups().empty());
      for (std::size_t g = 0; g < reports.groups().size(); ++g) {
        EXPECT_EQ(reports.kept(g), file != &mixed || g != 0);
        LineDocument kept_lines, read_lines;
        FakeDialogs kept_dialogs, read_dialogs;
        const JudgedPatient kept = reports.Convert(g, kept_lines, kept_dialogs, options);
        const JudgedPatient read = reports.ConvertByReading(g, read_lines, read_dialogs, options);
        EXPECT_EQ(kept_lines.Lines(), read_lines.Lines()) << g;
        EXPECT_EQ(kept_dialogs.messages(), read_dialogs.messages()) << g;
        EXPECT_EQ(kept.patient, read.patient);
        EXPECT_FALSE(kept_lines.Lines().empty());
        Transcript in_place(true), appended(false);
        reports.Convert(g, in_place, in_place, options);
        reports.ConvertByReading(g, appended, appended, options);
        EXPECT_EQ(in_place.text, appended.text) << g;
      }
    }
  }
}

// A scripted chooser: the answer given, and what it was shown.
class ScriptedChooser : public PatientChooser {
 public:
  explicit ScriptedChooser(std::optional<std::size_t> answer) : answer_(answer) {}
  std::optional<std::size_t> ChoosePatient(std::span<const PatientGroup> groups) override {
    shown.emplace_back(groups.begin(), groups.end());
    return answer_;
  }
  std::vector<std::vector<PatientGroup>> shown;

 private:
  std::optional<std::size_t> answer_;
};

TEST_F(Hl7ImportTest, AFileOfSeveralPatientsOrTimesAsksForOne) {
  WriteBytes(dir / "two.hl7", Fixture("hl7/oru_r01_two_patients.hl7"));
  WriteBytes(dir / "one.hl7", Fixture("hl7/oul_r22_iso_ir87.hl7"));
  // One patient collected twice: two groups.
  WriteBytes(dir / "twice.hl7", Message({Obx("NM", "TG^TG^L", "1")}) +
                                    Message({Obx("NM", "TG^TG^L", "2")}, kPid, "20240115143000"));
  struct Case {
    const char* what;
    const char* file;
    std::optional<std::size_t> answer;
    bool imported;
    std::size_t listed;  // the groups shown to choose from
    Lines lines;
  };
  const Case cases[] = {
      {"the second patient chosen", "two.hl7", 1, true, 2,
       SjisLines({"AST 45 U/L, ", "3B045000002327201はデータベースにありません。"})},
      {"none chosen: the document stays", "two.hl7", std::nullopt, false, 2, {"before"}},
      {"one patient: nobody asked", "one.hl7", std::nullopt, true, 0,
       SjisLines({"TP 7.2 g/dL, ", "CRP <0.1 mg/dL, ", "尿蛋白 ± , "})},
      {"the later collection chosen", "twice.hl7", 1, true, 2, SjisLines({"TG 2 mg/dL, "})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedChooser chooser(c.answer);
    LineDocument document({"before"});
    FakeDialogs dialogs;
    MessageFileBytes read;
    JudgedPatient judged;
    EXPECT_EQ(ImportMessageFile(dir / c.file, database, document, dialogs, chooser, {false, '.'},
                                Progress::None(), &read, &judged),
              c.imported);
    EXPECT_EQ(chooser.shown.size(), c.listed > 0 ? 1u : 0u);
    if (!chooser.shown.empty()) {
      EXPECT_EQ(chooser.shown[0].size(), c.listed);
    }
    EXPECT_EQ(document.Lines(), c.lines);
    if (c.imported) {
      EXPECT_EQ(read.group, c.answer.value_or(0));
    }
  }
  // The list: whose, how old, when, how many results.
  ScriptedChooser chooser(std::nullopt);
  LineDocument document;
  FakeDialogs dialogs;
  ImportMessageFile(dir / "two.hl7", database, document, dialogs, chooser, {false, '.'});
  ASSERT_EQ(chooser.shown.size(), 1u);
  std::vector<std::string> listed;
  for (const PatientGroup& group : chooser.shown[0]) {
    const PatientListing l = ListingOf(group, '.');
    listed.push_back(SjisToUtf8(l.id + "|" + l.name + "|" + l.sex + "|" + l.age + "|" +
                                l.sample_date + "|" + l.results));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"0000000011|見本　一郎|男性|0.83|2024-01-15|3",
                                              "0000000022|見本　ソノ子|女性|74.04|2024-01-16|2"}));
  EXPECT_EQ(chooser.shown[0][0].preliminary, 1u);
  EXPECT_EQ(chooser.shown[0][1].cancelled, 1u);
}

TEST_F(Hl7ImportTest, FilesThatCannotBeReadLeaveTheDocumentAsItWas) {
  WriteBytes(dir / "bad-date.hl7",
             "MSH|^~\\&|LAB|QVLAB|HIS|QVHOSP|20240115120000||OUL^R22|M1|P|2.5\r"
             "PID|||0001234567^^^^PI||||19701301|F\r");
  WriteBytes(dir / "adt.hl7", "MSH|^~\\&|A|B|C|D|20240115||ADT^A08|M1|P|2.5\r");
  WriteBytes(dir / "no-obx.hl7",
             "MSH|^~\\&|LAB|QVLAB|HIS|QVHOSP|20240115120000||OUL^R22|M1|P|2.5\r"
             "PID|||0001234567^^^^PI||||19790601|F\r");
  WriteBytes(dir / "results.csv", "TG,1\r\n");
  struct Case {
    const char* what;
    const char* file;
    Messages messages;
  };
  const Case cases[] = {
      {"missing", "missing.hl7", {Info(texts::kFileNotFound), Info(texts::kReadFailed)}},
      {"a field that is no date",
       "bad-date.hl7",
       {Info(Sjis("bad-date.hl7: 2行目 PID-7: 19701301 は日付として読めません。\r\n"
                  "データの読み込みに失敗しました。"))}},
      {"no result message",
       "adt.hl7",
       {Info(Sjis("adt.hl7: 1行目 MSH-9: ADT^A08 は検査結果のメッセージではありません。\r\n"
                  "データの読み込みに失敗しました。"))}},
      {"a CSV file",
       "results.csv",
       {Info(Sjis("results.csv: 1行目: メッセージがMSHで始まっていません。\r\n"
                  "データの読み込みに失敗しました。"))}},
      {"no OBX", "no-obx.hl7", {Info(Sjis("検査結果(OBX)がありません。"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedChooser chooser(0);
    LineDocument document({"before"});
    FakeDialogs dialogs;
    JudgedPatient judged{{Sex::Male, 30}, std::nullopt};
    EXPECT_FALSE(ImportMessageFile(dir / c.file, database, document, dialogs, chooser, {false, '.'},
                                   Progress::None(), nullptr, &judged));
    EXPECT_EQ(document.Lines(), Lines{"before"});
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(judged, (JudgedPatient{{Sex::Male, 30}, std::nullopt}));
    EXPECT_TRUE(chooser.shown.empty());
  }
}

// 開く(&O)... with the HL7 filter, after the CSV filters and the layouts'; the
// conversion made again for another patient keeps the message's own sex and
// age, and takes the menu's where the message has none.
TEST_F(Hl7ImportTest, TheOpenCommandReadsMessagesAndMakesThemAgain) {
  WriteBytes(dir / "lab.edl",
             Sjis("Layout for QRVN\r\nName,Lab\r\nFindItem,Name\r\nItemName,1\r\nResult,2\r\n"));
  WriteBytes(dir / "with-birth.hl7", Message({Obx("NM", "Hb^Hb^L", "14.9")}));
  WriteBytes(dir / "without-birth.hl7",
             Message({Obx("NM", "Hb^Hb^L", "14.9")}, "PID|||0001234567^^^^PI|||||F"));
  struct Case {
    const char* file;
    Patient again;       // the menu's next patient
    Patient judged;      // whom it is then judged for
    std::string before;  // the line first (the menu: a man of 30)
    std::string after;
  };
  const Case cases[] = {
      {"with-birth.hl7",
       {Sex::Male, 5},
       {Sex::Female, 44.62L},
       "Hb 14.9 g/dL ↑, ",
       "Hb 14.9 g/dL ↑, "},
      {"without-birth.hl7", {Sex::Male, 5}, {Sex::Female, 5}, "Hb 14.9 g/dL ↑, ", "Hb 14.9 g/dL, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScriptedChooser chooser(std::nullopt);
    FakeDialogs dialogs;
    dialogs.open_files = {dir / c.file};
    dialogs.open_filters = {MessageFilterIndex(1)};
    LineDocument document({"before"});
    JudgedPatient judged;
    const std::optional<ConversionInput> input =
        OpenResultsCommand(database, dir / "", document, dialogs, chooser,
                           {true, '.', {Sex::Male, 30}}, Progress::None(), &judged);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(dialogs.shown.front().text,
              std::string(texts::kCsvFilter) +
                  Sjis("|検査結果 Lab (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt|HL7メッセージ"
                       "(*.hl7;*.txt;*)|*.hl7;*.txt;*"));
    EXPECT_EQ(document.Lines(), Lines{Sjis(c.before)});
    ASSERT_TRUE(judged.file.has_value());
    const Patient chosen = ChoiceForFile(*judged.file, judged.patient, c.again);
    EXPECT_TRUE(input->MakeAgain(database, document, dialogs, {true, '.', chosen}, Progress::None(),
                                 &judged));
    EXPECT_EQ(document.Lines(), Lines{Sjis(c.after)});
    EXPECT_EQ(judged.patient.sex, c.judged.sex);
    ASSERT_TRUE(judged.patient.age.has_value());
    EXPECT_NEAR(static_cast<double>(*judged.patient.age), static_cast<double>(*c.judged.age), 1e-9);
  }
}

// ---------------------------------------------------------------------------
// SS-MIX2 storage

const std::string kStorage = std::string(QV_TEST_DATA_DIR) + "/ss-mix2";

TEST_F(Hl7ImportTest, AStorageDateIsOneReportInTheOrderOfItsMessagesTimes) {
  struct Case {
    const char* date;
    Lines lines;
    Messages messages;
  };
  const Case cases[] = {
      // O124 sent at 11:00 before O123's replacement sent at 12:00; the
      // replaced message is never read.
      {"20240115", SjisLines({"ALB 4.4 g/dL, ", "TP 7.2 g/dL, "}), {}},
      {"-", SjisLines({"TP 6.8 g/dL, "}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    ScriptedChooser chooser(std::nullopt);
    LineDocument document({"before"});
    FakeDialogs dialogs;
    StoredDateResults read;
    JudgedPatient judged;
    ASSERT_TRUE(ImportStoredDate(kStorage, "0001234567", c.date, database, document, dialogs,
                                 chooser, {true, '.', {Sex::Male, 30}}, Progress::None(), &read,
                                 &judged));
    EXPECT_TRUE(chooser.shown.empty());
    EXPECT_EQ(document.Lines(), c.lines);
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(judged.patient.sex, Sex::Female);
    // Made again from what was read, for the same options: the same report.
    LineDocument again;
    EXPECT_TRUE(
        ConversionInput(read).MakeAgain(database, again, dialogs, {true, '.', {Sex::Male, 30}}));
    EXPECT_EQ(again.Lines(), c.lines);
  }
  LineDocument document;
  FakeDialogs dialogs;
  JudgedPatient judged;
  ScriptedChooser chooser(std::nullopt);
  ASSERT_TRUE(ImportStoredDate(kStorage, "0001234567", "20240115", database, document, dialogs,
                               chooser, {true, '.'}, Progress::None(), nullptr, &judged));
  EXPECT_EQ(SjisToUtf8(JudgementText(judged, '.')),
            "判定: 0001234567 試験　花子 女性 44.62歳（2024-01-15 採取）");
}

TEST_F(Hl7ImportTest, AStorageThatGivesNoResultsSaysWhyAndLeavesTheDocument) {
  struct Case {
    const char* what;
    std::string root;
    std::string id;
    std::string date;
    std::string message;
  };
  const Case cases[] = {
      {"a wrong root", dir / "nowhere", "0001234567", "20240115",
       Utf8ToSjis(dir / "nowhere") +
           Sjis(": SS-MIX2標準化ストレージのフォルダーが見つかりません。")},
      {"an ID that names no folder", kStorage, "../0001234567", "20240115",
       Sjis("患者IDには4文字以上の半角英数字、-、_を指定してください。")},
      {"a patient without results", kStorage, "0009999999", "20240115",
       Sjis("患者ID 0009999999 の 20240115 の検査結果(OML-11)はありません。")},
      {"a date with only a replaced message", kStorage, "0001234567", "20230501",
       Sjis("患者ID 0001234567 の 20230501 の検査結果(OML-11)はありません。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedChooser chooser(0);
    LineDocument document({"before"});
    FakeDialogs dialogs;
    EXPECT_FALSE(
        ImportStoredDate(c.root, c.id, c.date, database, document, dialogs, chooser, {false, '.'}));
    EXPECT_EQ(document.Lines(), Lines{"before"});
    EXPECT_EQ(dialogs.messages(), Messages{Info(c.message)});
  }
}

// Messages of one date collected on days that make the patient's exact age
// differ are judged apart: one report each, chosen from.
TEST_F(Hl7ImportTest, AStorageDateJudgedForDifferentAgesAsksForOneReport) {
  const std::string folder = dir / "root/000/123/0001234567/20240115/OML-11/";
  std::filesystem::create_directories(qv::testing::PathOf(folder));
  WriteBytes(folder + "0001234567_20240115_OML-11_O1_20240115100000000_LAB_1",
             Message({Obx("NM", "Hb^Hb^L", "14.9")}, kPid, "20240115093000"));
  WriteBytes(folder + "0001234567_20240115_OML-11_O2_20240115110000000_LAB_1",
             Message({Obx("NM", "TG^TG^L", "7")}, kPid, "20240301093000"));
  for (const std::optional<std::size_t> answer :
       {std::optional<std::size_t>(1), std::optional<std::size_t>()}) {
    ScriptedChooser chooser(answer);
    LineDocument document({"before"});
    FakeDialogs dialogs;
    JudgedPatient judged;
    EXPECT_EQ(ImportStoredDate(dir / "root", "0001234567", "20240115", database, document, dialogs,
                               chooser, {false, '.'}, Progress::None(), nullptr, &judged),
              answer.has_value());
    ASSERT_EQ(chooser.shown.size(), 1u);
    ASSERT_EQ(chooser.shown[0].size(), 2u);
    EXPECT_EQ(ListingOf(chooser.shown[0][0], '.').age, "44.62");
    EXPECT_EQ(ListingOf(chooser.shown[0][1], '.').age, "44.75");
    EXPECT_EQ(document.Lines(), answer ? SjisLines({"TG 7 mg/dL, "}) : Lines{"before"});
  }
}

}  // namespace
}  // namespace qv
