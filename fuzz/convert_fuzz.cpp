// The in-place conversion against the step-by-step route. The input is split
// as fuzz_support.h's SplitRouteInput says: an options byte, item records up
// to the first NUL, then the document, one line per LF-separated piece. The
// shipped route, on each kind of document, must leave the same lines as the
// step-by-step one, show the same messages and fail with the same error;
// without an error the number of lines does not change.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_text.h"
#include "fuzz_support.h"
#include "route_support.h"
#include "support/reference_routes.h"

using qv::fuzz::Describe;
using qv::fuzz::DocumentKind;
using qv::fuzz::Outcome;
using qv::fuzz::RunRoute;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qv::fuzz::RouteInput in =
      qv::fuzz::SplitRouteInput(std::string_view(reinterpret_cast<const char*>(data), size));
  qv::ItemDatabase database;
  for (const qv::Item& item : in.items) database.Append(item);
  std::vector<std::string> before;
  for (const std::string_view line : qv::fuzz::LfLines(in.body)) before.emplace_back(line);

  const Outcome reference =
      RunRoute(DocumentKind::kLines, before, [&](qv::Document& document, qv::Dialogs& dialogs) {
        qv::testing::reference::ConvertDocument(database, document, dialogs, in.options);
        return true;
      });
  const auto what = [&](const char* kind, const Outcome& shipped) {
    return std::string(kind) + " document\nitems:" + qv::fuzz::DescribeItems(in.items) +
           "\nhigh_low " + (in.options.high_low ? "on" : "off") +
           (in.options.judge_qualified ? ", -J" : "") + ", separator '" +
           in.options.separator + "'\ndocument:" + qv::fuzz::DescribeLines(before) +
           "\nshipped:" + Describe(shipped) + "\nreference:" + Describe(reference);
  };
  FUZZ_CHECK(reference.lines.size() == before.size(),
             "the number of lines changed\n" + what("reference", reference));
  for (const auto& [kind, name] :
       {std::pair{DocumentKind::kLines, "line list"}, std::pair{DocumentKind::kStaged, "staged"},
        std::pair{DocumentKind::kStream, "streamed"}}) {
    const Outcome shipped =
        RunRoute(kind, before, [&](qv::Document& document, qv::Dialogs& dialogs) {
          qv::ConvertDocument(database, document, dialogs, in.options);
          return true;
        });
    FUZZ_CHECK(shipped == reference, "the routes differ on the " + what(name, shipped));
  }
  return 0;
}
