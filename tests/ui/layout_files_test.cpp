// Result files opened by a layout in the window: the open dialog's filters,
// the patient chooser, the report saved as the batch converter writes it,
// the bar that names the file's patient, and a choice in the Tools menu
// after such a conversion.
#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "convert/layout_import.h"
#include "support/forms_fixture.h"
#include "support/process.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/AgeDialog.h"
#include "ui/Bridge.h"
#include "ui/PatientChooser.h"
#include "ui/ReportListView.h"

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

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

class LayoutFilesTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    for (const char* name :
         {"default.edb", "default.edr", "lab25.edl", "lab25.csv", "lab36.edl", "lab36.csv"}) {
      WriteBytes(dir / name, ReadBytes(kExamples + name));
    }
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
    Action(fmMain, "miHighLow")->trigger();
  }

  static TfmSelectPatient* Chooser() { return FindWindow<TfmSelectPatient>("fmSelectPatient"); }
  static ui::ReportListView* Patients() {
    return Child<ui::ReportListView>(Chooser(), "lvPatients");
  }
  // The chooser's rows as it lists them (UTF-8, columns joined by "|").
  static std::vector<std::string> Listed() {
    const QAbstractItemModel* model = Patients()->model();
    std::vector<std::string> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
      std::string row;
      for (int c = 0; c < model->columnCount(); ++c) {
        if (c > 0) row += "|";
        row += SjisToUtf8(FromQString(model->index(r, c).data().toString()));
      }
      rows.push_back(row);
    }
    return rows;
  }

  // Opens `file` with the open dialog's filter `filter`; when the chooser
  // opens, `choose` answers it.
  void Open(const std::string& file, int filter, std::function<void(TfmSelectPatient*)> choose) {
    dialogs.open_files = {dir / file};
    dialogs.open_filters = {filter};
    if (choose) {
      WhenModalOpens([choose](QWidget* modal) {
        ASSERT_EQ(modal, Chooser());
        choose(Chooser());
      });
    }
    Action(fmMain, "miOpen")->trigger();
  }
  // Chooses row `row` of the chooser as the user does: selects it, presses Enter.
  static void ChooseRow(TfmSelectPatient* chooser, int row) {
    Patients()->setCurrentIndex(Patients()->model()->index(row, 0));
    QTest::keyClick(Patients(), Qt::Key_Return);
    EXPECT_FALSE(chooser->isVisible());
  }
  std::string Saved(const std::string& name) {
    dialogs.save_files = {dir / name};
    Action(fmMain, "miSave")->trigger();
    return ReadBytes(dir / name);
  }
  std::string Batch(const std::vector<std::string>& args) {
    const int status =
        testing::RunProgram(QV_BATCH_PROGRAM, args, testing::Utf8Of(dir.path()),
                            {.input = {}, .output = dir / "batch.out", .error = dir / "batch.err"});
    EXPECT_EQ(status, 0) << ReadBytes(dir / "batch.err");
    return ReadBytes(dir / "batch.out");
  }
  std::string Bar() const {
    return SjisToUtf8(FromQString(Child<QLabel>(fmMain, "lbJudgement")->text()));
  }
};

// Every patient of both sample files, chosen in the window and saved, gives
// the batch converter's bytes for that patient and date.
TEST_F(LayoutFilesTest, EachSampleGivesTheBatchConvertersReportForEachPatient) {
  const struct {
    const char* layout;
    const char* file;
    int filter;
    std::vector<std::pair<const char*, const char*>> groups;  // --patient, --date
  } samples[] = {
      {"lab25.edl",
       "lab25.csv",
       kFirstLayoutFilter,
       {{"000123", "20240501"}, {"000456", "20240501"}, {"000123", "20240601"}}},
      {"lab36.edl", "lab36.csv", kFirstLayoutFilter + 1, {{"0000789", ""}, {"0000790", ""}}},
  };
  for (const auto& sample : samples) {
    for (std::size_t g = 0; g < sample.groups.size(); ++g) {
      SCOPED_TRACE(std::string(sample.file) + " " + sample.groups[g].first);
      Open(sample.file, sample.filter,
           [g](TfmSelectPatient* chooser) { ChooseRow(chooser, static_cast<int>(g)); });
      std::vector<std::string> args = {"-H", "--layout", sample.layout, "--patient",
                                       sample.groups[g].first};
      if (*sample.groups[g].second) args.insert(args.end(), {"--date", sample.groups[g].second});
      args.insert(args.end(), {"csv", sample.file});
      const std::string saved =
          std::string("saved-") + sample.groups[g].first + "-" + sample.groups[g].second + ".txt";
      EXPECT_EQ(Saved(saved), Batch(args));
    }
  }
  // The filters: the CSV ones as they were, then one per layout, then the
  // HL7 messages'.
  EXPECT_EQ(dialogs.shown.front().text,
            std::string(texts::kCsvFilter) +
                Sjis("|検査結果 検査センターA 25列 (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt"
                     "|検査結果 検査センターB 36列 (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt|") +
                std::string(texts::kHl7Filter));
}

