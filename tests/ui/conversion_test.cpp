// The conversion commands through the main window: the sample files give
// exactly the report lines, the memo is updated as one undo step, and
// messages stand over what the command did so far.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "convert/convert_text.h"
#include "convert/csv_import.h"
#include "convert/document.h"
#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv {
namespace {

using testing::Action;
using testing::FormsTest;
using Lines = std::vector<std::string>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";

class ConversionTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    std::filesystem::copy_file(kExamples + "default.edb", dir / "default.edb");
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
  }
  Lines DocumentLines() { return MemoDoc().Lines(); }
};

TEST_F(ConversionTest, OpeningTheSampleResultsGivesTheirReportLines) {
  struct Case {
    bool high_low;
    Lines expected;
  };
  const std::string not_found(texts::kNotInDataBase);
  const Case cases[] = {
      {false,
       {Sjis("TP 7.2 g/dL, "), Sjis("Alb 3.1 g/dL, "), "AST 45 U/L, ", "ALT 22 U/L, ",
        "Glu 95 mg/dL, ", "HbA1c 6.4 %, ", "Cr 0.82 mg/dL, ", Sjis("WBC 5.4 ×10^3/μL, "),
        Sjis("PLT 12.1 ×10^4/μL, "), "CRP <0.1 mg/dL, ", Sjis("尿蛋白 陰性 , "),
        Sjis("フェリチン") + not_found, "Na 141 mmol/L, "}},
      {true,
       {Sjis("TP 7.2 g/dL, "), Sjis("Alb 3.1 g/dL ↓, "), Sjis("AST 45 U/L ↑, "), "ALT 22 U/L, ",
        "Glu 95 mg/dL, ", Sjis("HbA1c 6.4 % ↑, "), "Cr 0.82 mg/dL, ", Sjis("WBC 5.4 ×10^3/μL, "),
        Sjis("PLT 12.1 ×10^4/μL ↓, "), "CRP <0.1 mg/dL, ", Sjis("尿蛋白 陰性 , "),
        Sjis("フェリチン") + not_found, "Na 141 mmol/L, "}},
  };
  for (const Case& c : cases) {
    QAction* high_low = testing::Action(fmMain, "miHighLow");
    if (high_low->isChecked() != c.high_low) high_low->trigger();
    dialogs.open_files = {kExamples + "results.csv"};
    Action(fmMain, "miOpen")->trigger();
    EXPECT_EQ(DocumentLines(), c.expected) << "High-Low " << c.high_low;
  }
  EXPECT_EQ(dialogs.messages(), std::vector<testing::Shown>{});
}

TEST_F(ConversionTest, ConvertingTheSamplePastedTextGivesItsReportLines) {
  Memo()->setPlainText(ui::ToQString(testing::ReadBytes(kExamples + "pasted.txt"))
                           .replace(QStringLiteral("\u240D\u240A"), QStringLiteral("\n")));
  Action(fmMain, "miConvert")->trigger();
  EXPECT_EQ(
      DocumentLines(),
      (Lines{Sjis("TP 7.2 g/dL, "), Sjis("Alb 3.1 g/dL, "), "AST 45 U/L, ", "ALT 22 U/L, ",
             Sjis("WBC 5.4 ×10^3/μL, "), "CRP <0.1 mg/dL, ", Sjis("尿蛋白 陰性 , "),
             Sjis(" フェリチン 85 ng/mL ") + std::string(texts::kNotInDataBase), "HbA1c 6.4 %, "}));
}

TEST_F(ConversionTest, AWholeImportOrConversionIsOneUndoStep) {
  Memo()->setPlainText(QStringLiteral(" AST 45 U/L \n ALT 22 U/L \n"));
  Memo()->document()->clearUndoRedoStacks();
  fmMain->miConvertClick();
  EXPECT_EQ(DocumentLines(), (Lines{"AST 45 U/L, ", "ALT 22 U/L, "}));
  dialogs.open_files = {kExamples + "results.csv"};
  fmMain->miOpenClick();
  EXPECT_EQ(DocumentLines().size(), 13u);
  Memo()->undo();
  EXPECT_EQ(DocumentLines(), (Lines{"AST 45 U/L, ", "ALT 22 U/L, "}));
  Memo()->undo();
  EXPECT_EQ(DocumentLines(), (Lines{" AST 45 U/L ", " ALT 22 U/L "}));
}

