// UTF-8 files through the main window: a result file opened under the UTF-8
// filter (or with a byte-order mark) gives byte for byte the report of the
// batch converter's "--from utf-8 csv", a file it refuses leaves the memo as
// it was, a report saved as UTF-8 reads back through "--from utf-8", and the
// real file dialogs hand over the filter the user chose and keep it.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>

#include "convert/csv_import.h"
#include "convert/document.h"
#include "support/forms_fixture.h"
#include "support/process.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/QtDialogs.h"

namespace qv {
namespace {

using testing::Action;
using testing::FormsTest;
using testing::ReadBytes;
using testing::WhenModalOpens;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";
const std::string kBom = "\xEF\xBB\xBF";
constexpr int kShiftJisFilter = 1;

// Shift-JIS lines ending in CR LF as UTF-8 text with the same line ends, as a
// spreadsheet saves the sample results.
std::string AsUtf8(std::string_view sjis) {
  std::string utf8;
  for (std::size_t start = 0; start < sjis.size();) {
    std::size_t end = sjis.find("\r\n", start);
    if (end == std::string_view::npos) end = sjis.size();
    utf8 += SjisToUtf8(sjis.substr(start, end - start));
    if (end < sjis.size()) utf8 += "\r\n";
    start = end + 2;
  }
  return utf8;
}

std::string CrLf(std::string_view lf) {
  std::string text;
  for (const char c : lf) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return text;
}

class Utf8FilesTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    std::filesystem::copy_file(kExamples + "default.edb", dir / "default.edb");
    std::filesystem::copy_file(kExamples + "results.csv", dir / "results.csv");
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
  }

  struct BatchResult {
    int status;
    std::string out, err;
  };
  BatchResult Batch(const std::vector<std::string>& args) {
    const int status =
        testing::RunProgram(QV_BATCH_PROGRAM, args, testing::Utf8Of(dir.path()),
                            {.input = {}, .output = dir / "batch.out", .error = dir / "batch.err"});
    return {status, ReadBytes(dir / "batch.out"), ReadBytes(dir / "batch.err")};
  }

  // Opens `file` under `filter`, then saves the document as Shift-JIS; the
  // saved bytes.
  std::string OpenAndSave(const std::string& file, int filter) {
    dialogs.open_files = {dir / file};
    dialogs.open_filters = {filter};
    Action(fmMain, "miOpen")->trigger();
    const std::string saved = dir / "saved.txt";
    std::filesystem::remove(saved);
    dialogs.save_files = {saved};
    Action(fmMain, "miSave")->trigger();
    return ReadBytes(saved);
  }
};

TEST_F(Utf8FilesTest, OpeningAUtf8FileGivesTheBatchConvertersReport) {
  const std::string sample = AsUtf8(ReadBytes(kExamples + "results.csv"));
  ASSERT_NE(sample.find("総蛋白"), std::string::npos);
  std::string lf = sample;
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  struct Case {
    const char* what;
    std::string bytes;
    int filter;
  };
  const Case cases[] = {
      {"the sample, CR LF", sample, kCsvUtf8Filter},
      {"the sample with a byte-order mark", kBom + sample, kCsvUtf8Filter},
      {"the same under the Shift-JIS filter", kBom + sample, kShiftJisFilter},
      {"the sample, LF", lf, kCsvUtf8Filter},
      {"the last line without a line end", "WBC,5400\r\nアルブミン,3.1", kCsvUtf8Filter},
  };
  int n = 0;
  for (const bool high_low : {false, true}) {
    QAction* high_low_item = Action(fmMain, "miHighLow");
    if (high_low_item->isChecked() != high_low) high_low_item->trigger();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string file = "in" + std::to_string(++n) + ".csv";
      WriteBytes(dir / file, c.bytes);
      std::vector<std::string> args = {"--from", "utf-8", "csv", file};
      if (high_low) args.insert(args.begin(), "-H");
      const BatchResult batch = Batch(args);
      ASSERT_EQ(batch.status, 0) << batch.err;
      EXPECT_EQ(OpenAndSave(file, c.filter), batch.out);
    }
  }
  // The UTF-8 sample gives the report of the Shift-JIS sample.
  EXPECT_EQ(OpenAndSave("in1.csv", kCsvUtf8Filter), OpenAndSave("results.csv", kShiftJisFilter));
  EXPECT_EQ(dialogs.messages(), std::vector<testing::Shown>{});
}

