// SS-MIX2 standardized storage: a patient's dates with results, a date's
// current messages in the order of their times, and the refusals for a wrong
// root, an ID that could leave it, a patient without results and a damaged
// message.
#include "hl7/storage.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "text/sjis.h"

namespace qv::hl7 {
namespace {

using qv::testing::PathOf;
using qv::testing::TempDir;
using Names = std::vector<std::string>;

const std::string kRoot = std::string(QV_TEST_DATA_DIR) + "/ss-mix2";
const std::string kId = "0001234567";

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
// Shift-JIS as UTF-8, its CR LF kept.
std::string Shown(std::string_view sjis) {
  std::string shown;
  for (std::size_t end; (end = sjis.find("\r\n")) != std::string_view::npos;) {
    shown += SjisToUtf8(sjis.substr(0, end)) + "\r\n";
    sjis.remove_prefix(end + 2);
  }
  return shown + SjisToUtf8(sjis);
}

// The message of the StorageRefusal that `f` throws, as UTF-8.
template <class F>
std::string Refusal(F&& f) {
  try {
    f();
  } catch (const StorageRefusal& refusal) {
    return Shown(refusal.message());
  }
  return "(nothing refused)";
}

// A copy of the fixture's tree in a folder of its own, to damage.
std::string CopyOfTree(const TempDir& dir) {
  std::filesystem::copy(PathOf(kRoot), dir.path() / "root",
                        std::filesystem::copy_options::recursive);
  return dir / "root";
}

TEST(StoragePatientId, NamesAFolderInsideTheRootAndNothingElse) {
  for (const char* id : {"0001234567", "AB-12_34", "1234", "abcd", "----"}) {
    EXPECT_TRUE(IsStoragePatientId(id)) << id;
  }
  for (const char* id : {"", "123", "../0001234567", "000/123", "000\\123", "0001 234", "１２３４",
                         "ab.cd", "....", "C:12345", "1234\n"}) {
    EXPECT_FALSE(IsStoragePatientId(id)) << id;
  }
  EXPECT_FALSE(
      IsStoragePatientId(std::string_view("12\0"
                                          "34",
                                          5)));
  EXPECT_EQ(PatientFolder("/srv/ssmix2", "0001234567"), "/srv/ssmix2/000/123/0001234567");
  EXPECT_EQ(PatientFolder("/srv/ssmix2/", "AB-12_34"), "/srv/ssmix2/AB-/12_/AB-12_34");
  EXPECT_EQ(PatientFolder("/srv/ssmix2", "1234"), "/srv/ssmix2/123/4/1234");
}

// 20230501 holds a replaced message only, 20240115 an ADT-00 folder too.
TEST(StoredResultDates, AreNewestFirstWithTheUnknownDateLast) {
  EXPECT_EQ(StoredResultDates(kRoot, kId), (Names{"20240115", "20231002", "-"}));
}

TEST(StoredMessagesOf, GivesTheCurrentMessagesInTheOrderOfTheirTimes) {
  const StoredDate date = StoredMessagesOf(kRoot, kId, "20240115");
  ASSERT_EQ(date.current.size(), 2u);
  const std::string folder = kRoot + "/000/123/0001234567/20240115/OML-11/";
  EXPECT_EQ(date.current[0].path,
            folder + "0001234567_20240115_OML-11_O124_20240115110000000_LAB_1");
  EXPECT_EQ(date.current[0].order_number, "O124");
  EXPECT_EQ(date.current[0].time, "20240115110000000");
  EXPECT_EQ(date.current[0].department, "LAB");
  EXPECT_EQ(date.current[1].path,
            folder + "0001234567_20240115_OML-11_O123_20240115120000000_LAB_1");
  EXPECT_EQ(date.replaced, Names{"0001234567_20240115_OML-11_O123_20240115100000000_LAB_0"});
  EXPECT_EQ(date.unrecognized, Names{"readme.txt"});

  // The replaced message's value is never read: 7.2 (corrected), not 6.2.
  const std::vector<ResultGroup> groups = ReadStoredResults(date, kId);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].subject.patient.id, kId);
  EXPECT_EQ(groups[0].subject.collection_time, "202401150930");
  ASSERT_EQ(groups[0].results.size(), 2u);
  EXPECT_EQ(groups[0].results[0].alternate_text, "ALB");
  EXPECT_EQ(groups[0].results[0].value, "4.4");
  EXPECT_EQ(groups[0].results[1].alternate_text, "TP");
  EXPECT_EQ(groups[0].results[1].value, "7.2");
  EXPECT_EQ(groups[0].results[1].status, "C");

  const StoredDate unknown = StoredMessagesOf(kRoot, kId, "-");
  ASSERT_EQ(unknown.current.size(), 1u);
  EXPECT_EQ(ReadStoredResults(unknown, kId).at(0).results.at(0).value, "6.8");
}

