// The patient of the Tools menu as the user works it: the 性別 radio items,
// the age dialog, the title and the bar that show whom the document was
// judged for, one patient per conversion, a conversion made again for a
// patient chosen after it, and every route's report lines made for the
// patient, with the critical notice once after the route.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include "convert/csv_import.h"
#include "support/forms_fixture.h"
#include "support/qualified_cases.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/AgeDialog.h"
#include "ui/Bridge.h"
#include "ui/ManualInputModel.h"
#include "ui/MessageBoxes.h"
#include "ui/QtDialogs.h"
#include "ui/ReportListView.h"

namespace qv {
namespace {

using testing::Action;
using testing::Child;
using testing::Critical;
using testing::FindWindow;
using testing::FormsTest;
using testing::Info;
using testing::WhenModalOpens;
using ui::FromQString;
using ui::ToQString;
using Lines = std::vector<std::string>;
using Messages = std::vector<testing::Shown>;

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
QString Title(std::string_view utf8) { return ToQString(Sjis(utf8)); }

// Hb has rows for men, for women and for children of either sex; K has
// critical limits for everyone. TP has no rows.
const std::string kDataBase = std::string(texts::kDataBaseHeader) +
                              "\r\nHb,Hb,1,g/dL,11.6,16.8\r\nK,K,1,mmol/L,3.6,4.8\r\n"
                              "TP,TP,1,g/dL,6.6,8.1\r\n";
const std::string kRanges = std::string(texts::kRangesHeader) +
                            "\r\nHb,M,,,13.7,16.8,7,\r\nHb,F,,,11.6,14.8,7,\r\n"
                            "Hb,,,15,10.5,15.5,,\r\nK,,,,,,2.5,6\r\n";

class PatientTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    testing::WriteBytes(dir / "default.edb", kDataBase);
    testing::WriteBytes(dir / "default.edr", kRanges);
    Start();
    ASSERT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(Items().ranges().row_count(), 4u);
  }

  static TfmAge* AgeDialog() { return FindWindow<TfmAge>("fmAge"); }
  static QLineEdit* AgeBox() { return Child<QLineEdit>(AgeDialog(), "edAge"); }

  // Chooses an item of the 性別 submenu, as a click on it does.
  void ChooseSex(const char* item) { Action(fmMain, item)->trigger(); }
  // Types `text` in the age dialog over what it shows, then presses `key`.
  // True when the dialog closed.
  bool TypeAge(const QString& text, Qt::Key key = Qt::Key_Return) {
    bool closed = false;
    WhenModalOpens([&](QWidget* modal) {
      ASSERT_EQ(modal, AgeDialog());
      QTest::keyClick(AgeBox(), Qt::Key_Delete);  // the age shown is selected
      QTest::keyClicks(AgeBox(), text);
      QTest::keyClick(AgeBox(), key);
      closed = !AgeDialog()->isVisible();
      if (!closed) AgeDialog()->reject();
    });
    Action(fmMain, "miAge")->trigger();
    return closed;
  }
  Lines DocumentLines() { return MemoDoc().Lines(); }
  // The bar under the text, in UTF-8.
  std::string Bar() const {
    return SjisToUtf8(FromQString(Child<QLabel>(fmMain, "lbJudgement")->text()));
  }
  // The patient the next conversion uses.
  const Patient& Next() const { return fmMain->judgement().next(); }
  // Chooses the patient for the next conversion: the text is edited first,
  // so that the choice does not amend the last conversion.
  void ChooseForNext(const char* sex_item, const QString& age) {
    Memo()->setPlainText(QStringLiteral("next"));
    ChooseSex(sex_item);
    ASSERT_TRUE(TypeAge(age));
  }

