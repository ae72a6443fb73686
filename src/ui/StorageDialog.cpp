#include "ui/StorageDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "convert/result_dates.h"
#include "hl7/storage.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/LineEdits.h"
#include "ui/QtDialogs.h"
#include "ui/ReportListView.h"
#ifdef Q_OS_WIN
#include "ui/SystemFileDialog.h"
#endif

using qv::ui::FromQString;
using qv::ui::ToQString;
namespace texts = qv::texts;

namespace {

// A date's folder as the list shows it: "20240115" -> "2024-01-15", "-" ->
// "日付不明"; a name the storage gave that is no date, as it is.
QString DateShown(const std::string& folder) {
  if (folder == "-") return ToQString(texts::kStorageUnknownDate);
  if (const std::optional<qv::CalendarDate> date = qv::ParseResultDate(folder)) {
    return ToQString(qv::DateText(*date));
  }
  return ToQString(folder);
}

QLabel* NewLabel(QWidget* parent, const char* name, std::string_view caption, QWidget* buddy) {
  auto* label = new QLabel(ToQString(caption), parent);
  label->setObjectName(QLatin1String(name));
  label->setBuddy(buddy);
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, std::string_view caption) {
  auto* button = new QPushButton(ToQString(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);  // Enter stays OK's
  return button;
}

}  // namespace

TfmStorage::TfmStorage(qv::Dialogs& dialogs)
    : dialogs_(dialogs),
      edRoot(new QLineEdit(this)),
      btnRoot(NewButton(this, "btnRoot", texts::kBrowseButton)),
      edPatientId(new QLineEdit(this)),
      btnDates(NewButton(this, "btnDates", texts::kListDatesButton)),
      lvDates(new qv::ui::ReportListView(QAbstractItemView::SingleSelection, dialogs, this)),
      model_(new QStandardItemModel(this)),
      btnOK(new QPushButton(ToQString(texts::kOkButton), this)),
      btnCancel(new QPushButton(ToQString(texts::kCancelButtonJapanese), this)) {
  setObjectName(QStringLiteral("fmStorage"));
  setWindowTitle(ToQString(texts::kStorageCaption));
  setFont(qv::ui::WindowFont());
  // Like every window: resizable, with minimise and maximise boxes.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  resize(420, 320);

  lbRoot = NewLabel(this, "lbRoot", texts::kLabelStorageRoot, edRoot);
  edRoot->setObjectName(QStringLiteral("edRoot"));
  qv::ui::MakeOneLineBox(*edRoot, dialogs_);
  lbPatientId = NewLabel(this, "lbPatientId", texts::kLabelStoragePatientId, edPatientId);
  edPatientId->setObjectName(QStringLiteral("edPatientId"));
  qv::ui::MakeOneLineBox(*edPatientId, dialogs_);
  lbDates = NewLabel(this, "lbDates", texts::kLabelStorageDates, lvDates);
  lvDates->setObjectName(QStringLiteral("lvDates"));
  model_->setHorizontalHeaderLabels({ToQString(texts::kColumnStorageDate)});
  lvDates->setModel(model_);
  lvDates->setEditTriggers(QAbstractItemView::NoEditTriggers);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);

#ifndef Q_OS_WIN
  // The folder dialog: folders only, Qt's own as the shared file dialogs are
  // here. On Windows the system's own is shown (ChooseSystemFolder): Qt's
  // would keep its state in the registry.
  odRoot = new QFileDialog(this);
  odRoot->setObjectName(QStringLiteral("odRoot"));
  odRoot->setWindowTitle(ToQString(texts::kStorageRootDialogCaption));
  odRoot->setFileMode(QFileDialog::Directory);
  odRoot->setOption(QFileDialog::ShowDirsOnly, true);
  odRoot->setOption(QFileDialog::DontUseNativeDialog, true);
#endif