TEST_F(LayoutFilesTest, TheChooserListsThePatientsInFileOrder) {
  bool listed = false;
  Open("lab36.csv", kFirstLayoutFilter + 1, [&](TfmSelectPatient* chooser) {
    EXPECT_EQ(Listed(), (std::vector<std::string>{"0000789|ﾀﾅｶ ﾕｳﾄ|男性|0.83|2024-05-01|5",
                                                  "0000790|ｻﾄｳ ﾐﾕｷ|女性|39.12|2024-05-01|10"}));
    // The first patient is selected, and the list has the focus once the
    // chooser is the active window (the focus may come a moment after the
    // activation when the main window was busy just before).
    EXPECT_EQ(Patients()->currentIndex().row(), 0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
    EXPECT_TRUE(QTest::qWaitFor([] { return Patients()->hasFocus(); }, 1000));
    EXPECT_EQ(chooser->windowTitle(), ToQString(texts::kSelectPatientCaption));
    EXPECT_EQ(Child<QLabel>(chooser, "lbPatients")->buddy(), Patients());
    listed = true;
    Child<QPushButton>(chooser, "btnCancel")->click();
  });
  ASSERT_TRUE(listed);
  // Cancelled: the document and the bar as they were.
  EXPECT_TRUE(MemoDoc().Lines().empty());
  EXPECT_EQ(Bar(), "判定: まだ変換していません");

  // A double click on the second patient chooses it.
  Open("lab36.csv", kFirstLayoutFilter + 1, [](TfmSelectPatient* chooser) {
    const QRect row = Patients()->visualRect(Patients()->model()->index(1, 1));
    QTest::mouseDClick(Patients()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(chooser->isVisible());
  });
  EXPECT_EQ(MemoDoc().Lines().front(), Sjis("TP 7 g/dL, "));
  EXPECT_EQ(Bar(), "判定: 0000790 ｻﾄｳ ﾐﾕｷ 女性 39.12歳（2024-05-01 採取）　次の変換: 指定なし");
  EXPECT_EQ(SjisToUtf8(FromQString(fmMain->windowTitle())), "Quorvantil - 女性 39.12歳");
}

// A sex or an age chosen after a file's patient was judged: the file's own
// parts stay (and the user is told), the parts it lacks are made again.
TEST_F(LayoutFilesTest, AChoiceAfterwardsChangesOnlyWhatTheFileDoesNotGive) {
  Open("lab25.csv", kFirstLayoutFilter, [](TfmSelectPatient* chooser) { ChooseRow(chooser, 1); });
  const std::vector<std::string> man = MemoDoc().Lines();
  EXPECT_EQ(Bar(),
            "判定: 000456 ｽｽﾞｷ ｲﾁﾛｳ 男性 年齢指定なし（2024-05-01 採取）　次の変換: 指定なし");
  dialogs.shown.clear();
  Action(fmMain, "miFemale")->trigger();
  EXPECT_EQ(dialogs.messages(), (std::vector{Info(texts::kFilePatientKept)}));
  EXPECT_EQ(MemoDoc().Lines(), man);
  EXPECT_TRUE(Action(fmMain, "miMale")->isChecked());  // the menu shows whom it was judged for

  // lab25 gives no age: the age chosen judges the same rows again.
  dialogs.shown.clear();
  WhenModalOpens([](QWidget* modal) {
    auto* age = Child<QLineEdit>(modal, "edAge");
    age->setText(QStringLiteral("70"));
    QTest::keyClick(age, Qt::Key_Return);
  });
  Action(fmMain, "miAge")->trigger();
  EXPECT_EQ(Bar(), "判定: 000456 ｽｽﾞｷ ｲﾁﾛｳ 男性 70歳（2024-05-01 採取）　次の変換: 指定なし");
  EXPECT_EQ(MemoDoc().Lines().size(), man.size());
  // The conversion was made again: its messages again, the notice naming him at 70.
  bool notice = false;
  for (const testing::Shown& shown : dialogs.messages()) {
    if (shown.kind == testing::Shown::kCritical) {
      notice =
          SjisToUtf8(shown.text).ends_with("判定: 000456 ｽｽﾞｷ ｲﾁﾛｳ 男性 70歳（2024-05-01 採取）");
    }
  }
  EXPECT_TRUE(notice);
}

}  // namespace
}  // namespace qv