  // The three routes, each over the same results: a CSV file of them, the
  // same pasted and converted, and the same typed in manual entry (whose rows
  // are Hb, K, TP in that order).
  struct Result {
    const char* name;
    const char* value;
  };
  void Import(const std::vector<Result>& results) {
    std::string csv;
    for (const Result& r : results) csv += std::string(r.name) + "," + r.value + "\r\n";
    testing::WriteBytes(dir / "results.csv", csv);
    answering->open_files = {dir / "results.csv"};
    Action(fmMain, "miOpen")->trigger();
  }
  void Convert(const std::vector<Result>& results) {
    QString text;
    for (const Result& r : results) text += QStringLiteral(" %1 %2 \n").arg(r.name, r.value);
    Memo()->setPlainText(text);
    Action(fmMain, "miConvert")->trigger();
  }
  void TypeByHand(const std::vector<Result>& results) {
    const std::vector<std::string> rows{"Hb", "K", "TP"};
    WhenModalOpens([&](QWidget* modal) {
      ASSERT_EQ(modal, fmManualInput);
      auto* model = static_cast<ui::ManualInputModel*>(
          Child<ui::ReportListView>(fmManualInput, "lvManualInput")->model());
      // Manual entry gives at most one line per item, in list order.
      for (const Result& r : results) {
        const auto row = std::find(rows.begin(), rows.end(), r.name) - rows.begin();
        model->rows()[static_cast<std::size_t>(row)].Value = r.value;
      }
      Action(fmManualInput, "miOK")->trigger();
    });
    Action(fmMain, "miManual")->trigger();
  }
  using Route = void (PatientTest::*)(const std::vector<Result>&);
  static std::vector<std::pair<const char*, Route>> Routes() {
    return {{"import", &PatientTest::Import},
            {"conversion", &PatientTest::Convert},
            {"manual entry", &PatientTest::TypeByHand}};
  }

  // The dialogs that answer the import's open dialog.
  testing::FakeDialogs* answering = &dialogs;
};

TEST_F(PatientTest, TheToolsMenuOffersTheOptionsTheSexAsRadioItemsAndTheAge) {
  std::vector<QString> tools;
  for (QAction* a : Child<QMenu>(fmMain, "miTool")->actions()) tools.push_back(a->objectName());
  EXPECT_EQ(tools, (std::vector<QString>{"miConvert", "miManual", "miHighLow", "miJudgeQualified",
                                         "miSex", "miAge", "miLayout"}));
  // The option to judge qualified values: a check item below High-Low,
  // unchecked at every start.
  QAction* judge = Action(fmMain, "miJudgeQualified");
  EXPECT_EQ(judge->text(), Title("不等号・定性結果も判定する(&J)"));
  EXPECT_TRUE(judge->isCheckable());
  EXPECT_FALSE(judge->isChecked());
  EXPECT_TRUE(judge->shortcut().isEmpty());
  auto* sex = Child<QMenu>(fmMain, "miSex");
  EXPECT_EQ(sex->menuAction()->text(), ToQString(texts::kMenuSex));
  EXPECT_EQ(sex->menuAction(), Child<QMenu>(fmMain, "miTool")->actions()[4]);

  const std::pair<const char*, std::string_view> items[] = {
      {"miSexUnspecified", texts::kMenuSexUnspecified},
      {"miMale", texts::kMenuMale},
      {"miFemale", texts::kMenuFemale}};
  const QList<QAction*> in_menu = sex->actions();
  ASSERT_EQ(in_menu.size(), 3);
  QActionGroup* group = in_menu[0]->actionGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->isExclusive());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(items[i].first);
    EXPECT_EQ(in_menu[i]->objectName(), QLatin1String(items[i].first));
    EXPECT_EQ(in_menu[i]->text(), ToQString(items[i].second));
    EXPECT_TRUE(in_menu[i]->isCheckable());
    EXPECT_EQ(in_menu[i]->actionGroup(), group);
    EXPECT_TRUE(in_menu[i]->shortcut().isEmpty());
    // At start nobody is chosen.
    EXPECT_EQ(in_menu[i]->isChecked(), i == 0);
  }
  QAction* age = Action(fmMain, "miAge");
  EXPECT_EQ(age->text(), ToQString(texts::kMenuAge));
  EXPECT_FALSE(age->isCheckable());
  EXPECT_TRUE(age->shortcut().isEmpty());

  EXPECT_EQ(fmMain->windowTitle(), ToQString(texts::kAppTitle));
  EXPECT_EQ(Next(), Patient{});
  EXPECT_EQ(Bar(), "判定: まだ変換していません");
}

