// The in-place conversion against the step-by-step route. The input is split
// as fuzz_support.h's SplitRouteInput says: an options byte, item records up
// to the first NUL, then the document, one line per LF-separated piece. Both
// routes must leave the same lines, show the same messages and fail with the
// same error; without an error the number of lines does not change.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_text.h"
#include "fuzz_support.h"
#include "support/reference_routes.h"

namespace {

using qv::fuzz::DescribeLines;
using qv::fuzz::Quoted;

struct Outcome {
  std::vector<std::string> lines;
  std::vector<std::string> shown;
  std::string error;  // the message of what the route threw
  bool threw = false;
};

template <class Route>
Outcome Run(const std::vector<std::string>& before, Route route) {
  Outcome o;
  qv::fuzz::RecordingDialogs dialogs;
  qv::LineDocument document(before);
  try {
    route(document, dialogs);
  } catch (const qv::Error& e) {
    o.threw = true;
    o.error = e.message();
  } catch (const std::exception& e) {
    o.threw = true;
    o.error = std::string("not an Error: ") + e.what();
  }
  o.lines = document.lines();
  o.shown = dialogs.shown;
  return o;
}

std::string Describe(const Outcome& o) {
  return "\n lines:" + DescribeLines(o.lines) + "\n shown:" + DescribeLines(o.shown) +
         "\n error: " + (o.threw ? Quoted(o.error) : "none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qv::fuzz::RouteInput in =
      qv::fuzz::SplitRouteInput(std::string_view(reinterpret_cast<const char*>(data), size));
  qv::ItemDatabase database;
  for (const qv::Item& item : in.items) database.Append(item);
  std::vector<std::string> before;
  for (const std::string_view line : qv::fuzz::LfLines(in.body)) before.emplace_back(line);

  const Outcome shipped = Run(before, [&](qv::Document& document, qv::Dialogs& dialogs) {
    qv::ConvertDocument(database, document, dialogs, in.options);
  });
  const Outcome reference = Run(before, [&](qv::Document& document, qv::Dialogs& dialogs) {
    qv::testing::reference::ConvertDocument(database, document, dialogs, in.options);
  });
  const auto what = [&] {
    return "items:" + qv::fuzz::DescribeItems(in.items) + "\nhigh_low " +
           (in.options.high_low ? "on" : "off") + ", separator '" + in.options.separator +
           "'\ndocument:" + DescribeLines(before) + "\nshipped:" + Describe(shipped) +
           "\nreference:" + Describe(reference);
  };
  FUZZ_CHECK(shipped.lines == reference.lines && shipped.shown == reference.shown &&
                 shipped.threw == reference.threw && shipped.error == reference.error,
             "the routes differ\n" + what());
  FUZZ_CHECK(shipped.lines.size() == before.size(), "the number of lines changed\n" + what());
  return 0;
}
