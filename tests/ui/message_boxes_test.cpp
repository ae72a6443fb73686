#include "ui/CriticalNoticeBox.h"
#include "ui/MessageBoxes.h"
#include "ui/QtDialogs.h"
#include "ui/WarningBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "support/forms_fixture.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {
namespace {

using qv::testing::WhenModalOpens;
using qv::testing::WriteBytes;

TEST(InformationBox, IsCaptionedWithTheTitleWithoutIconAndOneOkButton) {
  const auto box = CreateInformationBox(texts::kDataBaseNotFound);
  EXPECT_EQ(box->windowTitle(), ToQString(texts::kAppTitle));
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("OK"));
  EXPECT_EQ(box->defaultButton(), box->buttons()[0]);
  EXPECT_EQ(box->escapeButton(), box->buttons()[0]);
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(box->text().contains(ToQString(texts::kDataBaseNotFound)));
}

TEST(InformationBox, ShowsLineBreaksAndAmpersandsAsTheSystemDoes) {
  struct Case {
    std::string_view message;
    QString html;
  };
  const auto p = [](const QString& body) {
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + body + QStringLiteral("</p>");
  };
  const Case cases[] = {
      {"a\r\nb", p(QStringLiteral("a<br>b"))},
      {"&Yes", p(QStringLiteral("<u>Y</u>es"))},
      {"R&&D", p(QStringLiteral("R&amp;D"))},
      {"a&", p(QStringLiteral("a"))},
      {"<b>", p(QStringLiteral("&lt;b&gt;"))},
      {"  two  spaces ", p(QStringLiteral("  two  spaces "))},
  };
  for (const Case& c : cases) EXPECT_EQ(InformationHtml(c.message), c.html) << c.message;
}

// Short or long, the box stands in the middle of the screen and on it whole
// (a long message wraps between its words).
TEST(InformationBox, IsCentredOnTheScreenWhenShown) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const int words : {0, 10, 15, 50}) {
    std::string message;
    for (int i = 0; i < words; ++i) message += "Name ";
    message += texts::kNotInDataBase;
    const auto box = CreateInformationBox(message);
    QRect shown;
    WhenModalOpens([&](QWidget* w) {
      shown = w->frameGeometry();
      w->close();
    });
    box->exec();
    const QPoint offset =
        (shown.topLeft() - area.topLeft()) - (area.bottomRight() - shown.bottomRight());
    EXPECT_LE(offset.manhattanLength(), 2) << words;
    EXPECT_TRUE(area.contains(shown)) << words;
  }
}

TEST(InformationBox, IsClosedByEnterSpaceEscAndTheCloseBox) {
  const std::function<void(QWidget*)> closers[] = {
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); },
      [](QWidget* w) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Space); },
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
      [](QWidget* w) { w->close(); },
  };
  for (const auto& close : closers) {
    const auto box = CreateInformationBox("message");
    WhenModalOpens(close);
    box->exec();
    EXPECT_FALSE(box->isVisible());
  }
}

TEST(WarningBox, HasTheWarningCaptionIconAndYesNoButtons) {
  WarningBox box(texts::kConfirmOverwrite);
  EXPECT_EQ(box.windowTitle(), ToQString(texts::kWarningCaption));
  EXPECT_EQ(box.icon(), QMessageBox::Warning);
  EXPECT_EQ(box.text(), ToQString(texts::kConfirmOverwrite));
  EXPECT_EQ(box.yesButton()->text(), ToQString(texts::kYesButton));
  EXPECT_EQ(box.noButton()->text(), ToQString(texts::kNoButton));
  EXPECT_EQ(box.defaultButton(), box.yesButton());
  EXPECT_EQ(box.buttons().size(), 2);
}

TEST(WarningBox, AnswersYesNoOrCancelFromTheCloseBox) {
  struct Case {
    const char* how;
    std::function<void(QWidget*)> act;
    ModalResult expected;
  };
  const Case cases[] = {
      {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, ModalResult::Yes},
      {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, ModalResult::No},
      {"No button", [](QWidget* w) { static_cast<WarningBox*>(w)->noButton()->click(); },
       ModalResult::No},
      {"Alt+N", [](QWidget* w) { QTest::keyClick(w, Qt::Key_N, Qt::AltModifier); },
       ModalResult::No},
      {"close box", [](QWidget* w) { w->close(); }, ModalResult::Cancel},
  };
  for (const Case& c : cases) {
    WarningBox box("question");
    WhenModalOpens(c.act);
    box.exec();
    EXPECT_EQ(box.answer(), c.expected) << c.how;
  }
}

