// What the route targets share: a route run on each kind of document the
// program uses, with everything it left behind.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "convert/document.h"
#include "fuzz_support.h"
#include "input.h"
#include "interaction/error_messages.h"
#include "stream_document.h"

namespace qv::fuzz {

// The documents a route writes: the plain list of lines (the tests' and the
// reference's), the program's staging buffer, and the batch converter's
// document, which writes lines out as soon as they are final.
enum class DocumentKind { kLines, kStaged, kStream };

struct Outcome {
  std::vector<std::string> lines;  // the document afterwards
  std::vector<std::string> shown;
  std::string error;  // the message of what the route threw
  bool threw = false;
  bool returned = false;  // the route's own result, where it has one
};

inline bool operator==(const Outcome& a, const Outcome& b) {
  return a.lines == b.lines && a.shown == b.shown && a.error == b.error && a.threw == b.threw &&
         a.returned == b.returned;
}

inline std::string Describe(const Outcome& o) {
  return "\n lines:" + DescribeLines(o.lines) + "\n shown:" + DescribeLines(o.shown) +
         "\n error: " + (o.threw ? Quoted(o.error) : "none");
}

class VectorSink : public batch::LineSink {
 public:
  std::vector<std::string> lines;
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  void WritePieces(std::initializer_list<std::string_view> pieces) override {
    std::string& line = lines.emplace_back();
    for (const std::string_view piece : pieces) line.append(piece);
  }
  // Rooms as the report's sinks give them, so that the lines a route
  // writes in place are checked too: the bytes written there, read back at
  // each CR LF (see AsReport).
  char* LineRoom(std::size_t size) override {
    room_.assign(size, '\xEE');
    return room_.data();
  }
  void LinesWritten(char* end) override {
    std::string_view bytes(room_.data(), static_cast<std::size_t>(end - room_.data()));
    FUZZ_CHECK(bytes.ends_with("\r\n"),
               "lines written in place without their CR LF: " + Quoted(bytes));
    while (!bytes.empty()) {
      const std::size_t line_end = bytes.find("\r\n");
      lines.emplace_back(bytes.substr(0, line_end));
      bytes.remove_prefix(line_end + 2);
    }
  }

 private:
  std::string room_;
};

// The outcome's lines as the batch converter's report holds them, each
// followed by CR LF, read back at each CR LF: where a line holds a CR LF of
// its own (an item whose unit has one, which only the items a target makes
// can hold), the lines written in place tell no other line ends.
inline Outcome AsReport(Outcome o) {
  std::string bytes;
  for (const std::string& line : o.lines) bytes.append(line).append("\r\n");
  o.lines.clear();
  for (std::string_view rest = bytes; !rest.empty();) {
    const std::size_t line_end = rest.find("\r\n");
    o.lines.emplace_back(rest.substr(0, line_end));
    rest.remove_prefix(line_end + 2);
  }
  return o;
}

// Runs `route(document, dialogs)`, which returns the route's result, on a
// document of `kind` that holds `before`.
template <class Route>
Outcome RunRoute(DocumentKind kind, const std::vector<std::string>& before, Route route) {
  Outcome o;
  RecordingDialogs dialogs;
  LineDocument lines(before);
  StagedDocument staged([&] { return before; });
  VectorSink sink;
  batch::ListedLines before_lines(std::vector<std::string_view>(before.begin(), before.end()));
  batch::StreamDocument stream(before_lines, sink);
  Document& document = kind == DocumentKind::kLines    ? static_cast<Document&>(lines)
                       : kind == DocumentKind::kStaged ? static_cast<Document&>(staged)
                                                       : static_cast<Document&>(stream);
  try {
    o.returned = route(document, dialogs);
  } catch (const Error& e) {
    o.threw = true;
    o.error = ErrorMessage(e);
  } catch (const std::exception& e) {
    o.threw = true;
    o.error = std::string("not an Error: ") + e.what();
  }
  switch (kind) {
    case DocumentKind::kLines:
      o.lines = lines.lines();
      break;
    case DocumentKind::kStaged:
      o.lines = staged.lines();
      break;
    case DocumentKind::kStream:
      stream.Finish();
      o.lines = sink.lines;
      break;
  }
  o.shown = dialogs.shown;
  return o;
}

}  // namespace qv::fuzz
