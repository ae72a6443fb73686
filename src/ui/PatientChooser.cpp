#include "ui/PatientChooser.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/QtDialogs.h"
#include "ui/ReportListView.h"

using qv::ui::ToQString;
namespace texts = qv::texts;

namespace {

// Where the window opens, each time it opens (a maximised window opens maximised).
constexpr QPoint kPlace(232, 160);

// The columns: their captions and widths.
struct Column {
  std::string_view caption;
  int width;
};
constexpr Column kColumns[] = {
    {texts::kColumnPatientId, 90}, {texts::kColumnPatientName, 150}, {texts::kColumnSex, 60},
    {texts::kColumnAge, 60},       {texts::kColumnSampleDate, 90},   {texts::kColumnResults, 50},
};

}  // namespace

TfmSelectPatient::TfmSelectPatient(qv::Dialogs& dialogs, char separator)
    : separator_(separator),
      lbPatients(new QLabel(ToQString(texts::kLabelPatients), this)),
      lvPatients(new qv::ui::ReportListView(QAbstractItemView::SingleSelection, dialogs, this)),
      model_(new QStandardItemModel(this)),
      btnOK(new QPushButton(ToQString(texts::kOkButton), this)),
      btnCancel(new QPushButton(ToQString(texts::kCancelButtonJapanese), this)) {
  setObjectName(QStringLiteral("fmSelectPatient"));
  setWindowTitle(ToQString(texts::kSelectPatientCaption));
  setFont(qv::ui::WindowFont());
  // Like every window: resizable, with minimise and maximise boxes.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  move(kPlace);
  resize(540, 320);

  QStringList captions;
  for (const Column& column : kColumns) captions << ToQString(column.caption);
  model_->setHorizontalHeaderLabels(captions);
  lvPatients->setObjectName(QStringLiteral("lvPatients"));
  lvPatients->setModel(model_);
  lvPatients->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
    lvPatients->setColumnWidth(c, kColumns[c].width);
  }
  lbPatients->setObjectName(QStringLiteral("lbPatients"));
  lbPatients->setBuddy(lvPatients);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbPatients);
  layout->addWidget(lvPatients, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  setTabOrder(lvPatients, btnOK);
  setTabOrder(btnOK, btnCancel);

  connect(lvPatients, &qv::ui::ReportListView::doubleClickedAnywhere, this,
          &TfmSelectPatient::btnOKClick);
  connect(btnOK, &QPushButton::clicked, this, &TfmSelectPatient::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmSelectPatient::~TfmSelectPatient() = default;

std::optional<std::size_t> TfmSelectPatient::ChoosePatient(
    std::span<const qv::PatientGroup> groups) {
  model_->removeRows(0, model_->rowCount());
  for (const qv::PatientGroup& group : groups) {
    const qv::PatientListing listing = qv::ListingOf(group, separator_);
    QList<QStandardItem*> row;
    for (const std::string* text : {&listing.id, &listing.name, &listing.sex, &listing.age,
                                    &listing.sample_date, &listing.results}) {
      auto* item = new QStandardItem(ToQString(*text));
      item->setEditable(false);
      row << item;
    }
    model_->appendRow(row);
  }
  chosen_.reset();
  if (!isMaximized()) move(kPlace);
  qv::ui::OwnByOpener(*this, main_window_);
  const bool accepted = exec() == QDialog::Accepted;
  model_->removeRows(0, model_->rowCount());
  if (!accepted) return std::nullopt;
  return chosen_;
}

void TfmSelectPatient::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfmSelectPatient::FormShow() {
  // The first patient is selected and the list has the focus: the arrows
  // move among the patients, Enter chooses.
  if (model_->rowCount() > 0) lvPatients->setCurrentIndex(model_->index(0, 0));
  lvPatients->setFocus(Qt::OtherFocusReason);
}

void TfmSelectPatient::btnOKClick() {
  const QModelIndexList rows = lvPatients->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  chosen_ = static_cast<std::size_t>(rows.front().row());
  accept();
}
