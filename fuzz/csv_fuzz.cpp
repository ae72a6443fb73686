// The CSV import against the step-by-step route. The input is split as
// fuzz_support.h's SplitRouteInput says: an options byte, item records up to
// the first NUL, then the result file. The shipped route, on each kind of
// document, must leave the same lines as the step-by-step one, show the same
// messages and fail with the same error; without an error the document holds
// one line per line of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/csv_import.h"
#include "fuzz_support.h"
#include "route_support.h"
#include "support/reference_routes.h"

using qv::fuzz::Describe;
using qv::fuzz::DocumentKind;
using qv::fuzz::Outcome;
using qv::fuzz::Quoted;
using qv::fuzz::RunRoute;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qv::fuzz::RouteInput in =
      qv::fuzz::SplitRouteInput(std::string_view(reinterpret_cast<const char*>(data), size));
  qv::ItemDatabase database;
  for (const qv::Item& item : in.items) database.Append(item);
  const std::string path = qv::fuzz::ScratchFile("in.csv", in.body);
  const std::vector<std::string> before = {"the document before", ""};

  const Outcome reference =
      RunRoute(DocumentKind::kLines, before, [&](qv::Document& document, qv::Dialogs& dialogs) {
        return qv::testing::reference::ImportCsvFile(path, database, document, dialogs, in.options);
      });
  const auto what = [&](const char* kind, const Outcome& shipped) {
    return std::string(kind) + " document\nitems:" + qv::fuzz::DescribeItems(in.items) +
           "\nhigh_low " + (in.options.high_low ? "on" : "off") +
           (in.options.judge_qualified ? ", -J" : "") + ", separator '" + in.options.separator +
           "'\nfile " + Quoted(in.body) + "\nshipped:" + Describe(shipped) +
           "\nreference:" + Describe(reference);
  };
  FUZZ_CHECK(reference.returned || reference.threw,
             "the import stopped early\n" + what("reference", reference));
  if (!reference.threw) {
    FUZZ_CHECK(reference.lines.size() == qv::fuzz::ReferenceLines(in.body).size(),
               "not one line per line read\n" + what("reference", reference));
  }
  for (const auto& [kind, name] :
       {std::pair{DocumentKind::kLines, "line list"}, std::pair{DocumentKind::kStaged, "staged"},
        std::pair{DocumentKind::kStream, "streamed"}}) {
    const Outcome shipped =
        RunRoute(kind, before, [&](qv::Document& document, qv::Dialogs& dialogs) {
          return qv::ImportCsvFile(path, database, document, dialogs, in.options);
        });
    FUZZ_CHECK(kind == DocumentKind::kStream
                   ? qv::fuzz::AsReport(shipped) == qv::fuzz::AsReport(reference)
                   : shipped == reference,
               "the routes differ on the " + what(name, shipped));
  }
  return 0;
}
