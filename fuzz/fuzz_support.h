// What the fuzz targets share: a failure that stops the run with a readable
// account, the text-file rules written out byte by byte, dialogs that record
// every message, scratch files, and the split of one input into options, an
// item database and a body.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "convert/report_line.h"
#include "database/item_database.h"
#include "interaction/dialogs.h"
#include "platform/errors.h"

namespace qv::fuzz {

// The bytes as a C string literal, printable ASCII as itself.
inline std::string Quoted(std::string_view bytes, std::size_t limit = 400) {
  std::string out = "\"";
  std::size_t n = 0;
  for (const char ch : bytes) {
    if (n++ == limit) {
      out += "\"...";
      return out;
    }
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// The run's scratch folder, once made (see ScratchFolder).
inline std::string& ScratchPath() {
  static std::string path;
  return path;
}

inline void RemoveScratch() {
  if (ScratchPath().empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(ScratchPath(), ignored);
}

// Stops the run: libFuzzer saves the input that got here.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  RemoveScratch();
  std::abort();
}

// Fails with the message `what`, which is only made when the check fails.
#define FUZZ_CHECK(condition, what)           \
  do {                                        \
    if (!(condition)) ::qv::fuzz::Fail(what); \
  } while (false)

// A file's lines by the text-file rules, one byte at a time: CR LF or a lone
// CR ends a line, a lone LF is a byte of the line, 0x1A ends the file, and a
// final line end adds no line.
inline std::vector<std::string> ReferenceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // bytes (or nothing) since the last line end form a line
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1A') break;
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// Every message a command showed, in order, each with its kind.
class RecordingDialogs : public Dialogs {
 public:
  std::vector<std::string> shown;

  void Information(std::string_view message) override { shown.push_back("I:" + Text(message)); }
  ModalResult WarningConfirmation(std::string_view message) override {
    shown.push_back("W:" + Text(message));
    return ModalResult::No;
  }
  void ErrorReport(std::string_view message) override { shown.push_back("E:" + Text(message)); }
  void CriticalNotice(std::string_view message) override { shown.push_back("C:" + Text(message)); }
  std::optional<ChosenFile> ChooseOpenFile(const FileDialogSetup&) override {
    Fail("a file dialog was shown");
  }
  std::optional<ChosenFile> ChooseSaveFile(const FileDialogSetup&) override {
    Fail("a file dialog was shown");
  }

 private:
  static std::string Text(std::string_view message) { return std::string(message); }
};

// A folder of its own for the run's files, on a memory file system when there
// is one (saving syncs to disk), removed when the run ends or a check fails.
inline const std::string& ScratchFolder() {
  if (ScratchPath().empty()) {
    const char* base = std::getenv("QV_FUZZ_TMP");
    if (!base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/qv-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) Fail("no scratch folder in " + std::string(base));
    ScratchPath() = pattern;
    std::atexit(RemoveScratch);
  }
  return ScratchPath();
}

// Writes `bytes` to the scratch file `name` and returns its path.
inline std::string ScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchFolder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot create " + path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    Fail("cannot write " + path);
  }
  if (std::fclose(f) != 0) Fail("cannot close " + path);
  return path;
}

// The input of the route targets:
//   byte 0            options: bit 0 the High-Low option, bit 1 "," as the
//                     decimal separator (else "."), bit 3 the option to
//                     judge qualified values;
//   up to the first NUL  the item database, one record per LF-ended line,
//                     split into six fields like a database file's line
//                     (items may repeat a name; nothing is emptied);
//   after the NUL     the body: the result file, or the document's lines.
// No NUL: all of it is the database and the body is empty.
struct RouteInput {
  ConvertOptions options;
  std::vector<Item> items;
  std::string_view body;
};

// Six fields, the first five each before a comma (empty when none is left).
inline Item SplitSixFields(std::string_view line) {
  Item item;
  for (int i = 0; i < Item::kFieldCount - 1; ++i) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    item.Field(i) = std::string(line.substr(0, comma));
    line.remove_prefix(comma + 1);
  }
  item.High = std::string(line);
  return item;
}

// LF-separated pieces: "a\nb" and "a\nb\n" give two, "" gives none.
inline std::vector<std::string_view> LfLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    lines.push_back(text.substr(0, lf));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

inline RouteInput SplitRouteInput(std::string_view data) {
  RouteInput in;
  if (data.empty()) return in;
  const auto flags = static_cast<unsigned char>(data[0]);
  in.options.high_low = (flags & 1) != 0;
  in.options.separator = (flags & 2) != 0 ? ',' : '.';
  in.options.judge_qualified = (flags & 8) != 0;
  data.remove_prefix(1);
  const std::size_t nul = data.find('\0');
  const std::string_view records = data.substr(0, nul);
  if (nul != std::string_view::npos) in.body = data.substr(nul + 1);
  for (const std::string_view line : LfLines(records)) in.items.push_back(SplitSixFields(line));
  return in;
}

inline std::string DescribeItems(const std::vector<Item>& items) {
  std::string out;
  for (const Item& item : items) {
    out += "\n  ";
    for (int i = 0; i < Item::kFieldCount; ++i) out += (i ? " | " : "") + Quoted(item.Field(i), 80);
  }
  return out;
}

inline std::string DescribeLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + Quoted(line, 200);
  return out;
}

}  // namespace qv::fuzz
