// Results read from HL7 messages: the patient and the collection time of
// each, one result per OBX with its value printed as written, grouped by
// patient and time, and what is refused.
#include "hl7/results.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "database/patient.h"
#include "support/temp_dir.h"
#include "text/sjis.h"

namespace qv::hl7 {
namespace {

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
std::string Shown(std::string_view sjis) { return SjisToUtf8(sjis); }

std::string Fixture(const std::string& name) {
  return qv::testing::ReadBytes(std::string(QV_TEST_DATA_DIR) + "/hl7/" + name);
}

const std::string kOul = "MSH|^~\\&|LAB|QV|HIS|QV|20240115||OUL^R22|1|P|2.5\r";
const std::string kPid = "PID|||0001234567^^^^PI||A^B||19790601|F\r";
const std::string kSpm = "SPM|1|||SER" + std::string(13, '|') + "202401150930\r";

// OBX-1 .. OBX-11 after "OBX|".
std::string Obx(std::string_view type, std::string_view item, std::string_view value,
                std::string_view status = "F", std::string_view flags = "") {
  return "OBX|1|" + std::string(type) + "|" + std::string(item) + "||" + std::string(value) +
         "|||" + std::string(flags) + "|||" + std::string(status) + "\r";
}

// The one result of a message with one OBX.
Result OnlyResult(const std::string& obx) {
  const std::vector<ResultGroup> groups = ReadResultGroups(kOul + kPid + kSpm + obx);
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.at(0).results.size(), 1u);
  return groups.at(0).results.at(0);
}

TEST(ParseDate, TakesTheDateAtTheStartOfAnHl7DateAndTime) {
  const Date date{2024, 1, 15};
  for (const char* text : {"20240115", "2024011510", "202401151030", "20240115103000",
                           "20240115103000.2", "20240115103000.1234", "20240115103000+0900",
                           "202401151030-0500", "20240115103000.25+0900"}) {
    EXPECT_EQ(ParseDate(text), date) << text;
  }
  EXPECT_EQ(ParseDate("20240229"), (Date{2024, 2, 29}));
  EXPECT_EQ(ParseDate("20000229"), (Date{2000, 2, 29}));
  for (const char* text : {"",
                           "2024",
                           "202401",
                           "2024011",
                           "20230229",
                           "19000229",
                           "20241301",
                           "20240100",
                           "20240132",
                           "00000101",
                           "02240115",
                           "2024011525",
                           "202401151060",
                           "20240115103061",
                           "20240115 1030",
                           "20240115.5",
                           "20240115103000.",
                           "20240115103000.12345",
                           "20240115+09",
                           "20240115+0900x",
                           "2024-01-15",
                           "２０２４０１１５"}) {
    EXPECT_FALSE(ParseDate(text).has_value()) << text;
  }
}

TEST(AgeInYears, CountsCompletedMonthsAndDaysInHundredthsRoundedDown) {
  struct Case {
    Date birth, on;
    const char* age;  // as the age dialog would take it
  };
  const Case cases[] = {
      {{2023, 3, 15}, {2024, 1, 15}, "0.83"},  // ten months
      {{2023, 3, 15}, {2023, 4, 14}, "0.08"},  // 30 of the month's 31 days
      {{2023, 3, 15}, {2023, 3, 15}, "0"},    {{2023, 3, 15}, {2024, 3, 14}, "0.99"},
      {{2023, 3, 15}, {2024, 3, 15}, "1"},    {{1979, 6, 1}, {2024, 6, 1}, "45"},
      {{1979, 6, 1}, {2024, 5, 31}, "44.99"}, {{1979, 6, 1}, {2024, 12, 1}, "45.5"},
      {{2000, 1, 31}, {2000, 2, 29}, "0.08"},  // February's last day is the 31st's anniversary
      {{2000, 1, 31}, {2000, 2, 28}, "0.08"},  // 28 of the 29 days to it
      {{2020, 2, 29}, {2021, 2, 28}, "1"},    {{2020, 2, 29}, {2021, 2, 27}, "0.99"},
      {{2020, 2, 29}, {2024, 2, 29}, "4"},    {{1874, 1, 1}, {2024, 1, 1}, "150"},
      {{2023, 12, 31}, {2024, 1, 1}, "0"},  // one day: 1/31 of a month
      {{2023, 12, 1}, {2023, 12, 4}, "0"},  // three days: 0.008 years
  };
  for (const Case& c : cases) {
    const std::optional<long double> age = AgeInYears(c.birth, c.on);
    ASSERT_TRUE(age.has_value()) << c.age;
    EXPECT_EQ(age, ParseAge(c.age, '.')) << c.age;
  }
  EXPECT_FALSE(AgeInYears({2024, 1, 16}, {2024, 1, 15}).has_value());
}

// The fixture in ISO-2022-JP and its UTF-8 twin give the same Shift-JIS.
TEST(ResultReader, ReadsTheResultsOfAnOulR22InEitherCharacterSet) {
  for (const char* name : {"oul_r22_iso_ir87.hl7", "oul_r22_utf8.hl7"}) {
    SCOPED_TRACE(name);
    const std::vector<ResultGroup> groups = ReadResultGroups(Fixture(name));
    ASSERT_EQ(groups.size(), 1u);
    const Subject& subject = groups[0].subject;
    EXPECT_EQ(subject.patient.id, "0001234567");
    EXPECT_EQ(Shown(subject.patient.DisplayName()), "試験　花子");
    EXPECT_EQ(subject.patient.birth_date, "19790601");
    EXPECT_EQ(subject.patient.sex, Sex::Female);
    EXPECT_EQ(subject.collection_time, "20240115093000");
    EXPECT_EQ(subject.collection_date(), "20240115");
    EXPECT_EQ(subject.age, ParseAge("44.62", '.'));
    EXPECT_EQ(subject.AsPatient(), (Patient{Sex::Female, ParseAge("44.62", '.')}));

    const std::vector<Result>& results = groups[0].results;
    ASSERT_EQ(results.size(), 3u);
    const Result& tp = results[0];
    EXPECT_EQ(tp.line, 7u);
    EXPECT_EQ(tp.value_type, "NM");
    EXPECT_EQ(tp.kind, ValueKind::kNumber);
    EXPECT_EQ(tp.code, "3A015000002327101");
    EXPECT_EQ(Shown(tp.text), "総蛋白");
    EXPECT_EQ(tp.coding_system, "JC10");
    EXPECT_EQ(tp.alternate_code, "0001");
    EXPECT_EQ(tp.alternate_text, "TP");
    EXPECT_EQ(tp.alternate_system, "99Z01");
    EXPECT_EQ(tp.value, "7.2");
    EXPECT_EQ(tp.unit_code, "g/dL");
    EXPECT_EQ(tp.unit_text, "g/dL");
    EXPECT_EQ(tp.reference_range, "6.6-8.1");
    EXPECT_EQ(tp.abnormal_flags, std::vector<std::string>{"N"});
    EXPECT_EQ(tp.status, "F");
    EXPECT_EQ(tp.status_group, StatusGroup::kFinal);

    const Result& crp = results[1];
    EXPECT_EQ(Shown(crp.text), "ＣＲＰ");
    EXPECT_EQ(crp.kind, ValueKind::kStructuredNumber);
    EXPECT_EQ(crp.value, "<0.1");
    EXPECT_EQ(crp.comparator, "<");
    EXPECT_EQ(crp.number, "0.1");
    EXPECT_TRUE(crp.abnormal_flags.empty());

    const Result& protein = results[2];
    EXPECT_EQ(Shown(protein.text), "尿蛋白");
    EXPECT_EQ(protein.kind, ValueKind::kCoded);
    EXPECT_EQ(Shown(protein.value), "±");  // the JIS code of ± holds "^"
    EXPECT_EQ(Shown(protein.reference_range), "(－)");
    EXPECT_EQ(protein.abnormal_flags, std::vector<std::string>{"A"});
  }
}

TEST(ResultReader, ReadsAnOruR01ForTwoPatients) {
  const std::string bytes = Fixture("oru_r01_two_patients.hl7");
  const std::vector<ResultGroup> groups = ReadResultGroups(bytes);
  ASSERT_EQ(groups.size(), 2u);

  const Subject& child = groups[0].subject;
  EXPECT_EQ(child.patient.id, "0000000011");
  EXPECT_EQ(child.patient.sex, Sex::Male);
  EXPECT_EQ(child.collection_time, "20240115103000");  // OBR-7: there is no SPM
  EXPECT_EQ(child.age, ParseAge("0.83", '.'));         // ten months
  const std::vector<Result>& first = groups[0].results;
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(Shown(first[0].unit_text), "/μL");
  EXPECT_EQ(Shown(first[1].unit_text), "×10^4/μL");  // \S\ in the unit
  EXPECT_EQ(Shown(first[2].value), "（－）");
  EXPECT_EQ(first[2].kind, ValueKind::kText);
  EXPECT_EQ(first[2].status_group, StatusGroup::kUnverified);

  const Subject& adult = groups[1].subject;
  EXPECT_EQ(adult.patient.id, "0000000022");
  EXPECT_EQ(Shown(adult.patient.DisplayName()), "見本　ソノ子");
  EXPECT_EQ(adult.patient.sex, Sex::Female);
  EXPECT_EQ(adult.age, ParseAge("74.04", '.'));
  const std::vector<Result>& second = groups[1].results;
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].abnormal_flags, std::vector<std::string>{"H"});
  EXPECT_EQ(second[1].value, "1:2");
  EXPECT_EQ(second[1].number, "");                         // a ratio: no one number to judge
  EXPECT_EQ(second[1].status_group, StatusGroup::kFinal);  // C, corrected
  EXPECT_EQ(second[2].value, "");
  EXPECT_EQ(second[2].status_group, StatusGroup::kNoResult);

  // What a chooser lists: the X row carries no result.
  const std::vector<GroupSummary> summaries = ListResultGroups(bytes);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].subject.patient.id, "0000000011");
  EXPECT_EQ(summaries[0].result_count, 3u);
  EXPECT_EQ(summaries[0].row_count, 3u);
  EXPECT_EQ(summaries[1].result_count, 2u);
  EXPECT_EQ(summaries[1].row_count, 3u);
}

