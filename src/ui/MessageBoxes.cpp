#include "ui/MessageBoxes.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "interaction/error_messages.h"
#include "text/texts.h"
#include "ui/Bridge.h"

namespace qv::ui {

namespace {

// Centred on the screen in the size it takes when shown.
class InformationBox : public QMessageBox {
 public:
  explicit InformationBox(QWidget* owner) : QMessageBox(owner) {}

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

std::unique_ptr<QMessageBox> CreateInformationBox(std::string_view message, QWidget* owner) {
  auto box = std::make_unique<InformationBox>(owner);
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

std::unique_ptr<QMessageBox> CreateErrorReport(std::string_view message, QWidget* owner) {
  auto box = std::make_unique<QMessageBox>(owner);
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

}  // namespace qv::ui