TEST_F(PatientTest, TheRadioItemsSetTheSexAndTheTitleShowsSexAndAge) {
  const QString separator(QChar::fromLatin1(SystemDecimalSeparator()));
  struct Case {
    const char* sex_item;
    QString age;  // typed in the age dialog
    Patient patient;
    QString title;
  };
  const Case cases[] = {
      {"miFemale", "45", {Sex::Female, 45}, Title("Quorvantil - 女性 45歳")},
      {"miMale", "", {Sex::Male, std::nullopt}, Title("Quorvantil - 男性")},
      {"miSexUnspecified", "45", {Sex::Unspecified, 45}, Title("Quorvantil - 45歳")},
      {"miMale",
       "7" + separator + "5",
       {Sex::Male, 7.5L},
       Title("Quorvantil - 男性 7") + separator + Title("5歳")},
      {"miSexUnspecified", "0", {Sex::Unspecified, 0}, Title("Quorvantil - 0歳")},
      {"miFemale", "", {Sex::Female, std::nullopt}, Title("Quorvantil - 女性")},
      // Choosing the item already checked keeps it.
      {"miFemale", "", {Sex::Female, std::nullopt}, Title("Quorvantil - 女性")},
      {"miSexUnspecified", "", {}, ToQString(texts::kAppTitle)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    ChooseSex(c.sex_item);
    for (const char* item : {"miSexUnspecified", "miMale", "miFemale"}) {
      EXPECT_EQ(Action(fmMain, item)->isChecked(), std::string_view(item) == c.sex_item) << item;
    }
    ASSERT_TRUE(TypeAge(c.age));
    EXPECT_EQ(Next(), c.patient);
    EXPECT_EQ(fmMain->windowTitle(), c.title);
    EXPECT_EQ(Options().patient, c.patient);
  }
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PatientTest, TheAgeDialogHasItsLabelBoxAndButtons) {
  TfmAge* dialog = AgeDialog();
  EXPECT_EQ(dialog->windowTitle(), ToQString(texts::kAgeCaption));
  EXPECT_FALSE(dialog->isVisible());
  auto* label = Child<QLabel>(dialog, "lbAge");
  EXPECT_EQ(label->text(), ToQString(texts::kAgeLabel));
  EXPECT_EQ(label->buddy(), AgeBox());
  auto* ok = Child<QPushButton>(dialog, "btnOK");
  auto* cancel = Child<QPushButton>(dialog, "btnCancel");
  EXPECT_EQ(ok->text(), ToQString(texts::kOkButton));
  EXPECT_EQ(cancel->text(), ToQString(texts::kCancelButtonJapanese));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(cancel->isDefault());

  // Each showing starts in the box over the age given, selected, so that
  // typing replaces it; Tab goes to OK, then キャンセル.
  ASSERT_TRUE(TypeAge("45"));
  std::vector<QString> order;
  WhenModalOpens([&](QWidget*) {
    EXPECT_EQ(dialog->focusWidget(), AgeBox());
    EXPECT_EQ(AgeBox()->text(), "45");
    EXPECT_EQ(AgeBox()->selectedText(), "45");
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
      order.push_back(dialog->focusWidget()->objectName());
    }
    // Alt+A (the label's accelerator) comes back to the box.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(dialog->focusWidget(), AgeBox());
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
  });
  Action(fmMain, "miAge")->trigger();
  EXPECT_EQ(order, (std::vector<QString>{"btnOK", "btnCancel", "edAge"}));
  EXPECT_EQ(Next().age, std::optional<long double>(45));
}