TEST(CriticalNoticeBox, HasTheWarningIconItsCaptionAndOneOkButton) {
  const std::string message =
      Utf8ToSjis("危険値があります。\r\nK 6.8 mmol/L（危険上限 6）\r\n判定: 女性 45歳");
  CriticalNoticeBox box(message);
  EXPECT_EQ(box.windowTitle(), ToQString(Utf8ToSjis("Quorvantil - 危険値")));
  EXPECT_EQ(box.icon(), QMessageBox::Warning);
  EXPECT_EQ(box.text(),
            QString::fromUtf8("危険値があります。\nK 6.8 mmol/L（危険上限 6）\n判定: 女性 45歳"));
  ASSERT_EQ(box.buttons().size(), 1);
  EXPECT_EQ(box.buttons()[0]->text(), QStringLiteral("OK"));
  EXPECT_EQ(box.defaultButton(), box.buttons()[0]);
  EXPECT_EQ(box.escapeButton(), box.buttons()[0]);
  EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
}

// Enter typed ahead while a file was opening cannot close it: keys in its
// first second go nowhere; then Enter, Esc or a click close it.
TEST(CriticalNoticeBox, IgnoresKeysInItsFirstSecond) {
  const std::function<void(QWidget*)> closers[] = {
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); },
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
  };
  for (const auto& close : closers) {
    CriticalNoticeBox box("notice");
    QElapsedTimer clock;
    bool stayed = true;
    WhenModalOpens([&](QWidget* w) {
      clock.start();
      EXPECT_TRUE(box.guarding());
      QTest::keyClick(w, Qt::Key_Return);
      QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Space);
      QTest::keyClick(w, Qt::Key_Escape);
      QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
      QApplication::processEvents();
      stayed = w->isVisible();
      QTest::qWait(CriticalNoticeBox::kKeyGuardMs + 100);
      EXPECT_FALSE(box.guarding());
      close(w);
    });
    box.exec();
    EXPECT_TRUE(stayed);
    EXPECT_GE(clock.elapsed(), CriticalNoticeBox::kKeyGuardMs);
    EXPECT_FALSE(box.isVisible());
  }
  // A click closes it at once.
  CriticalNoticeBox box("notice");
  QElapsedTimer clock;
  WhenModalOpens([&](QWidget*) {
    clock.start();
    QTest::mouseClick(box.buttons()[0], Qt::LeftButton);
  });
  box.exec();
  EXPECT_LT(clock.elapsed(), CriticalNoticeBox::kKeyGuardMs);
}

// The program's Dialogs show the critical notice in that box, over the
// window in front.
TEST(CriticalNoticeBox, IsTheNoticeOfTheProgramsDialogs) {
  QtDialogs dialogs;
  QString title;
  QString text;
  WhenModalOpens([&](QWidget* w) {
    title = w->windowTitle();
    text = static_cast<QMessageBox*>(w)->text();
    static_cast<QMessageBox*>(w)->buttons()[0]->click();
  });
  dialogs.CriticalNotice(Utf8ToSjis("危険値があります。"));
  EXPECT_EQ(title, ToQString(texts::kCriticalCaption));
  EXPECT_EQ(text, ToQString(texts::kCriticalNotice));
}

TEST(ErrorReport, ShowsTheMessageWithAFullStopAfterCharactersAboveIt) {
  const auto box = CreateErrorReport(texts::kFileNotFoundError);
  EXPECT_EQ(box->windowTitle(), ToQString(texts::kAppTitle));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->text(), ToQString(texts::kFileNotFoundError) + QLatin1Char('.'));
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("OK"));
  EXPECT_EQ(CreateErrorReport("I/O (28)")->text(), QStringLiteral("I/O (28)"));
}

TEST(FileDialogs, TurnTheFilterIntoNameFiltersThatMatchWhatTheUserExpects) {
  // "*.*" matches every file here too, names without a dot included.
  EXPECT_EQ(NameFilters(texts::kCsvFilter),
            (QStringList{ToQString(Utf8ToSjis("CSVファイル(*.csv) (*.csv)")),
                         ToQString(Utf8ToSjis("すべてのファイル(*.*) (*)")),
                         ToQString(Utf8ToSjis("CSVファイル UTF-8(*.csv) (*.csv)"))}));
  EXPECT_EQ(NameFilters("Text|*.txt"), (QStringList{QStringLiteral("Text (*.txt)")}));
  EXPECT_EQ(NameFilters("Both|*.a;*.b"), (QStringList{QStringLiteral("Both (*.a *.b)")}));
  // A layout's filter names its patterns as written; Qt takes them with
  // spaces, after the description, which is what the dialogs show.
  EXPECT_EQ(NameFilters(Utf8ToSjis("検査結果 A (25列) (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt")),
            (QStringList{ToQString(
                Utf8ToSjis("検査結果 A (25列) (*.csv;*.dat;*.txt) (*.csv *.dat *.txt)"))}));
}

