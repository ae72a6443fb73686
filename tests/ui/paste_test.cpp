// Text pasted into the main window, converted there and saved gives byte for
// byte what the batch converter's convert gives for the same text in a file,
// whatever its line ends.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

#include "support/forms_fixture.h"
#include "support/process.h"
#include "text/sjis.h"
#include "ui/Bridge.h"

namespace qv {
namespace {

using testing::FormsTest;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";

// The text as another program puts it on the clipboard: its characters, with
// real line breaks where the bytes have CR and LF.
QString AsClipboardText(std::string_view bytes) {
  QString text = ui::ToQString(bytes);
  text.replace(QChar(0x240D), QLatin1Char('\r'));
  text.replace(QChar(0x240A), QLatin1Char('\n'));
  return text;
}

class PasteTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    std::filesystem::copy_file(kExamples + "default.edb", dir / "default.edb");
    Start();
  }

  // Pastes `bytes` into the empty memo, converts and saves; the saved bytes.
  std::string PasteConvertAndSave(std::string_view bytes, const std::string& saved) {
    auto* memo = fmMain->findChild<QPlainTextEdit*>(QStringLiteral("memMain"));
    memo->clear();
    QApplication::clipboard()->setText(AsClipboardText(bytes));
    memo->paste();
    fmMain->findChild<QAction*>(QStringLiteral("miConvert"))->trigger();
    dialogs.save_files = {dir / saved};
    fmMain->findChild<QAction*>(QStringLiteral("miSave"))->trigger();
    return ReadBytes(dir / saved);
  }

  std::string BatchReport(std::vector<std::string> args) {
    const int status =
        testing::RunProgram(QV_BATCH_PROGRAM, args, testing::Utf8Of(dir.path()),
                            {.input = {}, .output = dir / "batch.out", .error = dir / "batch.err"});
    EXPECT_EQ(status, 0) << ReadBytes(dir / "batch.err");
    return ReadBytes(dir / "batch.out");
  }
};

TEST_F(PasteTest, ConvertingPastedTextGivesTheBatchConvertersBytes) {
  const std::string sample = ReadBytes(kExamples + "pasted.txt");
  std::string lf = sample;
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  std::string cr = lf;
  for (char& c : cr) c = c == '\n' ? '\r' : c;
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"the sample, CR LF", sample},
      {"the sample, LF", lf},
      {"the sample, CR", cr},
      {"mixed, the last line without an end",
       " TP 7.2 g/dL \r\n AST 45 \n ALT 22 U/L \r" + Utf8ToSjis(" 総蛋白 6.0 ")},
      {"empty lines", "\n\r\n TP 7.2 \r\r\n\n"},
  };
  int n = 0;
  for (const bool high_low : {false, true}) {
    auto* high_low_item = fmMain->findChild<QAction*>(QStringLiteral("miHighLow"));
    if (high_low_item->isChecked() != high_low) high_low_item->trigger();
    for (const Case& c : cases) {
      const std::string file = "in" + std::to_string(++n) + ".txt";
      WriteBytes(dir / file, c.text);
      std::vector<std::string> args = {"convert", file};
      if (high_low) args.insert(args.begin(), "-H");
      const std::string saved = PasteConvertAndSave(c.text, "saved" + std::to_string(n) + ".txt");
      EXPECT_FALSE(saved.empty()) << c.what;
      EXPECT_EQ(saved, BatchReport(args)) << c.what << ", High-Low " << high_low;
    }
  }
}

}  // namespace
}  // namespace qv