TEST_F(PatientTest, AnAgeThatIsNotANumberFromZeroTo150IsRefusedAndTheDialogStays) {
  ChooseSex("miFemale");
  ASSERT_TRUE(TypeAge("45"));
  const QString refused[] = {
      "abc", "-1", "150.5", "200", "1e3", "\t", ToQString(Sjis("四十")), ToQString(Sjis("４５"))};
  for (const QString& text : refused) {
    SCOPED_TRACE(text.toStdString());
    dialogs.shown.clear();
    bool stayed = false;
    WhenModalOpens([&](QWidget*) {
      AgeBox()->setText(text);
      QTest::keyClick(AgeBox(), Qt::Key_Return);
      stayed = AgeDialog()->isVisible();
      EXPECT_EQ(AgeBox()->text(), text);  // as typed
      EXPECT_EQ(dialogs.messages(), Messages{Info(texts::kAgeNotANumber)});
      // OK by a click is refused the same way.
      QTest::mouseClick(Child<QPushButton>(AgeDialog(), "btnOK"), Qt::LeftButton);
      EXPECT_TRUE(AgeDialog()->isVisible());
      QTest::keyClick(AgeBox(), Qt::Key_Escape);
    });
    Action(fmMain, "miAge")->trigger();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Next(), (Patient{Sex::Female, 45}));
    EXPECT_EQ(fmMain->windowTitle(), Title("Quorvantil - 女性 45歳"));
  }
}

TEST_F(PatientTest, CancelEscAndTheCloseBoxLeaveTheAgeAndAnEmptyBoxClearsIt) {
  ASSERT_TRUE(TypeAge(" 30 "));
  EXPECT_EQ(Next().age, std::optional<long double>(30));
  const std::function<void()> closers[] = {
      [] { QTest::mouseClick(Child<QPushButton>(AgeDialog(), "btnCancel"), Qt::LeftButton); },
      [] { QTest::keyClick(AgeBox(), Qt::Key_Escape); },
      [] { AgeDialog()->close(); },
  };
  for (const auto& close : closers) {
    WhenModalOpens([&](QWidget*) {
      AgeBox()->setText("60");
      close();
    });
    Action(fmMain, "miAge")->trigger();
    EXPECT_FALSE(AgeDialog()->isVisible());
    EXPECT_EQ(Next().age, std::optional<long double>(30));
    EXPECT_EQ(fmMain->windowTitle(), Title("Quorvantil - 30歳"));
  }
  // An empty box is no age.
  WhenModalOpens([&](QWidget*) {
    EXPECT_EQ(AgeBox()->text(), "30");
    QTest::keyClick(AgeBox(), Qt::Key_Delete);
    QTest::keyClick(AgeBox(), Qt::Key_Return);
  });
  Action(fmMain, "miAge")->trigger();
  EXPECT_FALSE(AgeDialog()->isVisible());
  EXPECT_EQ(Next(), Patient{});
  EXPECT_EQ(fmMain->windowTitle(), ToQString(texts::kAppTitle));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PatientTest, EveryRouteMakesItsLinesForThePatientChosen) {
  Action(fmMain, "miHighLow")->trigger();
  const std::string low = Sjis(" ↓");
  const std::string high = Sjis(" ↑");
  struct Case {
    const char* sex_item;
    const char* age;
    std::string marks[3];  // of Hb 13.1, Hb 15.5 and Hb 11.0
    Patient patient;
  };
  const Case cases[] = {
      {"miSexUnspecified", "", {"", "", low}, {}},                       // the item's own 11.6-16.8
      {"miMale", "", {low, "", low}, {Sex::Male, std::nullopt}},         // 13.7-16.8
      {"miFemale", "", {"", high, low}, {Sex::Female, std::nullopt}},    // 11.6-14.8
      {"miSexUnspecified", "10", {"", "", ""}, {Sex::Unspecified, 10}},  // a child: 10.5-15.5
      {"miFemale", "10", {"", "", ""}, {Sex::Female, 10}},  // an age band outranks a sex
      {"miMale", "40", {low, "", low}, {Sex::Male, 40}},    // the age band does not hold
  };
  for (const Case& c : cases) {
    const Lines expected{"Hb 13.1 g/dL" + c.marks[0] + ", ", "Hb 15.5 g/dL" + c.marks[1] + ", ",
                         "Hb 11 g/dL" + c.marks[2] + ", "};
    for (const auto& [route_name, route] : Routes()) {
      SCOPED_TRACE(std::string(c.sex_item) + " " + c.age + ", " + route_name);
      if (std::string_view(route_name) == "manual entry") {
        // One value per item: each value on its own, each a conversion.
        Lines lines;
        for (const char* value : {"13.1", "15.5", "11.0"}) {
          ChooseForNext(c.sex_item, c.age);
          (this->*route)({{"Hb", value}});
          lines.push_back(DocumentLines().at(0));
        }
        EXPECT_EQ(lines, expected);
      } else {
        ChooseForNext(c.sex_item, c.age);
        (this->*route)({{"Hb", "13.1"}, {"Hb", "15.5"}, {"Hb", "11.0"}});
        EXPECT_EQ(DocumentLines(), expected);
      }
      // Judged for that patient; the next conversion is for nobody.
      ASSERT_TRUE(fmMain->judgement().judged().has_value());
      EXPECT_EQ(*fmMain->judgement().judged(), c.patient);
      EXPECT_EQ(Next(), Patient{});
    }
  }
  EXPECT_TRUE(dialogs.messages().empty());
}

