// The layout window as the user works it: a layout for a file of a third
// shape built from a sample, with the refusals on the way, saved, and read
// by the batch converter; an existing layout opened and saved unchanged.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "support/forms_fixture.h"
#include "support/process.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/LayoutWindow.h"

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
using ui::ToQString;

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
QString Q(std::string_view utf8) { return ToQString(Sjis(utf8)); }

class LayoutWindowTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    for (const char* name : {"default.edb", "default.edr", "lab36.edl"}) {
      WriteBytes(dir / name, ReadBytes(kExamples + name));
    }
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
  }

  // Runs `work` in the layout window, then closes it.
  void InLayoutWindow(std::function<void(TfmLayout*)> work) {
    bool ran = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* window = FindWindow<TfmLayout>("fmLayout");
      EXPECT_EQ(modal, window);
      work(window);
      ran = true;
      Child<QPushButton>(window, "btnClose")->click();
    });
    Action(fmMain, "miLayout")->trigger();
    ASSERT_TRUE(ran);
  }
  static void SetRole(TfmLayout* window, int column, std::string_view role) {
    auto* box = Child<QComboBox>(window, ("cbRole" + std::to_string(column)).c_str());
    const int index = box->findText(Q(role));
    ASSERT_GE(index, 0) << role;
    box->setCurrentIndex(index);
  }
  // The code list's rows: kind | code, as listed.
  static std::vector<std::string> Codes(TfmLayout* window) {
    auto* codes = Child<QTableWidget>(window, "tbCodes");
    std::vector<std::string> rows;
    for (int r = 0; r < codes->rowCount(); ++r) {
      rows.push_back(SjisToUtf8(ui::FromQString(
                         static_cast<QComboBox*>(codes->cellWidget(r, 0))->currentText())) +
                     "|" + SjisToUtf8(ui::FromQString(codes->item(r, 1)->text())));
    }
    return rows;
  }
  static void SetMeaning(TfmLayout* window, int row, std::string_view meaning) {
    auto* box = static_cast<QComboBox*>(Child<QTableWidget>(window, "tbCodes")->cellWidget(row, 2));
    const int index = box->findText(Q(meaning));
    ASSERT_GE(index, 0) << meaning;
    box->setCurrentIndex(index);
  }
  // Presses 保存(&S)...; the messages it shows.
  std::vector<testing::Shown> Save(TfmLayout* window) {
    dialogs.shown.clear();
    Child<QPushButton>(window, "btnSave")->click();
    return dialogs.messages();
  }
};

// A laboratory's file of a shape no sample layout has: tabs, a header line,
// the sex as 男 and 女, the age in years, the flag H or L.
constexpr std::string_view kThirdShape =
    "採取日\t患者番号\t氏名\t性別\t年齢\t項目\t結果\t判定\r\n"
    "2024/05/01\tA-77\tｲﾄｳ ｹﾝ\t男\t52\tAST\t45\tH\r\n"
    "2024/05/01\tA-77\tｲﾄｳ ｹﾝ\t男\t52\tHb\t13.0\tL\r\n"
    "2024/05/01\tA-78\tｲﾄｳ ﾕｷ\t女\t50\tHb\t13.0\t\r\n";

