// The CSV import against the step-by-step route. The input is split as
// fuzz_support.h's SplitRouteInput says: an options byte, item records up to
// the first NUL, then the result file. Both routes start from the same
// document; they must leave the same lines, show the same messages and fail
// with the same error; without an error the document holds one line per line
// of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/csv_import.h"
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
  bool returned = false;
};

template <class Route>
Outcome Run(Route route) {
  Outcome o;
  qv::fuzz::RecordingDialogs dialogs;
  qv::LineDocument document({"the document before", ""});
  try {
    o.returned = route(document, dialogs);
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
  const std::string path = qv::fuzz::ScratchFile("in.csv", in.body);

  const Outcome shipped = Run([&](qv::Document& document, qv::Dialogs& dialogs) {
    return qv::ImportCsvFile(path, database, document, dialogs, in.options);
  });
  const Outcome reference = Run([&](qv::Document& document, qv::Dialogs& dialogs) {
    return qv::testing::reference::ImportCsvFile(path, database, document, dialogs, in.options);
  });
  const auto what = [&] {
    return "items:" + qv::fuzz::DescribeItems(in.items) + "\nhigh_low " +
           (in.options.high_low ? "on" : "off") + ", separator '" + in.options.separator +
           "'\nfile " + Quoted(in.body) + "\nshipped:" + Describe(shipped) +
           "\nreference:" + Describe(reference);
  };
  FUZZ_CHECK(shipped.returned == reference.returned && shipped.lines == reference.lines &&
                 shipped.shown == reference.shown && shipped.threw == reference.threw &&
                 shipped.error == reference.error,
             "the routes differ\n" + what());
  FUZZ_CHECK(shipped.returned || shipped.threw, "the import stopped early\n" + what());
  if (!shipped.threw) {
    FUZZ_CHECK(shipped.lines.size() == qv::fuzz::ReferenceLines(in.body).size(),
               "not one line per line read\n" + what());
  }
  return 0;
}