// Records the memo's lines whenever a message shows.
class WatchingDialogs : public testing::FakeDialogs {
 public:
  explicit WatchingDialogs(ui::Memo* memo) : memo_(memo) {}
  std::vector<Lines> seen;
  void Information(std::string_view message) override {
    seen.push_back(ui::MemoDocument(*memo_).Lines());
    FakeDialogs::Information(message);
  }
  void CriticalNotice(std::string_view message) override {
    seen.push_back(ui::MemoDocument(*memo_).Lines());
    FakeDialogs::CriticalNotice(message);
  }

 private:
  ui::Memo* memo_;
};

TEST_F(PatientTest, TheCriticalNoticeComesOnceAfterEachRouteOverAllItsLines) {
  struct Case {
    const char* sex_item;
    bool high_low;
    std::vector<Result> results;
    Lines lines;
    std::string notice;  // UTF-8; empty: none shown
  };
  const Case cases[] = {
      // K's limits are for everyone; Hb's critical limit is in the rows of
      // each sex only. Without High-Low the critical marks come all the same.
      {"miSexUnspecified",
       false,
       {{"Hb", "5"}, {"K", "6.8"}, {"TP", "7"}},
       {"Hb 5 g/dL, ", Sjis("K 6.8 mmol/L ↑↑, "), "TP 7 g/dL, "},
       "危険値があります。\r\nK 6.8 mmol/L（危険上限 6）\r\n"
       "判定: 指定なし（性別・年齢別の基準値は使っていません）"},
      {"miFemale",
       true,
       {{"Hb", "5"}, {"K", "6.8"}, {"TP", "7"}},
       {Sjis("Hb 5 g/dL ↓↓, "), Sjis("K 6.8 mmol/L ↑↑, "), "TP 7 g/dL, "},
       "危険値があります。\r\nHb 5 g/dL（危険下限 7）\r\nK 6.8 mmol/L（危険上限 6）\r\n"
       "判定: 女性"},
      // At the limit: not critical, and no notice at all.
      {"miMale",
       true,
       {{"Hb", "7"}, {"K", "6"}, {"TP", "9"}},
       {Sjis("Hb 7 g/dL ↓, "), Sjis("K 6 mmol/L ↑, "), Sjis("TP 9 g/dL ↑, ")},
       ""},
  };
  for (const Case& c : cases) {
    if (Action(fmMain, "miHighLow")->isChecked() != c.high_low) {
      Action(fmMain, "miHighLow")->trigger();
    }
    for (const auto& [route_name, route] : Routes()) {
      SCOPED_TRACE(std::string(c.sex_item) + ", " + route_name);
      ChooseForNext(c.sex_item, "");
      WatchingDialogs watching(Memo());
      UseDialogs(&watching);
      answering = &watching;
      (this->*route)(c.results);
      answering = &dialogs;
      UseDialogs(&dialogs);
      EXPECT_EQ(DocumentLines(), c.lines);
      if (c.notice.empty()) {
        EXPECT_TRUE(watching.messages().empty());
      } else {
        EXPECT_EQ(watching.messages(), Messages{Critical(Sjis(c.notice))});
        // The notice stands over every line of the route.
        ASSERT_EQ(watching.seen.size(), 1u);
        EXPECT_EQ(watching.seen[0], c.lines);
      }
    }
  }
}

