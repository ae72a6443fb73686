// The floor the batch converter is measured against: reads a file whole
// into memory, as the converter reads its input, and finds its line ends
// (CR, then an LF after it) with memchr, printing how many lines it holds.
// Usage: memchr_reader FILE
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: memchr_reader FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) return 1;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (size < 0) return 1;
  const auto capacity = static_cast<std::size_t>(size) + 1;
  const std::unique_ptr<char[]> bytes(new char[capacity]);
  const std::size_t read = std::fread(bytes.get(), 1, capacity, file);
  std::fclose(file);
  std::size_t lines = 0;
  const char* p = bytes.get();
  const char* const end = p + read;
  while (p < end) {
    ++lines;
    const char* cr =
        static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (!cr) break;
    p = cr + 1;
    if (p < end && *p == '\n') ++p;
  }
  std::printf("%zu\n", lines);
  return 0;
}
