// A fuzz target without libFuzzer: runs LLVMFuzzerTestOneInput once on each
// input kept for the target, so that the sanitized test build checks that
// every seed and every fixed finding still passes.
// Usage: <target>_replay <fuzz folder> <target>
//   replays <fuzz folder>/corpus/<target>/* and, when there is such a folder,
//   <fuzz folder>/findings/<target>/*, in name order. A failed check or a
//   sanitizer report ends the program as it ends the fuzzer; the input's name
//   is printed before it runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The files in `folder`, in name order.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <fuzz folder> <target>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path corpus = root / "corpus" / argv[2];
  const fs::path findings = root / "findings" / argv[2];
  std::error_code error;
  if (!fs::is_directory(corpus, error)) {
    std::fprintf(stderr, "no corpus folder %s\n", corpus.string().c_str());
    return 1;
  }
  std::vector<fs::path> files = FilesIn(corpus);
  const std::size_t seeds = files.size();
  if (fs::is_directory(findings, error)) {
    const std::vector<fs::path> kept = FilesIn(findings);
    files.insert(files.end(), kept.begin(), kept.end());
  }
  if (files.empty()) {
    std::fprintf(stderr, "nothing to replay in %s\n", corpus.string().c_str());
    return 1;
  }
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
      return 1;
    }
    std::printf("%s\n", file.string().c_str());
    std::fflush(stdout);
    // A buffer of exactly the input's size, as libFuzzer gives, so that a
    // read past its end is caught.
    const auto copy = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
    std::copy(bytes.begin(), bytes.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
  }
  std::printf("replayed %zu seeds and %zu kept findings\n", seeds, files.size() - seeds);
  return 0;
}
