// ファイル → SS-MIX2から読込(&M)...: the storage's folder and a patient ID
// typed, the patient's dates listed newest first, the chosen date's current
// messages converted as one report (the one the same results give as a CSV
// file), and every refusal a message with the document as it was.
#include <QAbstractItemModel>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>

#include "support/forms_fixture.h"
#include "support/process.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/ReportListView.h"
#include "ui/StorageDialog.h"

namespace qv {
namespace {

using testing::Action;
using testing::Child;
using testing::FindWindow;
using testing::FormsTest;
using testing::Info;
using testing::ReadBytes;
using testing::WhenModalOpens;
using testing::WriteBytes;
using ui::FromQString;
using ui::ToQString;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// The storage of tests/data/ss-mix2: the patient 0001234567 (female, born
// 1979-06-01) with TP replaced (6.2, flag 0) by 7.2 and ALB 4.4 on
// 2024-01-15, TP 7.0 on 2023-10-02, a date with a replaced message only,
// and TP 6.8 of a date not known.
const std::filesystem::path kStorage = std::filesystem::path(QV_SOURCE_DIR) / "tests/data/ss-mix2";
const std::string kPatient = "0001234567";
const std::string kDayFolder = "000/123/0001234567/20231002/OML-11/";

class StorageDialogTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // ALB's upper limit is below 4.4, so that a mark shows in the report.
    WriteBytes(dir / "default.edb", std::string(texts::kDataBaseHeader) +
                                        "\r\n3A015000002327101,TP,1,g/dL,6.6,8.1\r\n"
                                        "3A010000002327101,ALB,1,g/dL,4.1,4.3\r\n");
    std::filesystem::copy(kStorage, dir / "ss-mix2", std::filesystem::copy_options::recursive);
    root = testing::Utf8Of(dir / "ss-mix2");
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
    Action(fmMain, "miHighLow")->trigger();
  }

  static TfmStorage* Dialog() { return FindWindow<TfmStorage>("fmStorage"); }
  static QLineEdit* Root() { return Child<QLineEdit>(Dialog(), "edRoot"); }
  static QLineEdit* Id() { return Child<QLineEdit>(Dialog(), "edPatientId"); }
  static ui::ReportListView* Dates() { return Child<ui::ReportListView>(Dialog(), "lvDates"); }
  static int Count() { return Dates()->model()->rowCount(); }
  static void Select(int row) { Dates()->setCurrentIndex(Dates()->model()->index(row, 0)); }
  // The dates as the list shows them (UTF-8).
  static std::vector<std::string> Listed() {
    std::vector<std::string> dates;
    for (int r = 0; r < Count(); ++r) {
      dates.push_back(SjisToUtf8(FromQString(Dates()->model()->index(r, 0).data().toString())));
    }
    return dates;
  }
  // Types `text` into `edit` as the user does, over what it holds.
  static void Type(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }

  // Chooses SS-MIX2から読込(&M)...; `answer` acts in the dialog once it is open.
  void RunDialog(std::function<void(TfmStorage*)> answer) {
    bool answered = false;
    WhenModalOpens([&answered, answer](QWidget* modal) {
      ASSERT_EQ(modal, Dialog());
      // The focus is the active window's: wait for it, as a busy machine
      // may make the window manager late.
      ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
      answer(Dialog());
      answered = true;
    });
    Action(fmMain, "miStorage")->trigger();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(Dialog()->isVisible());
  }
  // The dialog answered as the user does: the folder and the ID typed,
  // Enter (the dates listed), the `row`th date selected, Enter.
  void Convert(const std::string& id, int row) {
    RunDialog([&](TfmStorage*) {
      Type(Root(), root);
      Type(Id(), id);
      QTest::keyClick(Id(), Qt::Key_Return);
      Select(row);
      QTest::keyClick(Dates(), Qt::Key_Return);
    });
  }