  auto* layout = new QVBoxLayout(this);
  auto* fields = new QGridLayout;
  fields->addWidget(lbRoot, 0, 0, 1, 2);
  fields->addWidget(edRoot, 1, 0);
  fields->addWidget(btnRoot, 1, 1);
  fields->addWidget(lbPatientId, 2, 0, 1, 2);
  fields->addWidget(edPatientId, 3, 0);
  fields->addWidget(btnDates, 3, 1);
  layout->addLayout(fields);
  layout->addWidget(lbDates);
  layout->addWidget(lvDates, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  setTabOrder(edRoot, btnRoot);
  setTabOrder(btnRoot, edPatientId);
  setTabOrder(edPatientId, btnDates);
  setTabOrder(btnDates, lvDates);
  setTabOrder(lvDates, btnOK);
  setTabOrder(btnOK, btnCancel);

  // The dates listed belong to the folder and the ID they were listed for.
  connect(edRoot, &QLineEdit::textChanged, this, &TfmStorage::ClearDates);
  connect(edPatientId, &QLineEdit::textChanged, this, &TfmStorage::ClearDates);
  connect(btnRoot, &QPushButton::clicked, this, &TfmStorage::btnRootClick);
  connect(btnDates, &QPushButton::clicked, this, &TfmStorage::btnDatesClick);
  connect(lvDates, &qv::ui::ReportListView::doubleClickedAnywhere, this, &TfmStorage::btnOKClick);
  // OK has no result of its own: its handler closes the dialog once a date
  // is chosen. キャンセル, Esc and the close box give Cancel.
  connect(btnOK, &QPushButton::clicked, this, &TfmStorage::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmStorage::~TfmStorage() = default;

std::optional<TfmStorage::Choice> TfmStorage::Choose() {
  edRoot->setText(root_);
  edPatientId->clear();
  ClearDates();
  chosen_.reset();
  qv::ui::OwnByOpener(*this, main_window_);
  const bool accepted = exec() == QDialog::Accepted;
  ClearDates();
  if (!accepted) return std::nullopt;
  root_ = edRoot->text();
  return chosen_;
}

void TfmStorage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfmStorage::FormShow() {
  // The folder of the last choice is offered: the ID is what is typed next.
  QLineEdit* first = root_.isEmpty() ? edRoot : edPatientId;
  first->setFocus(Qt::OtherFocusReason);
  first->selectAll();
}

void TfmStorage::btnRootClick() {
#ifdef Q_OS_WIN
  const std::optional<QString> folder =
      qv::ui::ChooseSystemFolder(this, texts::kStorageRootDialogCaption, edRoot->text());
  if (!folder) return;
  edRoot->setText(*folder);
#else
  if (!edRoot->text().isEmpty()) odRoot->setDirectory(edRoot->text());
  if (odRoot->exec() != QDialog::Accepted) return;
  const QStringList chosen = odRoot->selectedFiles();
  if (chosen.isEmpty()) return;
  edRoot->setText(QDir::toNativeSeparators(chosen.front()));
#endif
  edPatientId->setFocus(Qt::OtherFocusReason);
}

void TfmStorage::btnDatesClick() { ListDates(); }

void TfmStorage::btnOKClick() {
  if (dates_.empty()) {
    ListDates();
    return;
  }
  // A double click on empty space chooses nothing.
  const QModelIndexList rows = lvDates->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  const int row = rows.front().row();
  if (row < 0 || row >= static_cast<int>(dates_.size())) return;
  chosen_ =
      Choice{qv::ui::FilePath(edRoot->text()), PatientId(), dates_[static_cast<std::size_t>(row)]};
  accept();
}

std::string TfmStorage::PatientId() const { return FromQString(edPatientId->text().trimmed()); }

bool TfmStorage::ListDates() {
  ClearDates();
  if (edRoot->text().isEmpty()) {
    dialogs_.Information(texts::kStorageRootMissing);
    edRoot->setFocus(Qt::OtherFocusReason);
    return false;
  }
  std::vector<std::string> dates;
  qv::RunCommand(dialogs_, [&] {
    try {
      dates = qv::hl7::StoredResultDates(qv::ui::FilePath(edRoot->text()), PatientId());
    } catch (const qv::hl7::StorageRefusal& refusal) {
      dialogs_.Information(refusal.message());
    }
  });
  if (dates.empty()) {
    // The ID is what is wrong most often: it is typed again.
    edPatientId->setFocus(Qt::OtherFocusReason);
    edPatientId->selectAll();
    return false;
  }
  for (const std::string& date : dates) {
    auto* item = new QStandardItem(DateShown(date));
    item->setEditable(false);
    model_->appendRow(item);
  }
  dates_ = std::move(dates);
  // The newest is selected, and the list has the focus: the arrows move
  // among the dates, Enter chooses.
  lvDates->setCurrentIndex(model_->index(0, 0));
  lvDates->setFocus(Qt::OtherFocusReason);
  return true;
}

void TfmStorage::ClearDates() {
  model_->removeRows(0, model_->rowCount());
  dates_.clear();
}