TEST(ResultReader, PrintsEachKindOfValue) {
  struct Case {
    std::string type, value, printed, comparator, number;
  };
  const Case cases[] = {
      {"NM", "7.2", "7.2", "", ""},
      {"NM", " 7.20 ", " 7.20 ", "", ""},  // as written; the report parses it
      {"SN", "<^0.1", "<0.1", "<", "0.1"},
      {"SN", ">^500", ">500", ">", "500"},
      {"SN", ">=^500", ">=500", ">=", "500"},
      {"SN", "<>^0", "<>0", "<>", "0"},
      {"SN", "=^5", "=5", "=", "5"},
      {"SN", "^5", "5", "", "5"},
      {"SN", "^-1.5", "-1.5", "", "-1.5"},
      {"SN", "^1^:^2", "1:2", "", ""},
      {"SN", "^10^-^20", "10-20", "", ""},
      {"SN", "^1^/^320", "1/320", "", ""},
      {"SN", "^2^+", "2+", "", ""},
      {"SN", "", "", "", ""},
      {"SN", "^1^:^2^", "1:2", "", ""},  // an empty fifth component
      {"ST", "> 100", "> 100", "", ""},
      {"ST", "2+", "2+", "", ""},
      {"ST", "a^b", "a^b", "", ""},
      {"TX", "line 1~line 2", "line 1\nline 2", "", ""},
      {"FT", "a\\.br\\b", "a\nb", "", ""},
      {"CWE", "NEG^negative^99Z01", "negative", "", ""},
      {"CE", "NEG^^99Z01^N^n^L", "n", "", ""},
      {"CWE", "NEG^^99Z01^^^^^^original", "original", "", ""},
      {"CWE", "NEG", "NEG", "", ""},
      {"CWE", "^^^N", "N", "", ""},
      {"CWE", "P^positive~W^weak", "positive\nweak", "", ""},
      {"DT", "20240115", "20240115", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const Result result = OnlyResult(Obx(c.type, "X", c.value));
    EXPECT_EQ(result.value, c.printed) << c.type << " " << c.value;
    EXPECT_EQ(result.comparator, c.comparator) << c.type << " " << c.value;
    EXPECT_EQ(result.number, c.number) << c.type << " " << c.value;
  }
  EXPECT_EQ(ReportValue(OnlyResult(Obx("TX", "X", "line 1~line 2"))), "line 1 line 2");
}

TEST(ResultReader, SortsStatusesAndFlags) {
  for (const auto& [status, group] :
       std::vector<std::pair<std::string, StatusGroup>>{{"F", StatusGroup::kFinal},
                                                        {"C", StatusGroup::kFinal},
                                                        {"U", StatusGroup::kFinal},
                                                        {"P", StatusGroup::kUnverified},
                                                        {"R", StatusGroup::kUnverified},
                                                        {"S", StatusGroup::kUnverified},
                                                        {"", StatusGroup::kUnverified},
                                                        {"Q", StatusGroup::kUnverified},
                                                        {"FF", StatusGroup::kUnverified},
                                                        {"X", StatusGroup::kNoResult},
                                                        {"I", StatusGroup::kNoResult},
                                                        {"O", StatusGroup::kNoResult},
                                                        {"N", StatusGroup::kNoResult},
                                                        {"W", StatusGroup::kNeverUsed},
                                                        {"D", StatusGroup::kNeverUsed}}) {
    EXPECT_EQ(StatusGroupOf(status), group) << status;
  }
  for (const auto& [flag, meaning] :
       std::vector<std::pair<std::string, AbnormalFlag>>{{"N", AbnormalFlag::kNormal},
                                                         {"L", AbnormalFlag::kLow},
                                                         {"H", AbnormalFlag::kHigh},
                                                         {"LL", AbnormalFlag::kCriticalLow},
                                                         {"HH", AbnormalFlag::kCriticalHigh},
                                                         {"<", AbnormalFlag::kBelowScale},
                                                         {">", AbnormalFlag::kAboveScale},
                                                         {"A", AbnormalFlag::kAbnormal},
                                                         {"AA", AbnormalFlag::kCriticalAbnormal},
                                                         {"", AbnormalFlag::kOther},
                                                         {"h", AbnormalFlag::kOther},
                                                         {"HHH", AbnormalFlag::kOther}}) {
    EXPECT_EQ(AbnormalFlagOf(flag), meaning) << flag;
  }
  const Result flagged = OnlyResult(Obx("NM", "X", "9", "F", "H~~LL"));
  EXPECT_EQ(flagged.abnormal_flags, (std::vector<std::string>{"H", "LL"}));
}

TEST(ResultReader, FindsItemsByCodeAlternateCodeAndText) {
  const Result both = OnlyResult(Obx("NM", "3A015^" + Sjis("総蛋白") + "^JC10^TP^x^99Z01", "7"));
  EXPECT_EQ(LookupNames(both), (std::vector<std::string_view>{"3A015", "TP", Sjis("総蛋白")}));
  const Result text_only = OnlyResult(Obx("NM", "^TP", "7"));
  EXPECT_EQ(LookupNames(text_only), (std::vector<std::string_view>{"TP"}));
  const Result same = OnlyResult(Obx("NM", "TP^TP^L^TP", "7"));
  EXPECT_EQ(LookupNames(same), (std::vector<std::string_view>{"TP"}));
}

TEST(ResultReader, TakesTheSexAndTheCollectionTimeAsWritten) {
  const auto subject_of = [](const std::string& segments) {
    const std::string bytes = kOul + segments + Obx("NM", "X", "1");
    ResultReader reader(bytes);
    EXPECT_NE(reader.Next(), nullptr);
    return reader.subject();
  };
  for (const auto& [code, sex] :
       std::vector<std::pair<std::string, Sex>>{{"M", Sex::Male},
                                                {"F", Sex::Female},
                                                {"O", Sex::Unspecified},
                                                {"U", Sex::Unspecified},
                                                {"", Sex::Unspecified},
                                                {"m", Sex::Unspecified},
                                                {"A", Sex::Unspecified}}) {
    const Subject s = subject_of("PID|||1||||19790601|" + code + "\r");
    EXPECT_EQ(s.patient.sex, sex) << code;
    EXPECT_EQ(s.patient.sex_code, code);
  }
  // SPM-17 before OBR-7; a new SPM with none lets OBR-7 count; no dates, no age.
  const std::string spm = "SPM|1" + std::string(16, '|') + "202401150930\r";
  EXPECT_EQ(subject_of("PID|||1||||19790601\r" + spm + "OBR|1||||||20240116\r").collection_time,
            "202401150930");
  EXPECT_EQ(subject_of("PID|||1\r" + spm + "SPM|2\rOBR|1||||||20240116\r").collection_time,
            "20240116");
  const Subject unknown = subject_of("PID|||1||||19790601\r");
  EXPECT_EQ(unknown.collection_time, "");
  EXPECT_FALSE(unknown.age.has_value());
  EXPECT_FALSE(subject_of("PID|||1\r" + spm).age.has_value());
  // The first repetition of PID-5 with a name; one part alone.
  EXPECT_EQ(subject_of("PID|||1||~^Hanako\r").patient.DisplayName(), "Hanako");
}

TEST(ResultReader, GroupsByPatientAndMomentInTheOrderTheyCome) {
  const std::string pid_a = "PID|||A||||19790601|F\r";
  const std::string pid_b = "PID|||B||||19790601|F\r";
  const auto obr = [](const char* time) { return "OBR|1||||||" + std::string(time) + "\r"; };
  const std::string bytes = kOul + pid_a + obr("2024011510") + Obx("NM", "1", "1") + pid_b +
                            obr("20240115") + Obx("NM", "2", "2") + kOul + pid_a +
                            obr("20240115100000") + Obx("NM", "3", "3") + obr("20240116") +
                            Obx("NM", "4", "4") + pid_a.substr(0, pid_a.size() - 2) + "M\r" +
                            obr("2024011510") + Obx("NM", "5", "5");
  const std::vector<ResultGroup> groups = ReadResultGroups(bytes);
  ASSERT_EQ(groups.size(), 4u);
  const auto codes = [](const ResultGroup& group) {
    std::string codes;
    for (const Result& r : group.results) codes += r.code;
    return codes;
  };
  EXPECT_EQ(codes(groups[0]), "13");  // 2024011510 is 20240115100000, in another message too
  EXPECT_EQ(codes(groups[1]), "2");
  EXPECT_EQ(codes(groups[2]), "4");
  EXPECT_EQ(codes(groups[3]), "5");  // the same ID with another sex is another patient
  EXPECT_EQ(groups[0].subject.collection_time, "2024011510");

  // Several files as one; a refused file adds nothing.
  ResultGrouper grouper;
  grouper.Add(kOul + pid_a + obr("2024011510") + Obx("NM", "1", "1"));
  EXPECT_THROW(grouper.Add(kOul + pid_a + obr("2024011510") + Obx("NM", "2", "2") + "OB\r"),
               MessageRefusal);
  grouper.Add(kOul + pid_a + obr("20240115100000") + Obx("NM", "3", "3"));
  ASSERT_EQ(grouper.groups().size(), 1u);
  EXPECT_EQ(codes(grouper.groups()[0]), "13");
}

TEST(ResultReader, RefusesWhatItCannotTakeWithItsPlace) {
  struct Case {
    std::string bytes;
    std::string message;  // UTF-8
  };
  const std::string header = "MSH|^~\\&|LAB|QV|HIS|QV|20240115||";
  const Case cases[] = {
      {header + "ADT^A08|1|P|2.5\r", "1行目 MSH-9: ADT^A08 は検査結果のメッセージではありません。"},
      {header + "OUL^R21\r", "1行目 MSH-9: OUL^R21 は検査結果のメッセージではありません。"},
      {"MSH|^~\\&|LAB\r", "1行目 MSH-9: セグメントが途中で切れています。"},
      {kOul + "PID|||1||||1970130\r", "2行目 PID-7: 1970130 は日付として読めません。"},
      {kOul + "PID|||1||||19701301\r", "2行目 PID-7: 19701301 は日付として読めません。"},
      {kOul + kPid + "SPM|1" + std::string(16, '|') + "2024\r",
       "3行目 SPM-17: 2024 は日付として読めません。"},
      {kOul + kPid + "OBR|1||||||2024-01-15\r", "3行目 OBR-7: 2024-01-15 は日付として読めません。"},
      {kOul + kPid + "OBR|1||||||19790531\r", "3行目 OBR-7: 採取日が生年月日より前です。"},
      {kOul + "PID|||1||||18700101\rOBR|1||||||20240115\r",
       "3行目 OBR-7: 採取日の年齢が150歳を超えます。"},
      {kOul + Obx("NM", "X", "1"), "2行目 OBX: 患者(PID)のない検査結果です。"},
      {kOul + kPid + "OBX|1|NM|X||1|||||\r", "3行目 OBX-11: セグメントが途中で切れています。"},
      {kOul + kPid + Obx("NM", "X", "1~2"), "3行目 OBX-5: 数値の結果が繰り返されています。"},
      {kOul + kPid + Obx("SN", "X", "<^0.1~2"), "3行目 OBX-5: 数値の結果が繰り返されています。"},
      // A PID in one message is none in the next.
      {kOul + kPid + kOul + Obx("NM", "X", "1"), "4行目 OBX: 患者(PID)のない検査結果です。"},
  };
  for (const Case& c : cases) {
    try {
      ReadResultGroups(c.bytes);
      ADD_FAILURE() << "read: " << Shown(c.bytes);
    } catch (const MessageRefusal& refusal) {
      EXPECT_EQ(Shown(refusal.message()), c.message) << Shown(c.bytes);
    }
  }
  for (const char* sn : {"<^abc", "<", "<^", "^^:^2", "^1^^2", "^1^x^2", "!^1", "^1e3", "^.",
                         "^1^:^2^3", "^1,5", "^ 1", "<&x^1"}) {
    try {
      ReadResultGroups(kOul + kPid + Obx("SN", "X", sn));
      ADD_FAILURE() << "read: " << sn;
    } catch (const MessageRefusal& refusal) {
      EXPECT_EQ(Shown(refusal.message()),
                "3行目 OBX-5: " + std::string(sn) + " は構造化数値(SN)として読めません。");
    }
  }
}

}  // namespace
}  // namespace qv::hl7