// The list of file types shows each description as the command gives it,
// with its pattern once; the file types in UTF-8 come last in both dialogs;
// "すべてのファイル(*.*)" shows a file without a dot.
TEST(FileDialogs, ListEachFileTypeAsItsDescriptionSays) {
  qv::testing::TempDir dir;
  WriteBytes(dir / "no-dot", "");
  struct Case {
    std::string_view filter;
    bool save;
    QStringList shown;
  };
  const Case cases[] = {
      {texts::kCsvFilter,
       false,
       {ToQString(Utf8ToSjis("CSVファイル(*.csv)")), ToQString(Utf8ToSjis("すべてのファイル(*.*)")),
        ToQString(Utf8ToSjis("CSVファイル UTF-8(*.csv)"))}},
      {texts::kTextFilter,
       true,
       {ToQString(Utf8ToSjis("テキストファイル(*.txt)")),
        ToQString(Utf8ToSjis("すべてのファイル(*.*)")),
        ToQString(Utf8ToSjis("テキストファイル UTF-8(*.txt)"))}},
  };
  for (const Case& c : cases) {
    QFileDialog dialog;
    SetUpSharedFileDialog(dialog, c.save);
    dialog.setDirectory(QString::fromStdString(dir.path().string()));
    QStringList shown;
    bool found = false;
    WhenModalOpens([&](QWidget* w) {
      auto* types = w->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
      static_cast<QFileDialog*>(w)->selectNameFilter(NameFilters(c.filter)[1]);
      auto* files = w->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      ASSERT_NE(files, nullptr);
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) > 0; }));
      found = files->model()->index(0, 0, files->rootIndex()).data().toString() ==
              QStringLiteral("no-dot");
      static_cast<QDialog*>(w)->reject();
    });
    RunFileDialog(dialog, {texts::kCsvExtension, c.filter, 1});
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(found) << "the file without a dot under " << c.shown.value(1).toStdString();
  }
}

TEST(FileDialogs, OpenOnThePathChosenLastAndGiveTheChosenFile) {
  qv::testing::TempDir dir;
  QFileDialog dialog;
  SetUpSharedFileDialog(dialog, false);
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  const FileDialogSetup setup{texts::kCsvExtension, texts::kCsvFilter, 1};
  const std::string typed = dir / "results";  // no extension: the default one is added

  WhenModalOpens([&](QWidget* w) {
    auto* d = static_cast<QFileDialog*>(w);
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("csv"));
    EXPECT_EQ(d->selectedNameFilter(), ToQString(Utf8ToSjis("CSVファイル(*.csv)")));
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(typed));
    QTest::keyClick(name, Qt::Key_Return);
  });
  const std::optional<ChosenFile> chosen = RunFileDialog(dialog, setup);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->path, typed + ".csv");
  EXPECT_EQ(chosen->filter_index, 1);

  // The next command, even for another kind of file, opens on that path.
  WhenModalOpens([&](QWidget* w) {
    auto* d = static_cast<QFileDialog*>(w);
    EXPECT_EQ(d->directory().absolutePath(), QString::fromStdString(dir.path().string()));
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("results.csv"));
    d->reject();
  });
  EXPECT_FALSE(RunFileDialog(dialog, {texts::kDataBaseExtension, texts::kDataBaseFilter, 1}));
}

// A name taken from the completion list: the list goes with the dialog, so the
// next keys reach the window they are typed in.
TEST(FileDialogs, LeaveNoCompletionListBehind) {
  qv::testing::TempDir dir;
  qv::testing::WriteBytes(dir / "results.csv", "");
  QFileDialog dialog;
  SetUpSharedFileDialog(dialog, false);
  dialog.setDirectory(QString::fromStdString(dir.path().string()));
  const auto popup = [&dialog]() -> QWidget* {
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
      if (completer->popup() && completer->popup()->isVisible()) return completer->popup();
    }
    return nullptr;
  };
  bool listed = false;
  WhenModalOpens([&](QWidget* w) {
    auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("res"));
    listed = QTest::qWaitFor([&] { return popup() != nullptr; }, 5000);
    if (listed) {
      QTest::keyClick(popup(), Qt::Key_Down);
      QTest::keyClick(popup(), Qt::Key_Return);
    } else {
      name->setText(QStringLiteral("results.csv"));
    }
    if (w->isVisible()) QTest::keyClick(name, Qt::Key_Return);
  });
  const std::optional<ChosenFile> chosen =
      RunFileDialog(dialog, {texts::kCsvExtension, texts::kCsvFilter, 1});
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->path, dir / "results.csv");
  if (!listed) GTEST_SKIP() << "the completion list did not show on this platform";
  EXPECT_EQ(popup(), nullptr);
}

}  // namespace
}  // namespace qv::ui
