// SS-MIX2 standardized storage, where hospital systems keep each patient's
// messages in folders:
//   ROOT/ID[0..2]/ID[3..5]/ID/YYYYMMDD/DATAKIND/FILE
// with "-" for a date not known. Results are the data kind OML-11 (OUL^R22
// messages), each file named
//   ID_YYYYMMDD_OML-11_ORDERNO_YYYYMMDDHHMMSSfff_DEPT_FLAG
// where FLAG, the condition flag, is 1 for a current message and 0 for one
// that a later message has replaced or cancelled. For the patient 0001234567:
//   ROOT/000/123/0001234567/20240115/OML-11/
//     0001234567_20240115_OML-11_O123_20240115103000123_LAB_0   (replaced)
//     0001234567_20240115_OML-11_O123_20240115120000000_LAB_1   (its replacement)
// Paths are UTF-8 on Windows, as everywhere in the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hl7/results.h"
#include "interaction/error_messages.h"

namespace qv::hl7 {

// What the storage cannot give, with the whole message for the user
// (Shift-JIS): a patient ID that cannot name a folder, a root that is no
// folder, a patient or date without results, a damaged message. A
// RefusalError, so that the error report shows message() as it is.
class StorageRefusal : public RefusalError {
 public:
  using RefusalError::RefusalError;
};

// Whether `id`, a patient ID typed by the user, names a folder of the
// storage and nothing else: four characters or more, each a letter A-Z or
// a-z, a digit, "-" or "_". No such ID leaves the root or names a parent.
//   "0001234567", "AB-12_34", "1234" -> true
//   "123", "", "../0001234567", "000/123", "0001 234", "１２３４", "ab.cd" -> false
bool IsStoragePatientId(std::string_view id);

// The patient's folder under `root` (a "/" between them unless the root
// ends in a separator). The ID must pass IsStoragePatientId.
//   "/srv/ssmix2", "0001234567" -> "/srv/ssmix2/000/123/0001234567"
//   "D:\\ssmix2\\", "AB-12_34"   -> "D:\\ssmix2\\AB-/12_/AB-12_34" (on Windows)
//   "/srv/ssmix2", "1234"       -> "/srv/ssmix2/123/4/1234"
std::string PatientFolder(std::string_view root, std::string_view id);

// The dates the patient has current OML-11 results for: the date folders
// (YYYYMMDD, or "-") whose OML-11 folder holds at least one current
// message, newest first, "-" last.
//   {"20240115", "20231002", "-"}
// Throws StorageRefusal: an ID that IsStoragePatientId refuses
// ("患者IDには4文字以上の半角英数字、-、_を指定してください。"), a root that is no
// folder ("ROOT: SS-MIX2標準化ストレージのフォルダーが見つかりません。"), a patient
// with no such date ("患者ID 0001234567 の検査結果(OML-11)はありません。").
// Other failures (a folder that may not be read) throw IoError.
std::vector<std::string> StoredResultDates(const std::string& root, std::string_view id);

// One current message of a date.
struct StoredMessage {
  std::string path;          // the file
  std::string order_number;  // ORDERNO: "O123"
  std::string time;          // YYYYMMDDHHMMSSfff: "20240115120000000"
  std::string department;    // DEPT: "LAB"
};

// What a date's OML-11 folder holds.
struct StoredDate {
  // The current messages (flag 1), in the order of their times, messages of
  // one time in the order of their names.
  std::vector<StoredMessage> current;
  // The names of the replaced or cancelled messages (flag 0), never read.
  std::vector<std::string> replaced;
  // The names of the other entries: not of the patient or the date, not of
  // the shape above, or folders. They are never read; a caller may name them.
  std::vector<std::string> unrecognized;
};

// The OML-11 messages of a date of StoredResultDates ("20240115" or "-").
// Throws StorageRefusal as StoredResultDates does, and for a date with no
// current message ("患者ID 0001234567 の 20240115 の検査結果(OML-11)はありません。").
StoredDate StoredMessagesOf(const std::string& root, std::string_view id, std::string_view date);

// The results of a date's current messages, read in order and grouped as one
// file's (ResultGrouper). A message that the reader refuses, or one with a
// PID whose PID-3 is not the ID ("3行目 PID-3: 別の患者(0009999999)のメッセージです。"),
// refuses them all: StorageRefusal with RefusalMessage for its file. Reading
// a file throws IoError.
std::vector<ResultGroup> ReadStoredResults(const StoredDate& date, std::string_view id);

}  // namespace qv::hl7
