// The text-file reader on any bytes: ForEachLine and SplitLines give exactly
// the lines of the byte-by-byte rules, no line holds a CR, and the lines
// written as a file read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "text/textfile.h"

using qv::fuzz::DescribeLines;
using qv::fuzz::Quoted;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = qv::fuzz::ReferenceLines(bytes);

  // The text part ends at the first 0x1A.
  std::size_t text_size = 0;
  while (text_size < size && data[text_size] != 0x1A) ++text_size;
  const std::string_view text = qv::TextPart(bytes);
  FUZZ_CHECK(text.data() == bytes.data() && text.size() == text_size,
             "TextPart of " + Quoted(bytes) + " is " + Quoted(text));

  std::vector<std::string> each;
  qv::ForEachLine(bytes, [&](std::string_view line) {
    FUZZ_CHECK(line.find('\r') == std::string_view::npos, "a line with CR: " + Quoted(line));
    FUZZ_CHECK(line.data() >= bytes.data() && line.data() + line.size() <= bytes.data() + text_size,
               "a line outside the text part");
    each.emplace_back(line);
  });
  FUZZ_CHECK(each == expected, "ForEachLine of " + Quoted(bytes) + " gave" + DescribeLines(each) +
                                   "\nexpected" + DescribeLines(expected));

  const std::vector<std::string_view> split = qv::SplitLines(bytes);
  FUZZ_CHECK(std::vector<std::string>(split.begin(), split.end()) == expected,
             "SplitLines of " + Quoted(bytes) + " differs from ForEachLine");

  // The file reader reads what it was given, and lines written as a file
  // (each followed by CR LF) read back as the same lines.
  const std::string path = qv::fuzz::ScratchFile("in.txt", bytes);
  FUZZ_CHECK(qv::ReadTextFile(path) == expected, "ReadTextFile of " + Quoted(bytes));
  qv::WriteTextFile(path, expected);
  FUZZ_CHECK(qv::ReadTextFile(path) == expected,
             "written lines did not read back:" + DescribeLines(expected));
  return 0;
}
