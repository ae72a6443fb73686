// Text pasted into the main window, converted there and saved gives byte for
// byte what the batch converter's convert gives for the same text in a file,
// whatever its line ends.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>

#include "support/forms_fixture.h"
#include "support/process.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv {
namespace {

using testing::Action;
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

// Characters that Shift-JIS has no code for, as lab systems and other
// programs write them, come through the window as Windows brings them to the
// program, and the batch converter's UTF-8 gives the same bytes; only what
// has no form at all becomes "?" in the window, which says so once, and is
// refused by the batch converter.
TEST_F(PasteTest, CharactersWithoutAShiftJisCodeComeThroughAsInBothPrograms) {
  const std::string not_found(texts::kNotInDataBase);
  struct Case {
    const char* what;
    QString pasted;
    std::string shown;  // the memo's text as Shift-JIS, before the conversion
    std::string report;
  };
  const Case cases[] = {
      {"micro sign", QString::fromUtf8(" WBC 5400 /\u00B5L "), " WBC 5400 /\x83\xCAL ",
       Utf8ToSjis("WBC 5.4 ×10^3/μL, ")},
      {"micro sign in a name", QString::fromUtf8(" U-\u00B5ALB 12 "),
       " U-\x83\xCA"
       "ALB 12 ",
       " U-\x83\xCA"
       "ALB 12 " +
           not_found},
      {"superscript two", QString::fromUtf8(" eGFR 60 mL/min/1.73m\u00B2 "),
       " eGFR 60 mL/min/1.73m2 ", " eGFR 60 mL/min/1.73m2 " + not_found},
      {"accented letter", QString::fromUtf8(" Caf\u00E9 1 "), " Cafe 1 ", " Cafe 1 " + not_found},
      {"multiplication sign", QString::fromUtf8(" 2\u00D73 "),
       " 2\x81\x7E"
       "3 ",
       " 2\x81\x7E"
       "3 " +
           not_found},
  };
  auto* memo = Memo();
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    memo->clear();
    QApplication::clipboard()->setText(c.pasted);
    memo->paste();
    EXPECT_EQ(ui::FromQString(memo->toPlainText()), c.shown) << c.what;  // shown as it is saved
    Action(fmMain, "miConvert")->trigger();
    const std::string saved = dir / ("saved" + std::to_string(n) + ".txt");
    dialogs.save_files = {saved};
    Action(fmMain, "miSave")->trigger();
    EXPECT_EQ(ReadBytes(saved), c.report + "\r\n") << c.what;
    const std::string file = "in" + std::to_string(n) + ".txt";
    WriteBytes(dir / file, c.pasted.toStdString());  // UTF-8
    EXPECT_EQ(BatchReport({"--from", "utf-8", "convert", file}), ReadBytes(saved)) << c.what;
  }
  EXPECT_EQ(dialogs.messages(), std::vector<testing::Shown>{});

  // An emoji: "?" and one message in the window, a refusal in the batch converter.
  dialogs.shown.clear();
  memo->clear();
  QApplication::clipboard()->setText(QString::fromUtf8(" TP 7.2 \U0001F600\n HDL \U0001F600 "));
  memo->paste();
  EXPECT_EQ(ui::FromQString(memo->toPlainText()), " TP 7.2 ?\n HDL ? ");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.empty(); }, 5000));  // once typing pauses
  EXPECT_EQ(dialogs.shown,
            std::vector<testing::Shown>{testing::Info(ui::UnmappedCharacterMessage(0x1F600))});
  WriteBytes(dir / "emoji.txt", " TP 7.2 \U0001F600\n");
  const int status = testing::RunProgram(
      QV_BATCH_PROGRAM, {"--from", "utf-8", "convert", "emoji.txt"}, testing::Utf8Of(dir.path()),
      {.input = {}, .output = dir / "batch.out", .error = dir / "batch.err"});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadBytes(dir / "batch.err"),
            "quorvantil-batch: emoji.txt: line 1, column 9: U+1F600 has no Shift-JIS form\n");
}

}  // namespace
}  // namespace qv