TEST_F(LayoutWindowTest, BuildsALayoutFromASampleThatTheBatchConverterReads) {
  WriteBytes(dir / "third.txt", Sjis(kThirdShape));
  InLayoutWindow([&](TfmLayout* window) {
    EXPECT_EQ(window->windowTitle(), Q("取込形式"));
    dialogs.open_files = {dir / "third.txt"};
    Child<QPushButton>(window, "btnSample")->click();
    EXPECT_EQ(dialogs.shown.back().text, texts::kSampleFilter);
    // Cut by commas, a record is one field; by tabs, eight, below the header.
    auto* rows = Child<QTableWidget>(window, "tbRows");
    EXPECT_EQ(rows->columnCount(), 1);
    Child<QComboBox>(window, "cbDelimiter")->setCurrentIndex(1);
    EXPECT_EQ(rows->columnCount(), 8);
    EXPECT_EQ(rows->rowCount(), 1 + 4);
    Child<QSpinBox>(window, "spHeaderLines")->setValue(1);
    EXPECT_EQ(rows->rowCount(), 1 + 3);
    EXPECT_EQ(rows->item(1, 2)->text(), Q("ｲﾄｳ ｹﾝ"));

    EXPECT_EQ(Save(window), (std::vector{Info(texts::kLayoutNameMissing)}));
    Child<QLineEdit>(window, "edName")->setText(Q("検査センターC タブ"));
    SetRole(window, 1, "採取日");
    SetRole(window, 2, "患者ID");
    SetRole(window, 3, "患者名");
    SetRole(window, 4, "性別");
    SetRole(window, 5, "年齢");
    SetRole(window, 6, "項目名");
    SetRole(window, 8, "検査センターの判定");
    // The codes the sample writes are listed, each to be given its meaning.
    EXPECT_EQ(Codes(window), (std::vector<std::string>{"性別|男", "性別|女", "検査センターの判定|H",
                                                       "検査センターの判定|L"}));
    EXPECT_EQ(Save(window),
              (std::vector{Info(Sjis("性別のコード「男」の意味を選んでください。"))}));
    SetMeaning(window, 0, "男性");
    SetMeaning(window, 1, "女性");
    SetMeaning(window, 2, "高値");
    SetMeaning(window, 3, "低値");
    EXPECT_EQ(Save(window), (std::vector{Info(Sjis("結果の列を指定してください。"))}));
    // One column per role: the result moved from column 6 to column 7.
    SetRole(window, 6, "結果");
    SetRole(window, 7, "結果");
    EXPECT_EQ(Child<QComboBox>(window, "cbRole6")->currentIndex(), 0);
    SetRole(window, 6, "項目名");
    Child<QLineEdit>(window, "edWidths")->setText(QStringLiteral("6,x"));
    EXPECT_EQ(Save(window), (std::vector{Info(texts::kWidthsUnreadable)}));
    Child<QLineEdit>(window, "edWidths")->clear();
    dialogs.save_files = {dir / "labc.edl"};
    EXPECT_TRUE(Save(window).empty());
    EXPECT_EQ(dialogs.shown.back().text, texts::kLayoutFileFilter);
  });
  EXPECT_EQ(ReadBytes(dir / "labc.edl"),
            Sjis("Layout for QRVN\r\nName,検査センターC タブ\r\nEncoding,Shift_JIS\r\n"
                 "Delimiter,Tab\r\nQuotes,RFC4180\r\nHeaderLines,1\r\nFindItem,Name\r\n"
                 "ItemName,6\r\nResult,7\r\nFlag,8\r\nPatientId,2\r\nPatientName,3\r\nSex,4\r\n"
                 "Age,5\r\nSampleDate,1\r\nFlagCode,H,High\r\nFlagCode,L,Low\r\nSexCode,男,M\r\n"
                 "SexCode,女,F\r\n"));

  // The batch converter reads the file by it: a man of 52, then a woman of 50.
  const auto batch = [&](const char* patient) {
    const int status = testing::RunProgram(
        QV_BATCH_PROGRAM, {"-H", "--layout", "labc.edl", "--patient", patient, "csv", "third.txt"},
        testing::Utf8Of(dir.path()),
        {.input = {}, .output = dir / "batch.out", .error = dir / "batch.err"});
    EXPECT_EQ(status, 0) << ReadBytes(dir / "batch.err");
    return ReadBytes(dir / "batch.out");
  };
  EXPECT_EQ(batch("A-77"), Sjis("AST 45 U/L ↑, \r\nHb 13 g/dL ↓, \r\n"));
  EXPECT_EQ(batch("A-78"), Sjis("Hb 13 g/dL, \r\n"));
  EXPECT_EQ(ReadBytes(dir / "batch.err"), "");
}

// An existing layout opened in the window and saved gives the same file.
TEST_F(LayoutWindowTest, AnExistingLayoutOpensAndSavesUnchanged) {
  std::string kept = ReadBytes(dir / "lab36.edl") + "Unknown,1\r\n";
  WriteBytes(dir / "kept.edl", kept);
  InLayoutWindow([&](TfmLayout* window) {
    dialogs.open_files = {dir / "kept.edl"};
    Child<QPushButton>(window, "btnOpen")->click();
    // The line it cannot read is said, and kept.
    EXPECT_EQ(
        dialogs.messages(),
        (std::vector{Info(Sjis("kept.edl: 取込形式ファイルの29行目は読み込めません。"
                               "読み込めない行は使わず、保存するときはそのまま書き戻します。"))}));
    EXPECT_EQ(Child<QLineEdit>(window, "edName")->text(), Q("検査センターB 36列"));
    EXPECT_EQ(Child<QComboBox>(window, "cbRole25")->currentText(), Q("結果"));
    dialogs.save_files = {dir / "again.edl"};
    EXPECT_TRUE(Save(window).empty());
    // Saved over itself: asked first.
    dialogs.save_files = {dir / "again.edl"};
    dialogs.confirmations = {ModalResult::No};
    Save(window);
    EXPECT_EQ(dialogs.shown.back(), testing::Warning(texts::kConfirmOverwrite));
  });
  EXPECT_EQ(ReadBytes(dir / "again.edl"), kept);
}

}  // namespace
}  // namespace qv