// What the batch converter refuses the window refuses too, at the same line
// and column, and the memo keeps its text and its undo steps.
TEST_F(Utf8FilesTest, AFileTheBatchConverterRefusesLeavesTheMemoAsItWas) {
  struct Case {
    std::string bytes;
    int filter;
    int line, column;
  };
  const Case cases[] = {
      {"TP,7.2\r\nアルブミン,3.1\r\nGLU,😀\r\n", kCsvUtf8Filter, 3, 5},
      {kBom + "TP,7.2\r\nAST,4\xFF"
              "5\r\n",
       kShiftJisFilter, 2, 6},
      {ReadBytes(kExamples + "results.csv"), kCsvUtf8Filter, 1, 1},  // Shift-JIS, read as UTF-8
  };
  Memo()->setPlainText(QStringLiteral(" TP 7.2 \n AST 45 "));
  Memo()->document()->clearUndoRedoStacks();
  const Lines before = MemoDoc().Lines();
  for (const Case& c : cases) {
    const std::string place =
        std::to_string(c.line) + "行目 " + std::to_string(c.column) + "文字目";
    SCOPED_TRACE(place);
    WriteBytes(dir / "bad.csv", c.bytes);
    const BatchResult batch = Batch({"--from", "utf-8", "csv", "bad.csv"});
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "");
    EXPECT_NE(batch.err.find("bad.csv: line " + std::to_string(c.line) + ", column " +
                             std::to_string(c.column) + ": "),
              std::string::npos)
        << batch.err;

    dialogs.shown.clear();
    dialogs.open_files = {dir / "bad.csv"};
    dialogs.open_filters = {c.filter};
    Action(fmMain, "miOpen")->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(SjisToUtf8(dialogs.messages()[0].text).starts_with("bad.csv: " + place + ": "))
        << SjisToUtf8(dialogs.messages()[0].text);
    EXPECT_EQ(MemoDoc().Lines(), before);
    EXPECT_FALSE(Memo()->document()->isUndoAvailable());
  }
}

