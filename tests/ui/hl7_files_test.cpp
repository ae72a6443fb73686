// HL7 message files opened in the window through 開く(&O)...'s HL7 filter:
// the patient chooser for a file of several patients, the report the same
// results give as a CSV file, the bar that names the message's patient, and
// a choice in the Tools menu afterwards, which changes only what the message
// does not give.
#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "convert/conversion_input.h"
#include "support/forms_fixture.h"
#include "text/sjis.h"
#include "text/texts.h"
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
using testing::Shown;
using testing::WhenModalOpens;
using testing::WriteBytes;
using ui::FromQString;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// Two patients, 0000000011 (a boy of ten months, 2024-01-15) and
// 0000000022 (見本 ソノ子, a woman born 1950-01-01, 2024-01-16) with AST 45
// (H), ALT "^1^:^2" and a cancelled クレアチニン.
const std::string kTwoPatients =
    std::string(QV_SOURCE_DIR) + "/tests/data/hl7/oru_r01_two_patients.hl7";

class Hl7FilesTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteBytes(dir / "default.edb", std::string(texts::kDataBaseHeader) +
                                        "\r\n2A990000001930101,WBC,1,/uL,3300,8600\r\n"
                                        "2A030000001930101,PLT,1,x10^4/uL,15.8,34.8\r\n"
                                        "3B035000002327201,AST,1,U/L,13,30\r\n"
                                        "3B045000002327201,ALT,1,U/L,7,42\r\n");
    WriteBytes(dir / "two.hl7", ReadBytes(kTwoPatients));
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
    Action(fmMain, "miHighLow")->trigger();
  }

  static TfmSelectPatient* Chooser() { return FindWindow<TfmSelectPatient>("fmSelectPatient"); }
  static ui::ReportListView* Patients() {
    return Child<ui::ReportListView>(Chooser(), "lvPatients");
  }

  // Opens `file` with the open dialog's HL7 filter (after the CSV ones:
  // there are no layouts); when the chooser opens, row `row` is chosen.
  void OpenMessages(const std::string& file, std::optional<int> row) {
    dialogs.open_files = {dir / file};
    dialogs.open_filters = {MessageFilterIndex(0)};
    bool chose = false;
    if (row) {
      WhenModalOpens([&chose, row](QWidget* modal) {
        ASSERT_EQ(modal, Chooser());
        ASSERT_EQ(Patients()->model()->rowCount(), 2);
        Patients()->setCurrentIndex(Patients()->model()->index(*row, 0));
        QTest::keyClick(Patients(), Qt::Key_Return);
        chose = true;
      });
    }
    Action(fmMain, "miOpen")->trigger();
    EXPECT_EQ(chose, row.has_value());
  }
  void ChooseAge(const char* age) {
    WhenModalOpens([age](QWidget* modal) {
      auto* edit = Child<QLineEdit>(modal, "edAge");
      edit->setText(QString::fromLatin1(age));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Action(fmMain, "miAge")->trigger();
  }
  std::string Bar() const {
    return SjisToUtf8(FromQString(Child<QLabel>(fmMain, "lbJudgement")->text()));
  }
  bool Shows(std::string_view text) const {
    for (const Shown& shown : dialogs.messages()) {
      if (shown.text.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(Hl7FilesTest, TheChosenPatientsReportIsTheOneACsvFileGives) {
  // Written results judged, so that the CSV route reads "1:2" as the
  // messages do.
  Action(fmMain, "miJudgeQualified")->trigger();
  WriteBytes(dir / "same.csv", "3B035000002327201,45\r\n3B045000002327201,1:2\r\n");
  dialogs.open_files = {dir / "same.csv"};
  dialogs.open_filters = {1};
  Action(fmMain, "miFemale")->trigger();
  ChooseAge("74.04");
  Action(fmMain, "miOpen")->trigger();
  const std::vector<std::string> csv = MemoDoc().Lines();
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_EQ(csv.front(), Sjis("AST 45 U/L ↑, "));

  dialogs.shown.clear();
  OpenMessages("two.hl7", 1);
  // The open dialog offers the messages' filter after the CSV ones.
  EXPECT_EQ(dialogs.shown.front().text,
            std::string(texts::kCsvFilter) + "|" + std::string(texts::kHl7Filter));
  EXPECT_EQ(MemoDoc().Lines(), csv);
  EXPECT_EQ(Bar(),
            "判定: 0000000022 見本　ソノ子 女性 74.04歳（2024-01-16 採取）　次の変換: 指定なし");
  // The cancelled result is named, and the patient's name is in no line.
  EXPECT_TRUE(Shows(texts::kCancelledLeftOut));
  for (const std::string& line : MemoDoc().Lines()) {
    EXPECT_EQ(line.find(Sjis("見本")), std::string::npos) << SjisToUtf8(line);
  }
}

// The first patient, and a chooser cancelled: the document as it was.
TEST_F(Hl7FilesTest, TheFirstPatientOrNone) {
  OpenMessages("two.hl7", 0);
  EXPECT_EQ(MemoDoc().Lines().front(), Sjis("WBC 8500 /uL, "));
  EXPECT_EQ(Bar(),
            "判定: 0000000011 見本　一郎 男性 0.83歳（2024-01-15 採取）　次の変換: 指定なし");
  const std::vector<std::string> report = MemoDoc().Lines();
  const std::string bar = Bar();
  WhenModalOpens([](QWidget*) { QTest::keyClick(Patients(), Qt::Key_Escape); });
  dialogs.open_files = {dir / "two.hl7"};
  dialogs.open_filters = {MessageFilterIndex(0)};
  Action(fmMain, "miOpen")->trigger();
  EXPECT_FALSE(Chooser()->isVisible());
  EXPECT_EQ(MemoDoc().Lines(), report);
  EXPECT_EQ(Bar(), bar);
}

// A message without a birth date: the sex stays the message's (and the user
// is told); an age chosen makes the conversion again with it.
TEST_F(Hl7FilesTest, AChoiceAfterwardsChangesOnlyWhatTheMessageLacks) {
  WriteBytes(dir / "no_birth.hl7",
             Sjis("MSH|^~\\&|LABSYS|QVLAB|HIS|QVHOSP|20240116080000||ORU^R01^ORU_R01|M9|P|2.5\r"
                  "PID|||0000000033^^^^PI||見本^太郎|||M\r"
                  "OBR|1|O301||00001^生化学^99Z01|||20240116070000\r"
                  "OBX|1|NM|3B035000002327201^AST^JC10||45|U/L|13-30|H|||P\r"));
  OpenMessages("no_birth.hl7", std::nullopt);
  const std::vector<std::string> report = MemoDoc().Lines();
  EXPECT_EQ(report, (std::vector<std::string>{Sjis("AST 45 U/L ↑, ")}));
  EXPECT_EQ(Bar(),
            "判定: 0000000033 見本　太郎 男性 年齢指定なし（2024-01-16 採取）　次の変換: 指定なし");

  dialogs.shown.clear();
  Action(fmMain, "miFemale")->trigger();
  EXPECT_EQ(dialogs.messages(), (std::vector{Info(texts::kFilePatientKept)}));
  EXPECT_EQ(MemoDoc().Lines(), report);
  EXPECT_TRUE(Action(fmMain, "miMale")->isChecked());

  dialogs.shown.clear();
  ChooseAge("70");
  EXPECT_EQ(Bar(), "判定: 0000000033 見本　太郎 男性 70歳（2024-01-16 採取）　次の変換: 指定なし");
  EXPECT_EQ(MemoDoc().Lines(), report);
  // Made again from the bytes read: its message about the unverified result again.
  EXPECT_TRUE(Shows(texts::kPreliminaryKept));
}

}  // namespace
}  // namespace qv
