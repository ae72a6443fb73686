// The UTF-8 result file import of 開く(&O)... against the Shift-JIS route.
// The input is split as fuzz_support.h's SplitRouteInput says: an options
// byte (bit 2: the file chosen under the Shift-JIS filter, else the UTF-8
// one), item records up to the first NUL, then the file. A file read as
// UTF-8 (the UTF-8 filter, or a leading byte-order mark under any filter)
// must give, on each kind of document, what the step-by-step Shift-JIS route
// gives for its lines (ended by CR LF, CR or LF), each in its strict
// conversion up to the first 0x1A, with the NEC and IBM pairs of the text
// and of the names in their canonical codes; UTF-8 that the strict
// conversion refuses must leave the document as it was, with the one message
// that names the place of the first refusal. Without the mark, the
// Shift-JIS filter reads the file as ImportCsvFile does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/csv_import.h"
#include "convert/utf8_import.h"
#include "fuzz_support.h"
#include "route_support.h"
#include "support/reference_routes.h"
#include "text/sjis.h"
#include "text/textfile.h"
#include "text/texts.h"

using qv::fuzz::Describe;
using qv::fuzz::DocumentKind;
using qv::fuzz::Outcome;
using qv::fuzz::Quoted;
using qv::fuzz::RunRoute;

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// The line and column of `offset` in `text`, counted a character at a time:
// CR LF, CR and LF each end a line, every byte that is not a UTF-8
// continuation byte starts a character.
std::string Place(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t i = 0;
  while (i < offset) {
    if (text[i] == '\r' && i + 1 < offset && text[i + 1] == '\n') {
      i += 2;
      ++line;
      column = 1;
      continue;
    }
    if (text[i] == '\r' || text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
    ++i;
  }
  return std::to_string(line) + std::string(qv::texts::kLineNumberSuffix) + std::to_string(column) +
         std::string(qv::texts::kColumnNumberSuffix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const qv::fuzz::RouteInput in = qv::fuzz::SplitRouteInput(input);
  const bool shift_jis_filter = !input.empty() && (static_cast<unsigned char>(input[0]) & 4) != 0;
  qv::ItemDatabase database;
  for (const qv::Item& item : in.items) database.Append(item);
  const std::string path = qv::fuzz::ScratchFile("in.csv", in.body);
  const std::vector<std::string> before = {"the document before", ""};
  const qv::TextEncoding encoding =
      shift_jis_filter ? qv::TextEncoding::kShiftJis : qv::TextEncoding::kUtf8;
  const auto shipped = [&](DocumentKind kind) {
    return RunRoute(kind, before, [&](qv::Document& document, qv::Dialogs& dialogs) {
      return qv::ImportResultFile(path, encoding, database, document, dialogs, in.options);
    });
  };

  Outcome expected;
  const bool marked = in.body.starts_with(kMark);
  if (shift_jis_filter && !marked) {
    expected = RunRoute(DocumentKind::kLines, before, [&](qv::Document& d, qv::Dialogs& r) {
      return qv::ImportCsvFile(path, database, d, r, in.options);
    });
  } else {
    std::string_view text = in.body;
    if (marked) text.remove_prefix(kMark.size());
    text = text.substr(0, text.find('\x1A'));
    qv::Utf8Refusal refusal;
    const std::optional<std::string> sjis = qv::Utf8ToSjisStrict(text, refusal);
    if (sjis) {
      // The lines, each converted on its own, up to the byte 0x1A.
      std::vector<std::string> lines;
      for (const std::string_view line : qv::SplitPastedLines(text)) {
        std::string converted = qv::CanonicalSjis(*qv::Utf8ToSjisStrict(line, refusal));
        const std::size_t eof = converted.find('\x1A');
        if (eof != std::string::npos) {
          if (eof > 0) lines.push_back(converted.substr(0, eof));
          break;
        }
        lines.push_back(std::move(converted));
      }
      qv::ItemDatabase by_characters;
      for (qv::Item item : in.items) {
        item.Name = qv::CanonicalSjis(item.Name);
        by_characters.Append(std::move(item));
      }
      expected = RunRoute(DocumentKind::kLines, before, [&](qv::Document& d, qv::Dialogs& r) {
        d.Clear();
        for (const std::string& line : lines) {
          qv::testing::reference::ImportCsvLine(line, by_characters, d, r, in.options);
        }
        return true;
      });
    } else {
      expected.lines = before;
      expected.returned = false;
      std::string what;
      if (refusal.character == 0) {
        what = qv::texts::kNotUtf8;
      } else {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(refusal.character));
        what = code + std::string(qv::texts::kNoShiftJisFormSuffix);
      }
      expected.shown = {"I:in.csv: " + Place(text, refusal.offset) + what + "\r\n" +
                        std::string(qv::texts::kReadFailed)};
    }
  }

  const auto what = [&](const char* kind, const Outcome& outcome) {
    return std::string(kind) + " document\nfilter " + (shift_jis_filter ? "Shift-JIS" : "UTF-8") +
           "\nitems:" + qv::fuzz::DescribeItems(in.items) + "\nhigh_low " +
           (in.options.high_low ? "on" : "off") + (in.options.judge_qualified ? ", -J" : "") +
           ", separator '" + in.options.separator + "'\nfile " + Quoted(in.body) +
           "\nshipped:" + Describe(outcome) + "\nexpected:" + Describe(expected);
  };
  for (const auto& [kind, name] :
       {std::pair{DocumentKind::kLines, "line list"}, std::pair{DocumentKind::kStaged, "staged"},
        std::pair{DocumentKind::kStream, "streamed"}}) {
    const Outcome outcome = shipped(kind);
    FUZZ_CHECK(kind == DocumentKind::kStream
                   ? qv::fuzz::AsReport(outcome) == qv::fuzz::AsReport(expected)
                   : outcome == expected,
               "the routes differ on the " + what(name, outcome));
  }
  return 0;
}