// The real box: the warning icon and its own caption, over the main window.
TEST_F(PatientTest, TheCriticalNoticeIsABoxOfItsOwnWithALinePerResult) {
  ui::QtDialogs real;
  UseDialogs(&real);
  std::vector<QString> shown;
  // Closes every box that opens, after reading it.
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown.push_back(box->windowTitle() + "|" + box->text());
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      box->buttons()[0]->click();
    }
  });
  closer.start();
  Memo()->setPlainText(QStringLiteral(" K 6.8 \n K 4 \n K 2.1 \n"));
  Action(fmMain, "miConvert")->trigger();
  closer.stop();
  UseDialogs(&dialogs);
  EXPECT_EQ(DocumentLines(),
            (Lines{Sjis("K 6.8 mmol/L ↑↑, "), "K 4 mmol/L, ", Sjis("K 2.1 mmol/L ↓↓, ")}));
  EXPECT_EQ(shown,
            (std::vector<QString>{
                Title("Quorvantil - 危険値") + "|" +
                QString::fromUtf8("危険値があります。\nK 6.8 mmol/L（危険上限 6）\n"
                                  "K 2.1 mmol/L（危険下限 2.5）\n"
                                  "判定: 指定なし（性別・年齢別の基準値は使っていません）")}));
}

// A morning of patients in a row: the patient chosen judges the next
// conversion only, and the bar and the title say whom each was judged for.
TEST_F(PatientTest, OnePatientPerConversion) {
  Action(fmMain, "miHighLow")->trigger();
  // A woman of 45 chosen, then her file opened.
  ChooseSex("miFemale");
  ASSERT_TRUE(TypeAge("45"));
  EXPECT_EQ(Bar(), "判定: まだ変換していません　次の変換: 女性 45歳");
  Import({{"Hb", "13.1"}, {"Hb", "15.5"}});
  EXPECT_EQ(DocumentLines(), (Lines{"Hb 13.1 g/dL, ", Sjis("Hb 15.5 g/dL ↑, ")}));
  EXPECT_EQ(Bar(), "判定: 女性 45歳　次の変換: 指定なし");
  EXPECT_EQ(fmMain->windowTitle(), Title("Quorvantil - 女性 45歳"));
  EXPECT_EQ(Next(), Patient{});
  // The report edited: a choice now is for the next conversion only.
  QTest::keyClick(Memo(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(Memo(), QStringLiteral("x"));
  QApplication::processEvents();
  EXPECT_EQ(Bar(),
            "判定: 女性 45歳（変換後に編集されています。性別・年齢の指定は次の変換に使います）"
            "　次の変換: 指定なし");
  // The next patient's file, nobody chosen: judged for nobody, said so.
  Import({{"Hb", "13.1"}, {"Hb", "15.5"}});
  EXPECT_EQ(DocumentLines(), (Lines{"Hb 13.1 g/dL, ", "Hb 15.5 g/dL, "}));
  EXPECT_EQ(Bar(), "判定: 指定なし（性別・年齢別の基準値は使っていません）");
  EXPECT_EQ(fmMain->windowTitle(), ToQString(texts::kAppTitle));
  // A manual entry for a man: made for him, and a choice after it is for
  // the next conversion.
  ChooseForNext("miMale", "");
  TypeByHand({{"Hb", "13.1"}});
  EXPECT_EQ(DocumentLines(), Lines{Sjis("Hb 13.1 g/dL ↓, ")});
  EXPECT_EQ(Bar(), "判定: 男性　次の変換: 指定なし");
  ChooseSex("miFemale");
  EXPECT_EQ(DocumentLines(), Lines{Sjis("Hb 13.1 g/dL ↓, ")});  // not made again
  EXPECT_EQ(Bar(), "判定: 男性　次の変換: 女性");
  EXPECT_EQ(fmMain->windowTitle(), Title("Quorvantil - 女性"));
  EXPECT_TRUE(dialogs.messages().empty());
}

// A patient chosen after the file was opened: the conversion is made again
// for that patient, from the bytes it read (the file on disk holds the next
// patient's results by then), as one undo step; a sex and then an age amend
// the same conversion.
TEST_F(PatientTest, APatientChosenAfterTheConversionMakesItAgain) {
  Action(fmMain, "miHighLow")->trigger();
  Memo()->document()->clearUndoRedoStacks();
  Import({{"Hb", "13.1"}, {"Hb", "11.0"}, {"K", "6.8"}});
  dialogs.shown.clear();
  testing::WriteBytes(dir / "results.csv", "Hb,9\r\n");  // overwritten by the next export
  const Lines nobody{"Hb 13.1 g/dL, ", Sjis("Hb 11 g/dL ↓, "), Sjis("K 6.8 mmol/L ↑↑, ")};
  const Lines man{Sjis("Hb 13.1 g/dL ↓, "), Sjis("Hb 11 g/dL ↓, "), Sjis("K 6.8 mmol/L ↑↑, ")};
  EXPECT_EQ(DocumentLines(), nobody);

  ChooseSex("miMale");
  EXPECT_EQ(DocumentLines(), man);
  EXPECT_EQ(Bar(), "判定: 男性　次の変換: 指定なし");
  EXPECT_TRUE(Action(fmMain, "miMale")->isChecked());  // the menu shows what a choice amends
  EXPECT_EQ(
      dialogs.messages(),
      Messages{Critical(Sjis("危険値があります。\r\nK 6.8 mmol/L（危険上限 6）\r\n判定: 男性"))});
  // A child of that sex: the rows for children.
  ASSERT_TRUE(TypeAge("10"));
  EXPECT_EQ(DocumentLines(), (Lines{"Hb 13.1 g/dL, ", "Hb 11 g/dL, ", Sjis("K 6.8 mmol/L ↑↑, ")}));
  EXPECT_EQ(Bar(), "判定: 男性 10歳　次の変換: 指定なし");
  EXPECT_EQ(fmMain->windowTitle(), Title("Quorvantil - 男性 10歳"));
  EXPECT_EQ(Next(), Patient{});

  // Each was one undo step; an undo back to the man's report says so.
  Memo()->undo();
  QApplication::processEvents();
  EXPECT_EQ(DocumentLines(), man);
  EXPECT_EQ(Bar(), "判定: 男性　次の変換: 指定なし");
  Memo()->undo();
  QApplication::processEvents();
  EXPECT_EQ(DocumentLines(), nobody);
  EXPECT_EQ(Bar(), "判定: 指定なし（性別・年齢別の基準値は使っていません）");
  Memo()->undo();
  QApplication::processEvents();
  EXPECT_TRUE(DocumentLines().empty());
  EXPECT_EQ(Bar(),
            "判定: 指定なし（性別・年齢別の基準値は使っていません）"
            "（変換後に編集されています。性別・年齢の指定は次の変換に使います）");
  // Edited, a choice is for the next conversion, and nothing is made again.
  ChooseSex("miFemale");
  EXPECT_TRUE(DocumentLines().empty());
  EXPECT_EQ(Next(), (Patient{Sex::Female, std::nullopt}));
}

// In place, the text converted is made again from the lines it read.
TEST_F(PatientTest, AConvertedTextIsMadeAgainForThePatientChosenAfterIt) {
  Action(fmMain, "miHighLow")->trigger();
  Convert({{"Hb", "13.1"}, {"Hb", "15.5"}});
  EXPECT_EQ(DocumentLines(), (Lines{"Hb 13.1 g/dL, ", "Hb 15.5 g/dL, "}));
  ChooseSex("miFemale");
  EXPECT_EQ(DocumentLines(), (Lines{"Hb 13.1 g/dL, ", Sjis("Hb 15.5 g/dL ↑, ")}));
  EXPECT_EQ(Bar(), "判定: 女性　次の変換: 指定なし");
  // Choosing the patient it was made for changes nothing.
  const int steps = Memo()->document()->availableUndoSteps();
  ChooseSex("miFemale");
  EXPECT_EQ(Memo()->document()->availableUndoSteps(), steps);
}

// The table of qualified values through the window's routes, with the
// option checked and not.
TEST_F(PatientTest, TheOptionJudgesQualifiedValuesInTheWindowsRoutes) {
  testing::WriteBytes(dir / "q.edb", testing::qualified::DataBaseFile());
  testing::WriteBytes(dir / "q.edr", testing::qualified::RangesFile());
  dialogs.open_files = {dir / "q.edb"};
  Action(fmMain, "miLoadDataBase")->trigger();
  Action(fmMain, "miHighLow")->trigger();
  testing::WriteBytes(dir / "q.csv", testing::qualified::ResultFile());
  testing::WriteBytes(dir / "q8.csv", testing::qualified::Utf8ResultFile());
  for (const bool judge : {false, true}) {
    SCOPED_TRACE(judge ? "judged" : "raw");
    if (Action(fmMain, "miJudgeQualified")->isChecked() != judge) {
      Action(fmMain, "miJudgeQualified")->trigger();
    }
    const Lines expected = testing::qualified::ReportLines(judge, true);
    dialogs.open_files = {dir / "q.csv"};
    Action(fmMain, "miOpen")->trigger();
    EXPECT_EQ(DocumentLines(), expected);
    dialogs.open_files = {dir / "q8.csv"};
    dialogs.open_filters = {qv::kCsvUtf8Filter};
    Action(fmMain, "miOpen")->trigger();
    EXPECT_EQ(DocumentLines(), expected);
    // In place, without the cases whose value holds a space.
    QString text;
    Lines converted;
    for (std::size_t i = 0; i < testing::qualified::Cases().size(); ++i) {
      const testing::qualified::Case& c = testing::qualified::Cases()[i];
      if (c.spaced) continue;
      text +=
          QString::fromUtf8(" %1 %2 \n").arg(QString::fromUtf8(c.name), QString::fromUtf8(c.value));
      converted.push_back(expected[i]);
    }
    Memo()->setPlainText(text);
    Action(fmMain, "miConvert")->trigger();
    EXPECT_EQ(DocumentLines(), converted);
  }
  // By hand, one case of each kind, the option on.
  const std::vector<std::pair<const char*, const char*>> typed = {
      {"Glu", ">500"}, {"CRP", "0.1未満"}, {"UP", "(+)"}, {"K", "(-)"}};
  for (const auto& [name, value] : typed) {
    WhenModalOpens([&](QWidget* modal) {
      auto* model = static_cast<ui::ManualInputModel*>(
          Child<ui::ReportListView>(modal, "lvManualInput")->model());
      for (ManualInputRow& row : model->rows()) {
        if (row.Caption == name) row.Value = Sjis(value);
      }
      Action(modal, "miOK")->trigger();
    });
    Action(fmMain, "miManual")->trigger();
    for (const testing::qualified::Case& c : testing::qualified::Cases()) {
      if (std::string_view(c.name) == name && std::string_view(c.value) == value) {
        EXPECT_EQ(DocumentLines(), Lines{Sjis(c.judged)}) << value;
      }
    }
  }
}

}  // namespace
}  // namespace qv
