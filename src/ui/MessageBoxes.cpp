#include "ui/MessageBoxes.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "text/errors.h"
#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

namespace {

constexpr char kLastPathProperty[] = "qvLastPath";

// Centred on the screen in the size it takes when shown.
class InformationBox : public QMessageBox {
 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      const QSize size = frameGeometry().size();
      move(area.x() + (area.width() - size.width()) / 2,
           area.y() + (area.height() - size.height()) / 2);
    }
  }
};

}  // namespace

QString InformationHtml(std::string_view message) {
  const QString text = MessageText(message);
  QString html = QStringLiteral("<p style=\"white-space:pre-wrap\">");
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        html += QStringLiteral("&amp;");
        ++i;
      } else if (i + 1 < text.size() && text[i + 1] != QLatin1Char('\n')) {
        html +=
            QStringLiteral("<u>") + QString(text[i + 1]).toHtmlEscaped() + QStringLiteral("</u>");
        ++i;
      }
    } else if (c == QLatin1Char('\n')) {
      html += QStringLiteral("<br>");
    } else {
      html += QString(c).toHtmlEscaped();
    }
  }
  return html + QStringLiteral("</p>");
}

std::unique_ptr<QMessageBox> CreateInformationBox(std::string_view message) {
  auto box = std::make_unique<InformationBox>();
  box->setWindowTitle(ToQString(texts::kAppTitle));
  box->setIcon(QMessageBox::NoIcon);
  box->setTextFormat(Qt::RichText);
  box->setText(InformationHtml(message));
  QPushButton* ok = box->addButton(ToQString(texts::kOkButton), QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

WarningBox::WarningBox(std::string_view message) {
  setWindowTitle(ToQString(texts::kWarningCaption));
  setIcon(QMessageBox::Warning);
  setTextFormat(Qt::PlainText);
  setText(MessageText(message));
  yes_ = addButton(ToQString(texts::kYesButton), QMessageBox::YesRole);
  no_ = addButton(ToQString(texts::kNoButton), QMessageBox::NoRole);
  setDefaultButton(static_cast<QPushButton*>(yes_));
  setEscapeButton(no_);
  setWindowModality(Qt::ApplicationModal);
}

void WarningBox::closeEvent(QCloseEvent* event) {
  closed_by_box_ = true;
  QMessageBox::closeEvent(event);
}

ModalResult WarningBox::answer() const {
  if (closed_by_box_) return ModalResult::Cancel;
  if (clickedButton() == yes_) return ModalResult::Yes;
  if (clickedButton() == no_) return ModalResult::No;
  return ModalResult::Cancel;
}

std::unique_ptr<QMessageBox> CreateErrorReport(std::string_view message) {
  auto box = std::make_unique<QMessageBox>();
  box->setWindowTitle(ToQString(texts::kAppTitle));
  box->setIcon(QMessageBox::Critical);
  box->setTextFormat(Qt::PlainText);
  box->setText(MessageText(ErrorReportText(message)));
  QPushButton* ok = box->addButton(ToQString(texts::kOkButton), QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

QStringList NameFilters(std::string_view filter) {
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))) {
      filters << description;
    } else {
      filters << description + QLatin1String(" (") + pattern + QLatin1Char(')');
    }
  }
  return filters;
}

void SetUpSharedFileDialog(QFileDialog& dialog, bool save) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setWindowModality(Qt::ApplicationModal);
}

std::optional<std::string> RunFileDialog(QFileDialog& dialog, const FileDialogSetup& setup) {
  dialog.setDefaultSuffix(ToQString(setup.default_extension));
  const QStringList filters = NameFilters(setup.filter);
  dialog.setNameFilters(filters);
  if (setup.filter_index >= 1 && setup.filter_index <= filters.size()) {
    dialog.selectNameFilter(filters[setup.filter_index - 1]);
  }
  const QString last = dialog.property(kLastPathProperty).toString();
  if (!last.isEmpty()) dialog.selectFile(last);
  const int result = dialog.exec();
  // A completion list of the name box can outlive the dialog (Qt leaves it
  // shown when Enter accepts a name from it) and would take the next keys.
  for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup()) completer->popup()->hide();
  }
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  dialog.setProperty(kLastPathProperty, chosen);
  return QFile::encodeName(chosen).toStdString();
}

void QtDialogs::Information(std::string_view message) { CreateInformationBox(message)->exec(); }

ModalResult QtDialogs::WarningConfirmation(std::string_view message) {
  WarningBox box(message);
  box.exec();
  return box.answer();
}

void QtDialogs::ErrorReport(std::string_view message) { CreateErrorReport(message)->exec(); }

std::optional<std::string> QtDialogs::ChooseOpenFile(const FileDialogSetup& setup) {
  return RunFileDialog(*open_dialog_, setup);
}

std::optional<std::string> QtDialogs::ChooseSaveFile(const FileDialogSetup& setup) {
  return RunFileDialog(*save_dialog_, setup);
}

}  // namespace qv::ui