TEST(StoredMessagesOf, ReadsOnlyNamesOfThePatientTheDateAndTheShape) {
  const TempDir dir;
  const std::string root = CopyOfTree(dir);
  const std::string folder = root + "/000/123/0001234567/20231002/OML-11/";
  const std::string message =
      qv::testing::ReadBytes(folder + "0001234567_20231002_OML-11_O100_20231002090000000_LAB_1");
  const Names odd = {
      "0001234568_20231002_OML-11_O100_20231002090000000_LAB_1",  // another patient
      "0001234567_20231003_OML-11_O100_20231002090000000_LAB_1",  // another date
      "0001234567_20231002_OML-12_O100_20231002090000000_LAB_1",  // another kind
      "0001234567_20231002_OML-11_O100_2023100209000000_LAB_1",   // 16 digits
      "0001234567_20231002_OML-11_O100_20231002090000000_LAB_2",  // no such flag
      "0001234567_20231002_OML-11_O100_20231002090000000_LAB_1.bak",
      "0001234567_20231002_OML-11_20231002090000000_LAB_1",  // no order number part
  };
  for (const std::string& name : odd) qv::testing::WriteBytes(folder + name, message);
  std::filesystem::create_directory(
      PathOf(folder + "0001234567_20231002_OML-11_O101_20231002080000000_LAB_1"));
  // An order number with "_" in it, and empty parts.
  qv::testing::WriteBytes(folder + "0001234567_20231002_OML-11_O_9_20231002070000000__1", message);

  const StoredDate date = StoredMessagesOf(root, kId, "20231002");
  ASSERT_EQ(date.current.size(), 2u);
  EXPECT_EQ(date.current[0].order_number, "O_9");
  EXPECT_EQ(date.current[0].department, "");
  EXPECT_EQ(date.current[1].order_number, "O100");
  Names unrecognized = odd;
  unrecognized.push_back("0001234567_20231002_OML-11_O101_20231002080000000_LAB_1");
  std::sort(unrecognized.begin(), unrecognized.end());
  EXPECT_EQ(date.unrecognized, unrecognized);
}

TEST(Storage, RefusesAWrongRootAnIdThatCouldLeaveItAndAPatientWithoutResults) {
  const std::string bad_id = "患者IDには4文字以上の半角英数字、-、_を指定してください。";
  EXPECT_EQ(Refusal([] { StoredResultDates(kRoot, "../000/123/0001234567"); }), bad_id);
  EXPECT_EQ(Refusal([] { StoredMessagesOf(kRoot, "000/", "20240115"); }), bad_id);

  const TempDir dir;
  qv::testing::WriteBytes(dir / "file", "");
  for (const std::string& root : {dir / "missing", dir / "file"}) {
    EXPECT_EQ(Refusal([&] { StoredResultDates(root, kId); }),
              Shown(Sjis(root)) + ": SS-MIX2標準化ストレージのフォルダーが見つかりません。");
    EXPECT_EQ(Refusal([&] { StoredMessagesOf(root, kId, "20240115"); }),
              Shown(Sjis(root)) + ": SS-MIX2標準化ストレージのフォルダーが見つかりません。");
  }
  EXPECT_EQ(Refusal([] { StoredResultDates(kRoot, "0009999999"); }),
            "患者ID 0009999999 の検査結果(OML-11)はありません。");
  for (const char* date : {"20230501", "20240116", "2024011", "..", "20240115/../20231002"}) {
    EXPECT_EQ(Refusal([&] { StoredMessagesOf(kRoot, kId, date); }),
              "患者ID 0001234567 の " + std::string(date) + " の検査結果(OML-11)はありません。");
  }
  // A patient folder whose dates hold no current result.
  const std::string root = CopyOfTree(dir);
  std::filesystem::remove_all(PathOf(root + "/000/123/0001234567/20240115"));
  std::filesystem::remove_all(PathOf(root + "/000/123/0001234567/20231002"));
  std::filesystem::remove_all(PathOf(root + "/000/123/0001234567/-"));
  EXPECT_EQ(Refusal([&] { StoredResultDates(root, kId); }),
            "患者ID 0001234567 の検査結果(OML-11)はありません。");
}

TEST(ReadStoredResults, RefusesADamagedMessageOrOneOfAnotherPatientNamingItsFile) {
  const TempDir dir;
  const std::string root = CopyOfTree(dir);
  const std::string folder = root + "/000/123/0001234567/20240115/OML-11/";
  const std::string name = "0001234567_20240115_OML-11_O124_20240115110000000_LAB_1";
  const std::string message = qv::testing::ReadBytes(folder + name);

  qv::testing::WriteBytes(folder + name, message.substr(0, message.size() - 20));
  EXPECT_EQ(
      Refusal([&] { ReadStoredResults(StoredMessagesOf(root, kId, "20240115"), kId); }),
      name +
          ": 5行目 OBX-11: セグメントが途中で切れています。\r\nデータの読み込みに失敗しました。");

  std::string other = message;
  other.replace(other.find(kId + "^^^^PI"), kId.size(), "0009999999");
  qv::testing::WriteBytes(folder + name, other);
  EXPECT_EQ(Refusal([&] { ReadStoredResults(StoredMessagesOf(root, kId, "20240115"), kId); }),
            name +
                ": 2行目 PID-3: 別の患者(0009999999)のメッセージです。\r\n"
                "データの読み込みに失敗しました。");

  qv::testing::WriteBytes(folder + name, "");
  EXPECT_EQ(
      Refusal([&] { ReadStoredResults(StoredMessagesOf(root, kId, "20240115"), kId); }),
      name + ": 1行目: メッセージがMSHで始まっていません。\r\nデータの読み込みに失敗しました。");
}

}  // namespace
}  // namespace qv::hl7
