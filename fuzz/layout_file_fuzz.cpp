// The layout file reader on any bytes: no crash; refused exactly when the
// first line (by the layout file's line rules, written out here) is not the
// header; every line after it applied, blank, or kept as it was among the
// unreadable lines, the first of them named; written and read again, the
// same layout, and written again, the same bytes; loaded from a file, the
// same layout and the one message; the check never throws and, where it
// passes, the layout reads an empty file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/layout.h"
#include "convert/layout_file.h"
#include "convert/layout_reader.h"
#include "fuzz_support.h"
#include "text/texts.h"

namespace {

using qv::fuzz::DescribeLines;
using qv::fuzz::Fail;
using qv::fuzz::Quoted;

// Lines end at CR LF, a lone CR or a lone LF; 0x1A ends the file; a final
// line end adds no line.
std::vector<std::string> LayoutLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1A') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

bool Blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qv::Layout layout;
  std::size_t first_unreadable = 0;
  bool read = false;
  try {
    read = qv::ReadLayout(bytes, layout, first_unreadable);
  } catch (const std::exception& e) {
    Fail(std::string("ReadLayout threw: ") + e.what());
  }
  const std::vector<std::string> lines = LayoutLines(bytes);
  const bool header = !lines.empty() && lines[0] == qv::texts::kLayoutHeader;
  FUZZ_CHECK(read == header, "read or refused wrongly: " + Quoted(bytes));
  if (!read) {
    FUZZ_CHECK(layout == qv::Layout() && first_unreadable == 0,
               "a refused file changed the layout");
    return 0;
  }

  // The unreadable lines are lines of the file, in order, none blank; the
  // first one is named.
  std::size_t next = 1;
  std::size_t first = 0;
  for (const std::string& kept : layout.unreadable) {
    while (next < lines.size() && lines[next] != kept) ++next;
    FUZZ_CHECK(next < lines.size(),
               "kept a line the file does not hold: " + Quoted(kept) + "\nfile " + Quoted(bytes));
    FUZZ_CHECK(!Blank(kept), "kept a blank line");
    if (first == 0) first = next + 1;
    ++next;
  }
  // The first unreadable line is the first line equal to it that was not
  // applied; a file may hold the same line twice, once applied, once not.
  FUZZ_CHECK((first_unreadable == 0) == layout.unreadable.empty(),
             "named a line wrongly: " + std::to_string(first_unreadable));
  FUZZ_CHECK(first_unreadable == 0 || lines[first_unreadable - 1] == layout.unreadable[0],
             "the line named is not the first kept");
  FUZZ_CHECK(first_unreadable >= first, "named a line before the first kept");

  // Written and read back: the same layout; written again: the same bytes.
  const std::string written = qv::WriteLayout(layout);
  qv::Layout again;
  std::size_t again_first = 0;
  FUZZ_CHECK(qv::ReadLayout(written, again, again_first), "the written file is refused");
  FUZZ_CHECK(again == layout, "written and read back otherwise:\n" + Quoted(written) + "\nkept" +
                                  DescribeLines(again.unreadable));
  FUZZ_CHECK(qv::WriteLayout(again) == written, "written twice otherwise");
  FUZZ_CHECK(written.starts_with(std::string(qv::texts::kLayoutHeader) + "\r\n"),
             "written without the header");

  // Loaded from a file: the same, with the one message when a line is kept.
  const std::string path = qv::fuzz::ScratchFile("in.edl", bytes);
  qv::fuzz::RecordingDialogs dialogs;
  qv::Layout loaded;
  FUZZ_CHECK(qv::LoadLayoutFile(path, loaded, dialogs) == qv::LayoutFileRead::kRead,
             "the file is not read");
  FUZZ_CHECK(loaded == layout, "the file loads otherwise");
  const std::vector<std::string> shown =
      first_unreadable == 0
          ? std::vector<std::string>{}
          : std::vector<std::string>{
                "I:in.edl: " + std::string(qv::texts::kUnreadableLayoutPrefix) +
                std::to_string(first_unreadable) + std::string(qv::texts::kUnreadableLayoutSuffix)};
  FUZZ_CHECK(dialogs.shown == shown, "showed" + DescribeLines(dialogs.shown));

  // A usable layout reads a file without records.
  if (!qv::LayoutRefusal(layout)) {
    const qv::LayoutResults results(layout, "");
    FUZZ_CHECK(results.groups().empty() && results.notes().empty(), "an empty file gave rows");
  }
  return 0;
}
