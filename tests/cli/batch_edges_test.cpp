// The batch converter at its edges: lines of any length, standard streams
// the shell closed, signals, the -o file's owner and what names standard
// output, and the order and wording of messages.
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/batch_fixture.h"
#include "support/systems.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::BatchTest;
using testing::ReadBytes;
using testing::Report;
using testing::Result;
using testing::RunBatch;
using testing::RunShell;
using testing::Sjis;
using testing::WriteBytes;

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";
const std::string kNotIn(texts::kNotInDataBase);

// The sample database and its ranges file (K: critical above 6.0) in `dir`.
void UseTheSampleDatabase(const testing::TempDir& dir) {
  for (const char* name : {"default.edb", "default.edr"}) {
    std::filesystem::copy_file(kExamples + name, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// Lines of any length are converted whole: a name, a value or a double-byte
// character past byte 4096 is read as any other, and a line of 4096 bytes
// gives what it always gave.
TEST_F(BatchTest, ConvertsLinesLongerThan4096BytesWhole) {
  UseTheSampleDatabase(dir);
  const std::string long_unknown = " X" + std::string(4100, 'x') + Sjis("あいう");
  WriteBytes(dir / "long.txt", std::string(4093, ' ') + " K 9 \r\n" + long_unknown + "\r\n" +
                                   std::string(4091, ' ') + " K 7 \r\n");
  const Result r = RunBatch(dir, {"-H", "convert", "long.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out ==
              Report({Sjis("K 9 mmol/L ↑↑, "), long_unknown + kNotIn, Sjis("K 7 mmol/L ↑↑, ")}))
      << r.out.substr(0, 200);
  EXPECT_EQ(r.err, "危険値があります。\nK 9 mmol/L\nK 7 mmol/L\n");
}

}  // namespace
}  // namespace qv
