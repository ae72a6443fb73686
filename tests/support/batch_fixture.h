// The batch converter run as a process, as a script runs it, in a folder of
// its own with a small database, a result file and a text to convert.
// QV_BATCH_PROGRAM names the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv::testing {

struct Result {
  int status;
  std::string out;  // bytes
  std::string err;  // UTF-8 text
};

// Runs the program in `dir` with `args`, standard output to `out` (a file name).
inline Result RunBatch(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& out = {}) {
  const std::string out_path = out.empty() ? dir / ".stdout" : out;
  const std::string err_path = dir / ".stderr";
  const int status = RunProgram(QV_BATCH_PROGRAM, args, Utf8Of(dir.path()),
                                {.input = {}, .output = out_path, .error = err_path});
  Result result{status, {}, ReadBytes(err_path)};
  if (out.empty()) result.out = ReadBytes(out_path);
  return result;
}

// Runs the program with standard input from the file `input` (in `dir`),
// standard output and standard error to one file, as "2>&1" does: `out` is
// what both wrote, in order.
inline Result RunBatchJoined(const TempDir& dir, const std::vector<std::string>& args,
                             const std::string& input = {}) {
  const std::string joined = dir / ".joined";
  const int status =
      RunProgram(QV_BATCH_PROGRAM, args, Utf8Of(dir.path()),
                 {.input = input.empty() ? "" : dir / input, .output = joined, .error = joined});
  return Result{status, ReadBytes(joined), {}};
}

// Runs a shell script in `dir`, with $Q the batch converter; standard output
// and standard error to one file. POSIX only.
inline Result RunShell(const TempDir& dir, const std::string& script) {
  const std::string out = dir / ".shell";
  const int status =
      RunProgram("/bin/sh", {"-c", "Q='" + std::string(QV_BATCH_PROGRAM) + "'; " + script},
                 Utf8Of(dir.path()), {.input = {}, .output = out, .error = out});
  return Result{status, ReadBytes(out), {}};
}

inline std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// The report as saving the document would write it.
inline std::string Report(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

inline const std::string kHeader = std::string(texts::kDataBaseHeader) + "\r\n";

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir / "default.edb", kHeader + "TP,TP,1,g/dl,6.5,8.3\r\n" +
                                        Sjis("アルブミン,Alb,1,g/dl,3.8,5.3\r\n") +
                                        "BIG,BIG,1e4000,u,,\r\n");
    WriteBytes(dir / "in.csv", "TP,7.2\r\n" + Sjis("アルブミン,3.1\r\n") + "GLU,95\r\n");
    WriteBytes(dir / "in.txt", " TP 8.4 g/dl \r\n GLU 95 \r\n");
  }
  TempDir dir;
};

}  // namespace qv::testing