  // The lines the CSV route gives for `file`, for the patient chosen in the
  // Tools menu: the document after 開く(&O)....
  std::vector<std::string> Csv(const std::string& file, Sex sex, const char* age) {
    dialogs.open_files = {dir / file};
    dialogs.open_filters = {1};
    Action(fmMain, sex == Sex::Female ? "miFemale" : "miMale")->trigger();
    WhenModalOpens([age](QWidget* modal) {
      auto* edit = Child<QLineEdit>(modal, "edAge");
      edit->setText(QString::fromLatin1(age));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Action(fmMain, "miAge")->trigger();
    Action(fmMain, "miOpen")->trigger();
    return MemoDoc().Lines();
  }

  std::string Bar() const {
    return SjisToUtf8(FromQString(Child<QLabel>(fmMain, "lbJudgement")->text()));
  }
  // The document as it was before a command that must leave it: typed text.
  void TypeInDocument() {
    Memo()->setPlainText(QStringLiteral("経過観察"));
    QApplication::processEvents();
  }

  std::string root;
};

TEST_F(StorageDialogTest, ListsThePatientsDatesNewestFirstAndConvertsTheChosenOne) {
  std::string stays;
  RunDialog([&](TfmStorage* dialog) {
    EXPECT_EQ(dialog->windowTitle(), ToQString(texts::kStorageCaption));
    EXPECT_EQ(Child<QLabel>(dialog, "lbPatientId")->buddy(), Id());
    EXPECT_TRUE(Root()->hasFocus());  // nothing chosen yet this run
    Type(Root(), root);
    Type(Id(), kPatient);
    // Enter lists the dates; the dialog stays, the newest selected, the
    // list with the focus. The date with only a replaced message is none.
    QTest::keyClick(Id(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"2024-01-15", "2023-10-02", "日付不明"}));
    EXPECT_EQ(Dates()->currentIndex().row(), 0);
    EXPECT_TRUE(Dates()->hasFocus());
    // A change of the ID: the dates listed were another's.
    Type(Id(), "0001234568");
    EXPECT_EQ(Count(), 0);
    Type(Id(), " " + kPatient + " ");  // spaces around it are no part of it
    Child<QPushButton>(dialog, "btnDates")->click();
    ASSERT_EQ(Count(), 3);
    QTest::keyClick(Dates(), Qt::Key_Return);
  });
  EXPECT_TRUE(dialogs.messages().empty());
  // In the order of the messages' times: ALB (11:00), then TP as replaced
  // at 12:00 (7.2, not the 6.2 of the message it replaced).
  const std::vector<std::string> report = MemoDoc().Lines();
  EXPECT_EQ(report, (std::vector<std::string>{Sjis("ALB 4.4 g/dL ↑, "), Sjis("TP 7.2 g/dL, ")}));
  EXPECT_EQ(Bar(),
            "判定: 0001234567 試験　花子 女性 44.62歳（2024-01-15 採取）　次の変換: 指定なし");

  // The folder is offered again, the ID typed afresh; the second date.
  RunDialog([&](TfmStorage* dialog) {
    EXPECT_EQ(Root()->text().toStdString(), root);
    EXPECT_TRUE(Id()->text().isEmpty());
    EXPECT_TRUE(Id()->hasFocus());
    Type(Id(), kPatient);
    Child<QPushButton>(dialog, "btnOK")->click();
    const QRect second = Dates()->visualRect(Dates()->model()->index(1, 0));
    QTest::mouseDClick(Dates()->viewport(), Qt::LeftButton, {}, second.center());
  });
  EXPECT_EQ(MemoDoc().Lines(), (std::vector<std::string>{Sjis("TP 7 g/dL, ")}));
  EXPECT_EQ(Bar(),
            "判定: 0001234567 試験　花子 女性 44.33歳（2023-10-02 採取）　次の変換: 指定なし");
}

// The report is the one the same results give as a CSV file, for the
// same patient chosen in the Tools menu.
TEST_F(StorageDialogTest, TheReportIsTheOneACsvFileOfTheSameResultsGives) {
  WriteBytes(dir / "same.csv", "3A010000002327101,4.4\r\n3A015000002327101,7.2\r\n");
  const std::vector<std::string> csv = Csv("same.csv", Sex::Female, "44.62");
  ASSERT_EQ(csv.size(), 2u);
  Convert(kPatient, 0);
  EXPECT_EQ(MemoDoc().Lines(), csv);
}

// The patient of the messages judges; a choice in the Tools menu afterwards
// keeps their sex and age, and says so.
TEST_F(StorageDialogTest, AChoiceAfterwardsKeepsTheMessagesPatient) {
  Convert(kPatient, 0);
  const std::vector<std::string> report = MemoDoc().Lines();
  dialogs.shown.clear();
  Action(fmMain, "miMale")->trigger();
  EXPECT_EQ(dialogs.messages(), (std::vector{Info(texts::kFilePatientKept)}));
  EXPECT_EQ(MemoDoc().Lines(), report);
  EXPECT_TRUE(Action(fmMain, "miFemale")->isChecked());
}

// Each refusal says what is wrong, once; the dialog stays for the folder or
// the ID to be typed again, and the document is as it was.
TEST_F(StorageDialogTest, AWrongFolderOrIdSaysSoAndListsNothing) {
  const std::string nowhere = testing::Utf8Of(dir / "nowhere");
  const struct {
    std::string root;
    std::string id;
    std::string message;
  } cases[] = {
      {nowhere, kPatient, nowhere + ": " + std::string(texts::kStorageRootNotFound)},
      {"", kPatient, std::string(texts::kStorageRootMissing)},
      {"", "", std::string(texts::kStorageRootMissing)},
      {"ss-mix2", "0009999999",  // relative to the working folder
       Sjis("患者ID 0009999999 の検査結果(OML-11)はありません。")},
      {"ss-mix2", "123", std::string(texts::kStoragePatientId)},
      {"ss-mix2", "../123/0001234567", std::string(texts::kStoragePatientId)},
      {"ss-mix2", "", std::string(texts::kStoragePatientId)},
  };
  TypeInDocument();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " " + c.id);
    dialogs.shown.clear();
    RunDialog([&](TfmStorage* dialog) {
      Type(Root(), c.root);
      Type(Id(), c.id);
      QTest::keyClick(Id(), Qt::Key_Return);
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(Count(), 0);
      // OK again asks again: it never converts without a date listed.
      Child<QPushButton>(dialog, "btnOK")->click();
      EXPECT_TRUE(dialog->isVisible());
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.messages(), (std::vector{Info(c.message), Info(c.message)}));
    EXPECT_EQ(MemoDoc().Lines(), (std::vector<std::string>{Sjis("経過観察")}));
    EXPECT_EQ(Bar(), "判定: まだ変換していません");
  }
}