// The UTF-8 save: the batch converter's "--to utf-8" report with CR LF line
// ends, and read back through "--from utf-8" the report of the Shift-JIS save.
TEST_F(Utf8FilesTest, AReportSavedAsUtf8ReadsBackThroughTheBatchConverter) {
  Action(fmMain, "miHighLow")->trigger();
  dialogs.open_files = {dir / "results.csv"};
  Action(fmMain, "miOpen")->trigger();
  dialogs.save_files = {dir / "report8.txt"};
  dialogs.save_filters = {kTextUtf8Filter};
  Action(fmMain, "miSave")->trigger();
  const BatchResult batch = Batch({"-H", "--to", "utf-8", "csv", "results.csv"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(ReadBytes(dir / "report8.txt"), CrLf(batch.out));

  // Text to convert, odd bytes and all, saved both ways and converted by the
  // batch converter from each.
  const std::string pasted = ReadBytes(kExamples + "pasted.txt");
  Memo()->setPlainText(ui::ToQString(pasted + "\x80\xFD \xB1 \r\n TP \x81\xCA 7 \r\n")
                           .replace(QStringLiteral("\u240D\u240A"), QStringLiteral("\n")));
  dialogs.save_files = {dir / "text8.txt", dir / "text.txt"};
  dialogs.save_filters = {kTextUtf8Filter, kShiftJisFilter};
  Action(fmMain, "miSave")->trigger();
  Action(fmMain, "miSave")->trigger();
  EXPECT_EQ(Utf8ToSjis(ReadBytes(dir / "text8.txt")), ReadBytes(dir / "text.txt"));
  const BatchResult from_utf8 = Batch({"-H", "--from", "utf-8", "convert", "text8.txt"});
  const BatchResult from_sjis = Batch({"-H", "convert", "text.txt"});
  ASSERT_EQ(from_utf8.status, 0) << from_utf8.err;
  EXPECT_EQ(from_utf8.out, from_sjis.out);
  EXPECT_NE(from_sjis.out.find("TP 7.2 g/dL"), std::string::npos);
}

// The shared dialogs of the program (Qt's, under the offscreen platform),
// chosen from as a user does: the filter chosen says how the file is read or
// written, and each dialog opens on it again for the same command.
TEST_F(Utf8FilesTest, TheFileDialogsHandOverTheFilterAndKeepIt) {
  ui::QtDialogs qt_dialogs;
  qt_dialogs.MakeFileDialogs(*fmMain);
  UseDialogs(&qt_dialogs);
  WriteBytes(dir / "utf8.csv", "総蛋白,7.2\r\nアルブミン,3.1\r\n");
  // The filters as the dialogs list them: by their descriptions.
  const auto descriptions = [](std::string_view filter) {
    QStringList listed;
    const QStringList parts = ui::ToQString(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) listed << parts[i];
    return listed;
  };
  const QStringList csv_filters = descriptions(texts::kCsvFilter);
  const QStringList text_filters = descriptions(texts::kTextFilter);
  ASSERT_EQ(csv_filters.size(), 3);
  ASSERT_EQ(text_filters.size(), 3);

  // Opens on `expected`, chooses the filter `steps` down (or up) the list,
  // then the file at `path` (none: cancels).
  const auto choose = [&](QStringList filters, int expected, int steps, std::string path) {
    WhenModalOpens([=](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->selectedNameFilter(), filters[expected - 1]);
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      for (int i = 0; i < std::abs(steps); ++i) {
        QTest::keyClick(types, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
      }
      EXPECT_EQ(dialog->selectedNameFilter(), filters[expected - 1 + steps]);
      if (path.empty()) {
        dialog->reject();
        return;
      }
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(path));
      QTest::keyClick(name, Qt::Key_Return);
    });
  };

  Action(fmMain, "miHighLow")->trigger();
  const Lines report = {"TP 7.2 g/dL, ", Utf8ToSjis("Alb 3.1 g/dL ↓, ")};
  // UTF-8 comes after the other filters, in both dialogs.
  choose(csv_filters, 1, 2, dir / "utf8.csv");
  Action(fmMain, "miOpen")->trigger();
  EXPECT_EQ(MemoDoc().Lines(), report);

  // The next open starts on the UTF-8 filter; a cancelled dialog keeps it.
  choose(csv_filters, 3, -1, "");
  Action(fmMain, "miOpen")->trigger();
  Memo()->clear();
  choose(csv_filters, 3, 0, dir / "utf8.csv");
  Action(fmMain, "miOpen")->trigger();
  EXPECT_EQ(MemoDoc().Lines(), report);

  // The same dialog for a database starts on the database's own first filter.
  choose(descriptions(texts::kDataBaseFilter), 1, 0, "");
  Action(fmMain, "miLoadDataBase")->trigger();
  EXPECT_FALSE(Items().empty());

  // The save dialog: UTF-8 is its third filter, and it stays chosen.
  choose(text_filters, 1, 2, dir / "report.txt");
  Action(fmMain, "miSave")->trigger();
  EXPECT_EQ(ReadBytes(dir / "report.txt"), "TP 7.2 g/dL, \r\nAlb 3.1 g/dL ↓, \r\n");
  choose(text_filters, 3, -2, dir / "report-sjis.txt");
  Action(fmMain, "miSave")->trigger();
  EXPECT_EQ(ReadBytes(dir / "report-sjis.txt"), report[0] + "\r\n" + report[1] + "\r\n");
  UseDialogs(&dialogs);
}

}  // namespace
}  // namespace qv
