// HL7 message files opened in the window: the open dialog's filter for
// them, the patient chooser for a file of two patients, the bar that names
// the message's patient, and a choice in the Tools menu afterwards.
#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QTest>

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
using testing::WhenModalOpens;
using testing::WriteBytes;
using ui::FromQString;

class Hl7FilesTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteBytes(
        dir / "default.edb",
        std::string(texts::kDataBaseHeader) +
            "\r\n3B035000002327201,AST,1,U/L,13,30\r\n2A990000001930101,WBC,1,/uL,3300,8000\r\n");
    WriteBytes(dir / "two.hl7",
               ReadBytes(std::string(QV_TEST_DATA_DIR) + "/hl7/oru_r01_two_patients.hl7"));
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
    Action(fmMain, "miHighLow")->trigger();
  }
  std::string Bar() const {
    return SjisToUtf8(FromQString(Child<QLabel>(fmMain, "lbJudgement")->text()));
  }
};

TEST_F(Hl7FilesTest, AMessageFileOfTwoPatientsOpensForTheOneChosen) {
  dialogs.open_files = {dir / "two.hl7"};
  dialogs.open_filters = {MessageFilterIndex(0)};
  bool asked = false;
  WhenModalOpens([&](QWidget* modal) {
    auto* chooser = FindWindow<TfmSelectPatient>("fmSelectPatient");
    ASSERT_EQ(modal, chooser);
    auto* patients = Child<ui::ReportListView>(chooser, "lvPatients");
    EXPECT_EQ(patients->model()->rowCount(), 2);
    patients->setCurrentIndex(patients->model()->index(1, 0));
    QTest::keyClick(patients, Qt::Key_Return);
    asked = true;
  });
  Action(fmMain, "miOpen")->trigger();
  ASSERT_TRUE(asked);
  EXPECT_EQ(dialogs.shown.front().text,
            std::string(texts::kCsvFilter) + "|" + std::string(texts::kHl7Filter));
  const std::vector<std::string> lines = MemoDoc().Lines();
  EXPECT_EQ(lines,
            (std::vector<std::string>{"AST 45 U/L \x81\xAA, ",
                                      "3B045000002327201" + std::string(texts::kNotInDataBase)}));
  EXPECT_EQ(Bar(),
            "判定: 0000000022 見本　ソノ子 女性 74.04歳（2024-01-16 採取）　次の変換: 指定なし");
  // The message gives her sex and age: a choice in the menu changes nothing.
  dialogs.shown.clear();
  Action(fmMain, "miMale")->trigger();
  EXPECT_EQ(dialogs.messages(), (std::vector{Info(texts::kFilePatientKept)}));
  EXPECT_EQ(MemoDoc().Lines(), lines);
  EXPECT_TRUE(Action(fmMain, "miFemale")->isChecked());
}

}  // namespace
}  // namespace qv