// A damaged message among a date's current ones refuses the date: its file,
// line and field named, nothing converted.
TEST_F(StorageDialogTest, ADamagedMessageConvertsNothing) {
  const std::string damaged = "0001234567_20231002_OML-11_O101_20231002100000000_LAB_1";
  WriteBytes(dir / ("ss-mix2/" + kDayFolder + damaged),
             "MSH|^~\\&|LABSYS|QVLAB|SSMIX2|QVHOSP|20231002100000||OUL^R22^OUL_R22|M1|P|2.5\r"
             "PID|||0001234567^^^^PI||^||19791301|F\r"
             "OBX|1|NM|3A015000002327101^^JC10||7.1|g/dL||||F\r");
  Convert(kPatient, 0);  // a first report, which stays
  const std::vector<std::string> report = MemoDoc().Lines();
  const std::string bar = Bar();
  dialogs.shown.clear();
  Convert(kPatient, 1);
  const std::vector<testing::Shown> shown = dialogs.messages();
  ASSERT_EQ(shown.size(), 1u);
  const std::string message = SjisToUtf8(shown.front().text);
  EXPECT_NE(message.find(damaged), std::string::npos) << message;
  EXPECT_NE(message.find("2行目 PID-7: 19791301 は日付として読めません。"), std::string::npos)
      << message;
  EXPECT_EQ(MemoDoc().Lines(), report);
  EXPECT_EQ(Bar(), bar);
}

// キャンセル, Esc and the close box leave everything: the document, and the
// folder offered next time.
TEST_F(StorageDialogTest, CancelLeavesEverything) {
  TypeInDocument();
  const std::function<void(TfmStorage*)> closes[] = {
      [](TfmStorage* dialog) { Child<QPushButton>(dialog, "btnCancel")->click(); },
      [](TfmStorage*) { QTest::keyClick(Dates(), Qt::Key_Escape); },
      [](TfmStorage* dialog) { dialog->close(); },
  };
  for (const auto& close : closes) {
    RunDialog([&](TfmStorage* dialog) {
      EXPECT_TRUE(Root()->text().isEmpty());
      Type(Root(), root);
      Type(Id(), kPatient);
      QTest::keyClick(Id(), Qt::Key_Return);
      ASSERT_EQ(Count(), 3);
      close(dialog);
    });
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(MemoDoc().Lines(), (std::vector<std::string>{Sjis("経過観察")}));
    EXPECT_EQ(Bar(), "判定: まだ変換していません");
  }
}

// 参照(&B)... chooses the folder in a folder dialog; cancelled, the folder
// typed stays.
TEST_F(StorageDialogTest, TheFolderCanBeChosenInAFolderDialog) {
  RunDialog([&](TfmStorage* dialog) {
    Type(Root(), "typed");
    WhenModalOpens([&](QWidget* modal) {
      auto* folders = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(folders, nullptr);
      EXPECT_EQ(folders->objectName(), QStringLiteral("odRoot"));
      folders->reject();
    });
    Child<QPushButton>(dialog, "btnRoot")->click();
    EXPECT_EQ(Root()->text(), QStringLiteral("typed"));
    WhenModalOpens([&](QWidget* modal) {
      auto* folders = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(folders, nullptr);
      folders->setDirectory(QString::fromStdString(root));
      QMetaObject::invokeMethod(folders, "accept");
    });
    Child<QPushButton>(dialog, "btnRoot")->click();
    EXPECT_EQ(Root()->text().toStdString(), root);
    EXPECT_EQ(dialog->focusWidget(), Id());  // the ID is typed next
    Type(Id(), kPatient);
    QTest::keyClick(Id(), Qt::Key_Return);
    EXPECT_EQ(Count(), 3);
    Child<QPushButton>(dialog, "btnCancel")->click();
  });
}

}  // namespace
}  // namespace qv