// Undo and redo, by key, by the context menu or by the memo's own call, go
// through the typing and the commands in order: each command one step back
// to the text it began with, with that text's own steps before it; an edit
// after an undo leaves nothing to redo.
TEST_F(ConversionTest, UndoAndRedoGoThroughTypingAndCommandsInOrder) {
  Memo()->setPlainText(QString());
  Memo()->setFocus();
  QTest::keyClicks(Memo(), QStringLiteral(" AST 45 "));
  dialogs.open_files = {kExamples + "results.csv"};
  const QString typed = Memo()->toPlainText();
  fmMain->miConvertClick();
  const QString converted = Memo()->toPlainText();
  Action(fmMain, "miOpen")->trigger();
  const QString opened = Memo()->toPlainText();
  ASSERT_NE(converted, typed);
  ASSERT_NE(opened, converted);

  const auto context_menu_undo = [&](const char* name) {
    QMenu* menu = nullptr;
    QTimer::singleShot(0, [&] {
      menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name) && action->isEnabled()) action->trigger();
      }
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            Memo()->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Memo()->viewport(), &event);
    QTest::qWait(50);
  };
  QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Memo()->toPlainText(), converted);
  context_menu_undo("edit-undo");
  EXPECT_EQ(Memo()->toPlainText(), typed);
  Memo()->undo();  // the typing's own steps
  EXPECT_NE(Memo()->toPlainText(), typed);
  QTest::keyClick(Memo(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Memo()->toPlainText(), typed);
  Memo()->redo();
  EXPECT_EQ(Memo()->toPlainText(), converted);
  context_menu_undo("edit-redo");
  EXPECT_EQ(Memo()->toPlainText(), opened);
  EXPECT_FALSE(Memo()->RedoAvailable());

  // Back to the conversion's text, an edit: the import is gone for good.
  Memo()->undo();
  EXPECT_EQ(Memo()->toPlainText(), converted);
  QTest::keyClicks(Memo(), QStringLiteral("x"));
  EXPECT_FALSE(Memo()->RedoAvailable());
  Memo()->redo();
  EXPECT_NE(Memo()->toPlainText(), opened);
  Memo()->undo();
  EXPECT_EQ(Memo()->toPlainText(), converted);
}

// Replacing a line keeps its line break as it was: a last line typed without
// Enter stays without one, so that copying it gives no line break after it.
TEST_F(ConversionTest, AReplacedLastLineKeepsHavingNoLineBreak) {
  struct Case {
    QString typed;
    QString converted;
  };
  const Case cases[] = {
      {QStringLiteral(" ALT 22 "), QStringLiteral("ALT 22 U/L, ")},
      {QStringLiteral(" AST 45 \n ALT 22 "), QStringLiteral("AST 45 U/L, \nALT 22 U/L, ")},
      {QStringLiteral(" ALT 22 \n"), QStringLiteral("ALT 22 U/L, \n")},
      {QStringLiteral(" ALT 22 \n\n AST 45 "), QStringLiteral("ALT 22 U/L, \n") +
                                                   ui::ToQString(texts::kNotInDataBase) +
                                                   QStringLiteral("\nAST 45 U/L, ")},
  };
  for (const bool wrap : {false, true}) {
    if (Action(fmMain, "miWordWrap")->isChecked() != wrap) Action(fmMain, "miWordWrap")->trigger();
    for (const Case& c : cases) {
      Memo()->setPlainText(c.typed);
      Action(fmMain, "miConvert")->trigger();
      EXPECT_EQ(Memo()->toPlainText(), c.converted) << c.typed.toStdString() << ", wrap " << wrap;
      Memo()->selectAll();
      Action(fmMain, "miCopy")->trigger();
      EXPECT_EQ(QApplication::clipboard()->text(), c.converted) << c.typed.toStdString();
      Memo()->undo();
      EXPECT_EQ(Memo()->toPlainText(), c.typed) << c.typed.toStdString();
    }
  }
  // Lines added after such a line end it, and each ends with a line break.
  Memo()->setPlainText(QStringLiteral("typed"));
  dialogs.open_files = {kExamples + "results.csv"};
  Action(fmMain, "miOpen")->trigger();
  EXPECT_TRUE(Memo()->toPlainText().endsWith(QStringLiteral("Na 141 mmol/L, \n")));
}

