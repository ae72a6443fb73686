// Files named on the command line or dropped on the main window, any names:
// ClassifyGivenFile and GivenFilesInOrder against a regular expression of
// the rules. The input is the names, separated by NUL bytes (no name holds
// one). By its extension (after the last dot of the last path element,
// unless that dot starts it), in any case, "edb" is a database file, opened
// as it is, and "edr" a ranges file, which stands for the database file of
// the same name with "edb" in place of its extension; any other name is a
// result file, opened as it is. The databases come first, then the results,
// each kind in the order given.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "convert/given_files.h"
#include "fuzz_support.h"

using qv::GivenFile;
using qv::fuzz::Quoted;

namespace {

GivenFile Reference(const std::string& path) {
  // Path elements end at "/" (and on Windows at "\", which the fuzzer's
  // system does not take).
  static const std::regex with_extension(R"(((?:[\s\S]*/)?[^/]+)\.([^./]*))");
  static const std::regex database("edb", std::regex::icase);
  static const std::regex ranges("edr", std::regex::icase);
  std::smatch match;
  if (std::regex_match(path, match, with_extension)) {
    const std::string extension = match[2];
    if (std::regex_match(extension, database)) return {GivenFile::Kind::kDataBase, path};
    if (std::regex_match(extension, ranges)) {
      return {GivenFile::Kind::kDataBase, match[1].str() + ".edb"};
    }
  }
  return {GivenFile::Kind::kResults, path};
}

std::string Describe(const GivenFile& file) {
  return std::string(file.kind == GivenFile::Kind::kDataBase ? "database " : "results ") +
         Quoted(file.path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> paths;
  for (std::size_t start = 0;;) {
    const std::size_t nul = input.find('\0', start);
    paths.emplace_back(input.substr(start, nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }

  std::vector<GivenFile> databases;
  std::vector<GivenFile> results;
  for (const std::string& path : paths) {
    const GivenFile expected = Reference(path);
    const GivenFile file = qv::ClassifyGivenFile(path);
    FUZZ_CHECK(file.kind == expected.kind && file.path == expected.path,
               Quoted(path) + " is " + Describe(file) + ", not " + Describe(expected));
    (expected.kind == GivenFile::Kind::kDataBase ? databases : results).push_back(expected);
  }
  databases.insert(databases.end(), results.begin(), results.end());
  const std::vector<GivenFile> ordered = qv::GivenFilesInOrder(paths);
  FUZZ_CHECK(ordered.size() == databases.size(), "the files given are not all opened");
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    FUZZ_CHECK(ordered[i].kind == databases[i].kind && ordered[i].path == databases[i].path,
               "file " + std::to_string(i + 1) + " opened is " + Describe(ordered[i]) + ", not " +
                   Describe(databases[i]));
  }
  return 0;
}
