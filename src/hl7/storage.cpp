#include "hl7/storage.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

namespace qv::hl7 {

namespace {

constexpr std::string_view kResultsKind = "OML-11";
constexpr std::string_view kUnknownDate = "-";

bool IsDateFolderName(std::string_view name) {
  return name == kUnknownDate || (name.size() == 8 && ParseDate(name).has_value());
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || !platform::IsPathSeparator(path.back())) path += '/';
  path += name;
  return path;
}

std::string ResultsFolder(std::string_view root, std::string_view id, std::string_view date) {
  return Join(Join(PatientFolder(root, id), date), kResultsKind);
}

[[noreturn]] void RefuseRoot(std::string_view root) {
  throw StorageRefusal(Utf8ToSjis(root) + ": " + std::string(texts::kStorageRootNotFound));
}

// "患者ID 0001234567 の検査結果(OML-11)はありません。", with " の 20240115" for a date.
[[noreturn]] void RefuseNoResults(std::string_view id, std::string_view date) {
  std::string message(texts::kStoragePatientPrefix);
  message += id;
  if (!date.empty()) {
    message += texts::kStorageDateInfix;
    message += date;
  }
  message += texts::kStorageNoResultsSuffix;
  throw StorageRefusal(message);
}

void CheckId(std::string_view id) {
  if (!IsStoragePatientId(id)) throw StorageRefusal(std::string(texts::kStoragePatientId));
}

// Nothing has been found for the patient: the root is wrong, or the patient
// (or the date) has no results.
[[noreturn]] void RefuseMissing(const std::string& root, std::string_view id,
                                std::string_view date) {
  if (!platform::ListFolder(root)) RefuseRoot(root);
  RefuseNoResults(id, date);
}

// A message file's name, read: nothing when it is not one of the patient's
// OML-11 messages of `date`.
struct FileName {
  StoredMessage message;
  bool current = false;
};

std::optional<FileName> ReadFileName(std::string_view name, std::string_view id,
                                     std::string_view date) {
  const std::string start =
      std::string(id) + "_" + std::string(date) + "_" + std::string(kResultsKind) + "_";
  if (!name.starts_with(start)) return std::nullopt;
  std::string_view rest = name.substr(start.size());
  // From the end: _TIME_DEPT_FLAG; the order number is what is left, "_" and all.
  std::string_view parts[3];
  for (int i = 2; i >= 0; --i) {
    const std::size_t underscore = rest.rfind('_');
    if (underscore == std::string_view::npos) return std::nullopt;
    parts[i] = rest.substr(underscore + 1);
    rest = rest.substr(0, underscore);
  }
  const std::string_view time = parts[0];
  const std::string_view flag = parts[2];
  if (time.size() != 17 ||
      !std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (flag != "0" && flag != "1") return std::nullopt;
  FileName file;
  file.message.order_number = rest;
  file.message.time = time;
  file.message.department = parts[1];
  file.current = flag == "1";
  return file;
}

// What the OML-11 folder of `date` holds; nothing when there is no such folder.
std::optional<StoredDate> ReadDate(const std::string& root, std::string_view id,
                                   std::string_view date) {
  const std::string folder = ResultsFolder(root, id, date);
  const std::optional<std::vector<platform::FolderEntry>> entries = platform::ListFolder(folder);
  if (!entries) return std::nullopt;
  StoredDate stored;
  for (const platform::FolderEntry& entry : *entries) {
    std::optional<FileName> file;
    if (!entry.is_folder) file = ReadFileName(entry.name, id, date);
    if (!file) {
      stored.unrecognized.push_back(entry.name);
    } else if (!file->current) {
      stored.replaced.push_back(entry.name);
    } else {
      file->message.path = Join(folder, entry.name);
      stored.current.push_back(std::move(file->message));
    }
  }
  std::sort(stored.current.begin(), stored.current.end(),
            [](const StoredMessage& a, const StoredMessage& b) {
              return a.time != b.time ? a.time < b.time : a.path < b.path;
            });
  std::sort(stored.replaced.begin(), stored.replaced.end());
  std::sort(stored.unrecognized.begin(), stored.unrecognized.end());
  return stored;
}

// Every PID of `bytes` must be of the patient `id`.
void CheckPatient(std::string_view path, std::string_view bytes, std::string_view id) {
  MessageReader reader(bytes);
  while (reader.Next()) {
    const Segment& segment = reader.segment();
    if (segment.name() != "PID") continue;
    const std::string found = segment.Text(3, 1, 1);
    if (found != id) {
      const std::string reason = std::string(texts::kStorageOtherPatientPrefix) + found +
                                 std::string(texts::kStorageOtherPatientSuffix);
      throw StorageRefusal(RefusalMessage(path, MessageRefusal(segment.line(), "PID", 3, reason)));
    }
  }
}

}  // namespace

bool IsStoragePatientId(std::string_view id) {
  return id.size() >= 4 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
         });
}

std::string PatientFolder(std::string_view root, std::string_view id) {
  return Join(Join(Join(root, id.substr(0, 3)), id.substr(3, 3)), id);
}

std::vector<std::string> StoredResultDates(const std::string& root, std::string_view id) {
  CheckId(id);
  const std::optional<std::vector<platform::FolderEntry>> entries =
      platform::ListFolder(PatientFolder(root, id));
  if (!entries) RefuseMissing(root, id, {});
  std::vector<std::string> dates;
  for (const platform::FolderEntry& entry : *entries) {
    if (!entry.is_folder || !IsDateFolderName(entry.name)) continue;
    const std::optional<StoredDate> date = ReadDate(root, id, entry.name);
    if (date && !date->current.empty()) dates.push_back(entry.name);
  }
  if (dates.empty()) RefuseNoResults(id, {});
  // Newest first; "-" sorts before the digits, and goes last.
  std::sort(dates.begin(), dates.end(), [](const std::string& a, const std::string& b) {
    if (a == kUnknownDate || b == kUnknownDate) return b == kUnknownDate && a != kUnknownDate;
    return a > b;
  });
  return dates;
}

StoredDate StoredMessagesOf(const std::string& root, std::string_view id, std::string_view date) {
  CheckId(id);
  if (!IsDateFolderName(date)) RefuseNoResults(id, date);
  std::optional<StoredDate> stored = ReadDate(root, id, date);
  if (!stored) RefuseMissing(root, id, date);
  if (stored->current.empty()) RefuseNoResults(id, date);
  return std::move(*stored);
}

std::vector<ResultGroup> ReadStoredResults(const StoredDate& date, std::string_view id) {
  ResultGrouper grouper;
  for (const StoredMessage& message : date.current) {
    InputFile file(message.path);
    const FileBytes bytes = file.ReadAll();
    try {
      CheckPatient(message.path, bytes, id);
      grouper.Add(bytes);
    } catch (const MessageRefusal& refusal) {
      throw StorageRefusal(RefusalMessage(message.path, refusal));
    }
  }
  return std::move(grouper.groups());
}

}  // namespace qv::hl7