// Records what the memo holds whenever a message shows.
class WatchingDialogs : public testing::FakeDialogs {
 public:
  explicit WatchingDialogs(ui::Memo* memo) : memo_(memo) {}
  std::vector<Lines> seen;
  std::function<void()> on_message = [] {};
  void Information(std::string_view message) override {
    seen.push_back(ui::MemoDocument(*memo_).Lines());
    on_message();
    FakeDialogs::Information(message);
  }
  void ErrorReport(std::string_view message) override {
    seen.push_back(ui::MemoDocument(*memo_).Lines());
    FakeDialogs::ErrorReport(message);
  }

 private:
  ui::Memo* memo_;
};

TEST_F(ConversionTest, MessagesStandOverTheLinesWrittenSoFarAndAnErrorKeepsThem) {
  WatchingDialogs watching(Memo());
  UseDialogs(&watching);
  Items().Clear();
  Items().Append(Item{"A", "A", "1", "u", "", ""});
  Items().Append(Item{"B", "B", "1e4000", "u", "", ""});
  Items().Append(Item{"A", "A2", "1", "u", "", ""});  // a duplicate after an edit
  testing::WriteBytes(dir / "in.csv", "A,1\r\nB,2\r\nA,3\r\nB,1e4000\r\nA,4\r\n");
  watching.open_files = {dir / "in.csv"};
  fmMain->miOpenClick();
  const std::string duplicate = std::string("A").append(texts::kDuplicateInDataBase);
  EXPECT_EQ(watching.messages(),
            (std::vector<testing::Shown>{testing::Info(duplicate), testing::Info(duplicate),
                                         testing::ErrorBox(texts::kOverflowError)}));
  ASSERT_EQ(watching.seen.size(), 3u);
  EXPECT_EQ(watching.seen[0], Lines{});
  EXPECT_EQ(watching.seen[1], (Lines{"A2 1 u, ", "B 2E4000 u, "}));
  const Lines so_far{"A2 1 u, ", "B 2E4000 u, ", "A2 3 u, "};
  EXPECT_EQ(watching.seen[2], so_far);
  EXPECT_EQ(DocumentLines(), so_far);
  Memo()->undo();  // still one undo step
  EXPECT_EQ(DocumentLines(), Lines{});
  UseDialogs(&dialogs);
}

// Records what a document holds whenever a message shows: the reference for
// what the memo must hold then.
class SnapshotDialogs : public testing::FakeDialogs {
 public:
  explicit SnapshotDialogs(const Document& document) : document_(document) {}
  std::vector<Lines> seen;
  void Information(std::string_view message) override {
    seen.push_back(document_.Lines());
    FakeDialogs::Information(message);
  }

 private:
  const Document& document_;
};

