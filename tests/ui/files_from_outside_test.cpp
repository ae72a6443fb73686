// Files given to the program from outside its menus: named on its command
// line, as Explorer's "Open with" and the desktop entry name them, or dropped
// on the main window. A result file opens as 開く(&O)... opens the file chosen
// with the first filter, after default.edb; a database file loads as
// データベース読込(&B)... loads it, with its ranges file, before any results
// given with it.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Memo.h"

namespace qv {
namespace {

using testing::Action;
using testing::FormsTest;
using testing::Info;
using testing::Shown;
using testing::WriteBytes;
using Messages = std::vector<Shown>;

constexpr char kSoutanpaku[] = "\x91\x8D\x92`\x94\x92";  // 総蛋白
const std::string kHeader = std::string(texts::kDataBaseHeader) + "\r\n";

class FilesFromOutsideTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteBytes(dir / "default.edb", kHeader + kSoutanpaku + ",TP,1,g/dl,6.5,8.3\r\n");
    WriteBytes(dir / "results.csv", std::string(kSoutanpaku) + ",7.2\r\nGLU,95\r\n");
  }

  std::string Path(const char* name) const { return dir / name; }
  std::string MemoBytes() const { return ui::FromQString(Memo()->toPlainText()); }
  // Runs what was queued to run once the event loop runs.
  static void RunQueued() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  const std::string report_ =
      std::string("TP 7.2 g/dl, \nGLU") + std::string(texts::kNotInDataBase) + "\n";
};

// As the program starts with a file named: default.edb first (the report
// needs its item), then the file, with no open dialog.
TEST_F(FilesFromOutsideTest, AResultFileNamedAtStartOpensAfterTheDefaultDatabase) {
  Start();
  application().OpenLater({Path("results.csv")});
  EXPECT_EQ(MemoBytes(), "");  // not before the event loop runs
  RunQueued();
  EXPECT_EQ(MemoBytes(), report_);
  EXPECT_EQ(dialogs.shown, Messages{});
  // One undo step, as 開く(&O)... gives.
  Memo()->undo();
  EXPECT_EQ(MemoBytes(), "");
}

// The first filter, Shift-JIS; a byte-order mark still means UTF-8, as a
// spreadsheet writes it.
TEST_F(FilesFromOutsideTest, AResultFileOpensWithTheFirstFilterAndItsByteOrderMark) {
  Start();
  const std::string utf8 = SjisToUtf8(kSoutanpaku) + ",7.2\r\nGLU,95\r\n";
  WriteBytes(dir / "bom.csv", "\xEF\xBB\xBF" + utf8);
  WriteBytes(dir / "plain.csv", utf8);
  fmMain->OpenGivenFiles({Path("bom.csv")});
  EXPECT_EQ(MemoBytes(), report_);
  // Without the mark the same UTF-8 bytes are read as Shift-JIS: the name
  // is not the item's.
  fmMain->OpenGivenFiles({Path("plain.csv")});
  EXPECT_EQ(MemoBytes(), SjisToUtf8(kSoutanpaku) + std::string(texts::kNotInDataBase) + "\nGLU" +
                             std::string(texts::kNotInDataBase) + "\n");
  EXPECT_EQ(dialogs.shown, Messages{});
}

// A file from outside is a conversion as 開く(&O)... makes one: judged for
// the patient chosen for the next conversion, who then goes back to not
// given for the one after.
TEST_F(FilesFromOutsideTest, AResultFileIsJudgedForThePatientOfTheNextConversion) {
  Start();
  Action(fmMain, "miFemale")->trigger();
  fmMain->OpenGivenFiles({Path("results.csv")});
  EXPECT_EQ(MemoBytes(), report_);
  ASSERT_TRUE(fmMain->judgement().judged().has_value());
  EXPECT_EQ(fmMain->judgement().judged()->sex, Sex::Female);
  EXPECT_EQ(fmMain->judgement().next(), Patient{});
}

TEST_F(FilesFromOutsideTest, AMissingFileSaysSoAndLeavesTheDocument) {
  Start();
  Memo()->setPlainText(QStringLiteral("kept"));
  fmMain->OpenGivenFiles({Path("missing.csv")});
  EXPECT_EQ(MemoBytes(), "kept");
  EXPECT_EQ(dialogs.shown, (Messages{Info(texts::kFileNotFound), Info(texts::kReadFailed)}));
}

// A database given with results is loaded first, with its ranges file,
// whatever the order; a ranges file given stands for its database.
TEST_F(FilesFromOutsideTest, ADatabaseLoadsWithItsRangesBeforeTheResults) {
  WriteBytes(dir / "lab.edb", kHeader + "K,K,1,mmol/L,3.5,5.0\r\n");
  WriteBytes(dir / "lab.edr", std::string(texts::kRangesHeader) + "\r\nK,,,,,,2.5,6.0\r\n");
  WriteBytes(dir / "k.csv", "K,6.8\r\n");
  Start();
  Action(fmMain, "miHighLow")->trigger();
  for (const char* database : {"lab.edb", "lab.edr"}) {
    SCOPED_TRACE(database);
    dialogs.shown.clear();
    Memo()->clear();
    fmMain->OpenGivenFiles({Path("k.csv"), Path(database)});
    EXPECT_EQ(MemoBytes(), "K 6.8 mmol/L" + std::string(texts::kCriticalHighMark) + ", \n");
    ASSERT_EQ(Items().size(), 1u);  // loaded in place of default.edb's
    EXPECT_EQ(Items()[0].Name, "K");
    ASSERT_EQ(dialogs.messages().size(), 1u);  // the critical notice
    EXPECT_EQ(dialogs.messages()[0].text.rfind(texts::kCriticalNotice, 0), 0u);
  }
}

// Files dropped on the text area are the window's to open; text dropped
// there is still inserted as text.
TEST_F(FilesFromOutsideTest, FilesDroppedOnTheWindowOpenAsNamedOnesDo) {
  Start();
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("results.csv")))});
  dropped.setText(QStringLiteral("file:///results.csv"));
  QWidget* target = Memo()->viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(MemoBytes(), "");  // opened once the drop is over, not inserted
  RunQueued();
  EXPECT_EQ(MemoBytes(), report_);

  QMimeData text;
  text.setText(QStringLiteral("TP 7.2"));
  Memo()->clear();
  QDragEnterEvent text_enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &text_enter);
  QDropEvent text_drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &text_drop);
  RunQueued();
  EXPECT_EQ(MemoBytes(), "TP 7.2");
}

TEST(DroppedFiles, AreTheLocalFilesOfTheData) {
  QMimeData data;
  EXPECT_TRUE(ui::DroppedFiles(data).empty());
  data.setText(QStringLiteral("/tmp/a.csv"));
  EXPECT_TRUE(ui::DroppedFiles(data).empty());  // text, not a file
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/\u691C\u67FB.csv")),
                QUrl(QStringLiteral("https://example.com/b.csv"))});
  EXPECT_EQ(ui::DroppedFiles(data), std::vector<std::string>{"/tmp/\xE6\xA4\x9C\xE6\x9F\xBB.csv"});
}

}  // namespace
}  // namespace qv
