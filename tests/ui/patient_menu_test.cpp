// The patient of the Tools menu as the user works it: the 性別 radio items,
// the age dialog, the title that shows both, and every route's report lines
// made for that patient, with the critical notice once after the route.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "support/forms_fixture.h"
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

TEST_F(PatientTest, TheToolsMenuOffersTheSexAsRadioItemsAndTheAgeBelowHighLow) {
  std::vector<QString> tools;
  for (QAction* a : Child<QMenu>(fmMain, "miTool")->actions()) tools.push_back(a->objectName());
  EXPECT_EQ(tools, (std::vector<QString>{"miConvert", "miManual", "miHighLow", "miSex", "miAge"}));
  auto* sex = Child<QMenu>(fmMain, "miSex");
  EXPECT_EQ(sex->menuAction()->text(), ToQString(texts::kMenuSex));
  EXPECT_EQ(sex->menuAction(), Child<QMenu>(fmMain, "miTool")->actions()[3]);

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
  EXPECT_EQ(fmMain->patient(), Patient{});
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
    EXPECT_EQ(fmMain->patient(), c.patient);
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
  EXPECT_EQ(fmMain->patient().age, std::optional<long double>(45));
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
    EXPECT_EQ(fmMain->patient(), (Patient{Sex::Female, 45}));
    EXPECT_EQ(fmMain->windowTitle(), Title("Quorvantil - 女性 45歳"));
  }
}

TEST_F(PatientTest, CancelEscAndTheCloseBoxLeaveTheAgeAndAnEmptyBoxClearsIt) {
  ASSERT_TRUE(TypeAge(" 30 "));
  EXPECT_EQ(fmMain->patient().age, std::optional<long double>(30));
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
    EXPECT_EQ(fmMain->patient().age, std::optional<long double>(30));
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
  EXPECT_EQ(fmMain->patient(), Patient{});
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
  };
  const Case cases[] = {
      {"miSexUnspecified", "", {"", "", low}},   // the item's own 11.6-16.8
      {"miMale", "", {low, "", low}},            // 13.7-16.8
      {"miFemale", "", {"", high, low}},         // 11.6-14.8
      {"miSexUnspecified", "10", {"", "", ""}},  // a child: 10.5-15.5
      {"miFemale", "10", {"", high, low}},       // a row with a sex outranks one with an age
      {"miMale", "40", {low, "", low}},          // the age bound does not hold
  };
  for (const Case& c : cases) {
    ChooseSex(c.sex_item);
    ASSERT_TRUE(TypeAge(c.age));
    const Lines expected{"Hb 13.1 g/dL" + c.marks[0] + ", ", "Hb 15.5 g/dL" + c.marks[1] + ", ",
                         "Hb 11 g/dL" + c.marks[2] + ", "};
    for (const auto& [route_name, route] : Routes()) {
      SCOPED_TRACE(fmMain->windowTitle().toStdString() + ", " + route_name);
      if (std::string_view(route_name) == "manual entry") {
        // One value per item: each value on its own.
        Lines lines;
        for (const char* value : {"13.1", "15.5", "11.0"}) {
          (this->*route)({{"Hb", value}});
          lines.push_back(DocumentLines().at(0));
        }
        EXPECT_EQ(lines, expected);
      } else {
        (this->*route)({{"Hb", "13.1"}, {"Hb", "15.5"}, {"Hb", "11.0"}});
        EXPECT_EQ(DocumentLines(), expected);
      }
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

 private:
  ui::Memo* memo_;
};

TEST_F(PatientTest, TheCriticalNoticeComesOnceAfterEachRouteOverAllItsLines) {
  const std::string notice = std::string(texts::kCriticalNotice);
  struct Case {
    const char* sex_item;
    bool high_low;
    std::vector<Result> results;
    Lines lines;
    std::string notice;  // empty: none shown
  };
  const Case cases[] = {
      // K's limits are for everyone; Hb's critical limit is in the rows of
      // each sex only.
      {"miSexUnspecified",
       false,
       {{"Hb", "5"}, {"K", "6.8"}, {"TP", "7"}},
       {"Hb 5 g/dL, ", "K 6.8 mmol/L, ", "TP 7 g/dL, "},
       notice + "\r\nK 6.8 mmol/L"},
      {"miFemale",
       true,
       {{"Hb", "5"}, {"K", "6.8"}, {"TP", "7"}},
       {Sjis("Hb 5 g/dL ↓↓, "), Sjis("K 6.8 mmol/L ↑↑, "), "TP 7 g/dL, "},
       notice + "\r\nHb 5 g/dL\r\nK 6.8 mmol/L"},
      // At the limit: not critical, and no notice at all.
      {"miMale",
       true,
       {{"Hb", "7"}, {"K", "6"}, {"TP", "9"}},
       {Sjis("Hb 7 g/dL ↓, "), Sjis("K 6 mmol/L ↑, "), Sjis("TP 9 g/dL ↑, ")},
       ""},
  };
  for (const Case& c : cases) {
    ChooseSex(c.sex_item);
    if (Action(fmMain, "miHighLow")->isChecked() != c.high_low) {
      Action(fmMain, "miHighLow")->trigger();
    }
    for (const auto& [route_name, route] : Routes()) {
      SCOPED_TRACE(std::string(c.sex_item) + ", " + route_name);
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
        EXPECT_EQ(watching.messages(), Messages{Info(c.notice)});
        // The notice stands over every line of the route.
        ASSERT_EQ(watching.seen.size(), 1u);
        EXPECT_EQ(watching.seen[0], c.lines);
      }
    }
  }
}

TEST_F(PatientTest, TheCriticalNoticeIsOneInformationBoxWithALinePerResult) {
  ui::QtDialogs real;
  UseDialogs(&real);
  std::vector<QString> shown;
  // Closes every box that opens, after reading it.
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown.push_back(box->windowTitle() + "|" + box->text());
      box->close();
    }
  });
  closer.start();
  Memo()->setPlainText(QStringLiteral(" K 6.8 \n K 4 \n K 2.1 \n"));
  Action(fmMain, "miConvert")->trigger();
  closer.stop();
  UseDialogs(&dialogs);
  EXPECT_EQ(DocumentLines(), (Lines{"K 6.8 mmol/L, ", "K 4 mmol/L, ", "K 2.1 mmol/L, "}));
  const std::string notice =
      std::string(texts::kCriticalNotice) + "\r\nK 6.8 mmol/L\r\nK 2.1 mmol/L";
  EXPECT_EQ(shown, (std::vector<QString>{ToQString(texts::kAppTitle) + "|" +
                                         ui::InformationHtml(notice)}));
}

}  // namespace
}  // namespace qv