// Many messages over a long text: each one stands over the lines written so
// far, and the memo is written only where it changed (the characters added
// over the whole command, to the command's own document, are no more than the
// text it began with and the text it ends with), in one undo step.
TEST_F(ConversionTest, ManyMessagesWriteOnlyWhatChanged) {
  Items().Clear();
  Items().Append(Item{"A", "A", "1", "u", "", ""});
  Items().Append(Item{"A", "A2", "1", "u", "", ""});  // every A line shows a message
  std::string csv;
  QString pasted;
  for (int i = 0; i < 500; ++i) {
    csv += (i % 5 ? "A," : "Z,") + std::to_string(i) + "\r\n";
    pasted += QStringLiteral(" A %1 \n").arg(i);
  }
  testing::WriteBytes(dir / "in.csv", csv);

  struct Route {
    const char* name;
    std::function<void()> run;
    std::function<void(Document&, Dialogs&)> reference;
  };
  const Route routes[] = {
      {"import", [&] { fmMain->miOpenClick(); },
       [&](Document& d, Dialogs& r) { ImportCsvFile(dir / "in.csv", Items(), d, r, Options()); }},
      {"conversion", [&] { fmMain->miConvertClick(); },
       [&](Document& d, Dialogs& r) { ConvertDocument(Items(), d, r, Options()); }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    Memo()->setPlainText(pasted);
    Memo()->document()->clearUndoRedoStacks();
    const Lines original = DocumentLines();
    LineDocument reference(original);
    SnapshotDialogs expected(reference);
    expected.open_files = {dir / "in.csv"};
    route.reference(reference, expected);

    WatchingDialogs watching(Memo());
    watching.open_files = {dir / "in.csv"};
    // Every character written to the documents the memo shows: a document
    // first shown counts with all its text.
    long long added = 0;
    std::vector<const QTextDocument*> counted;
    std::vector<QMetaObject::Connection> counting;
    const int before = Memo()->document()->characterCount();
    const auto count = [&] {
      const QTextDocument* shown = Memo()->document();
      if (std::find(counted.begin(), counted.end(), shown) != counted.end()) return;
      if (!counted.empty()) added += shown->characterCount();
      counted.push_back(shown);
      counting.push_back(
          QObject::connect(shown, &QTextDocument::contentsChange,
                           [&](int, int, int chars_added) { added += chars_added; }));
    };
    count();
    watching.on_message = count;
    UseDialogs(&watching);
    route.run();
    count();
    for (const QMetaObject::Connection& connection : counting) QObject::disconnect(connection);
    UseDialogs(&dialogs);

    EXPECT_EQ(watching.messages().size(), expected.messages().size());
    EXPECT_TRUE(watching.seen == expected.seen);
    EXPECT_EQ(DocumentLines(), reference.lines());
    EXPECT_LE(added, before + Memo()->document()->characterCount());
    Memo()->undo();
    EXPECT_EQ(DocumentLines(), original);
  }
}

// A command whose first write changes nothing (an empty memo, a message before
// any line) is still its own undo step: Ctrl+Z does not also undo the edit
// before it.
TEST_F(ConversionTest, UndoNeverTakesTheEditBeforeTheCommand) {
  Items().Clear();
  Items().Append(Item{"A", "A", "1", "u", "", ""});
  Items().Append(Item{"A", "A2", "1", "u", "", ""});
  testing::WriteBytes(dir / "in.csv", "A,1\r\nA,2\r\n");
  Memo()->setPlainText(QString());
  Memo()->insertPlainText(QStringLiteral("hello"));
  Memo()->selectAll();
  Memo()->cut();
  ASSERT_EQ(DocumentLines(), Lines{});
  dialogs.open_files = {dir / "in.csv"};
  fmMain->miOpenClick();
  EXPECT_EQ(DocumentLines(), (Lines{"A2 1 u, ", "A2 2 u, "}));
  Memo()->undo();
  EXPECT_EQ(DocumentLines(), Lines{});
}

// A line longer than 4096 bytes is converted whole: nothing of it is lost
// from the text area, and a value past byte 4096 is read.
TEST_F(ConversionTest, ConvertingReadsLinesLongerThan4096BytesWhole) {
  const std::string unknown = " X" + std::string(4100, 'x') + Sjis("あいう");
  Memo()->setPlainText(ui::ToQString(std::string(4093, ' ') + " AST 45 ") + QStringLiteral("\n") +
                       ui::ToQString(unknown) + QStringLiteral("\n"));
  Action(fmMain, "miConvert")->trigger();
  EXPECT_EQ(DocumentLines(), (Lines{"AST 45 U/L, ", unknown + std::string(texts::kNotInDataBase)}));
}

TEST_F(ConversionTest, WithWordWrapConversionWorksOnTheDisplayedLines) {
  Action(fmMain, "miWordWrap")->setChecked(true);
  Memo()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // One paragraph far wider than the window, and a short one.
  std::string paragraph;
  for (int i = 0; i < 40; ++i) paragraph += " AST 45 U/L";
  Memo()->setPlainText(ui::ToQString(paragraph) + QStringLiteral("\n ALT 22 U/L "));
  QApplication::processEvents();
  const Lines pieces = DocumentLines();
  ASSERT_GT(pieces.size(), 2u);
  EXPECT_EQ(pieces.back(), " ALT 22 U/L ");

  // Each displayed piece is converted on its own, and its result takes its place.
  LineDocument expected(pieces);
  testing::FakeDialogs none;
  ConvertDocument(Items(), expected, none, Options());
  std::string first;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) first += expected.lines()[i];
  fmMain->miConvertClick();
  const QTextDocument* text = Memo()->document();
  EXPECT_EQ(ui::FromQString(text->firstBlock().text()), first);
  EXPECT_EQ(ui::FromQString(text->firstBlock().next().text()), "ALT 22 U/L, ");
  EXPECT_NE(first.find("AST 45 U/L, "), std::string::npos);
  Memo()->undo();  // one undo step here too
  EXPECT_EQ(DocumentLines(), pieces);
}

}  // namespace
}  // namespace qv
