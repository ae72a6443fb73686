/*
 * Edits an import layout by keeping the boxes on screen and a few fields in step. SetLayout
 * spreads a layout over the boxes, role_of_column_ and the code table; CurrentLayout gathers it
 * back from the same places. In between, ShowSample cuts sample_bytes_ anew after each change to a
 * cutting setting and rebuilds the table, taking the roles from role_of_column_, not from the
 * lists in the table. Lists are tied to values by position, so the constant arrays, the captions
 * and the switch statements must keep the same order. Signals are blocked wherever code, not the
 * user, sets a connected box.
 */
#include "ui/LayoutWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "convert/layout_file.h"
#include "text/textfile.h"
#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"
#include "ui/LineEdits.h"
#include "ui/QtDialogs.h"

using qv::ui::FromQString;
using qv::ui::ToQString;
namespace texts = qv::texts;

namespace {

// Where the window opens, each time it opens (a maximised window opens maximised).
constexpr QPoint kPlace(120, 72);

// Position in each of these three arrays is the index in the matching combo box, so a value added
// or moved here needs the same change in the captions the constructor gives NewChoice.
constexpr qv::TextEncoding kEncodings[] = {qv::TextEncoding::kShiftJis, qv::TextEncoding::kUtf8};
constexpr qv::Delimiter kDelimiters[] = {qv::Delimiter::kComma, qv::Delimiter::kTab,
                                         qv::Delimiter::kFixed};
constexpr qv::FindItem kFinds[] = {qv::FindItem::kByName, qv::FindItem::kByCode,
                                   qv::FindItem::kByCodeThenName};

// The coded roles, in the order of the code list's kinds.
constexpr qv::Role kCodedRoles[] = {qv::Role::kResultForm, qv::Role::kFlag, qv::Role::kStatus,
                                    qv::Role::kSex};

// What each kind's codes may mean, as the list offers them.
template <class T>
struct Meaning {
  std::string_view caption;
  T value;
};
// A meaning's place in its table is the number AddCodeRow and SetMeanings take. The list on screen
// has the unchosen entry in front, so place 2 here is list index 3.
constexpr Meaning<qv::ResultForm> kFormMeanings[] = {
    {texts::kFormAtMost, qv::ResultForm::kAtMost},
    {texts::kFormBelow, qv::ResultForm::kBelow},
    {texts::kFormAtLeast, qv::ResultForm::kAtLeast},
    {texts::kMeaningAsWritten, qv::ResultForm::kAsWritten},
};
constexpr Meaning<qv::LabFlag> kFlagMeanings[] = {
    {texts::kMeaningHigh, qv::LabFlag::kHigh},
    {texts::kMeaningLow, qv::LabFlag::kLow},
    {texts::kMeaningCriticalHigh, qv::LabFlag::kCriticalHigh},
    {texts::kMeaningCriticalLow, qv::LabFlag::kCriticalLow},
    {texts::kMeaningCritical, qv::LabFlag::kCritical},
    {texts::kMeaningAbnormal, qv::LabFlag::kAbnormal},
    {texts::kMeaningNormal, qv::LabFlag::kNormal},
};
constexpr Meaning<qv::ReportStatus> kStatusMeanings[] = {
    {texts::kMeaningFinal, qv::ReportStatus::kFinal},
    {texts::kMeaningPreliminary, qv::ReportStatus::kPreliminary},
    {texts::kMeaningCancelled, qv::ReportStatus::kCancelled},
};
constexpr Meaning<qv::Sex> kSexMeanings[] = {
    {texts::kSexMale, qv::Sex::Male},
    {texts::kSexFemale, qv::Sex::Female},
};

// The array is taken by reference so that its length N is deduced, and a meaning added to a table
// reaches the list without a count to update.
template <class T, std::size_t N>
QStringList Captions(const Meaning<T> (&meanings)[N]) {
  QStringList captions;
  for (const Meaning<T>& meaning : meanings) captions << ToQString(meaning.caption);
  return captions;
}

// The kind numbers are the positions in kCodedRoles, and CurrentLayout switches on the same
// numbers. Anything outside 0 to 2 gets the sex meanings.
QStringList MeaningCaptions(int kind) {
  switch (kind) {
    case 0:
      return Captions(kFormMeanings);
    case 1:
      return Captions(kFlagMeanings);
    case 2:
      return Captions(kStatusMeanings);
    default:
      return Captions(kSexMeanings);
  }
}

// The index of `value` among the meanings, or -1.
template <class T, std::size_t N>
int IndexOf(const Meaning<T> (&meanings)[N], T value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (meanings[i].value == value) return static_cast<int>(i);
  }
  // AddCodeRow takes this -1 as no meaning chosen, so a code whose value the table lacks is still
  // listed and has to be given a meaning before the layout can be saved.
  return -1;
}

// Unlike IndexOf, a value that is not found gives 0, so the combo box falls back to its first
// choice instead of showing nothing.
template <class T, std::size_t N>
int IndexIn(const T (&values)[N], T value) {
  const auto found = std::find(std::begin(values), std::end(values), value);
  return found == std::end(values) ? 0 : static_cast<int>(found - std::begin(values));
}

// Widths as the box holds them: "6,8,20" (spaces allowed around each).
// Nothing for anything else; an empty box gives none.
std::optional<std::vector<std::uint32_t>> ReadWidths(const QString& text) {
  // An empty list and no list differ here: a blank box is valid and gives no widths, while text
  // that cannot be read gives nullopt.
  std::vector<std::uint32_t> widths;
  if (text.trimmed().isEmpty()) return widths;
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QString digits = part.trimmed();
    bool ok = false;
    const uint width = digits.toUInt(&ok);
    // An empty part fails, so "6,,8" and "6," are both refused. The plus sign needs its own test
    // because toUInt accepts it, and six digits limit a width to 999999. Zero passes: Settings
    // drops it for the preview, CurrentLayout keeps it.
    if (!ok || digits.isEmpty() || digits.size() > 6 || digits.front() == QLatin1Char('+')) {
      return std::nullopt;
    }
    widths.push_back(width);
  }
  return widths;
}

// The buddy is what receives the focus when the label's shortcut key is pressed, so the
// constructor has to create each box before its label.
QLabel* NewLabel(QWidget* parent, const char* name, std::string_view caption, QWidget* buddy) {
  auto* label = new QLabel(ToQString(caption), parent);
  label->setObjectName(QLatin1String(name));
  label->setBuddy(buddy);
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, std::string_view caption) {
  auto* button = new QPushButton(ToQString(caption), parent);
  button->setObjectName(QLatin1String(name));
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box would
  // then press one of them.
  button->setAutoDefault(false);
  return button;
}

// Items are added in the order given, and callers rely on that order to turn an index into a
// value.
QComboBox* NewChoice(QWidget* parent, const char* name,
                     std::initializer_list<std::string_view> captions) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  for (const std::string_view caption : captions) box->addItem(ToQString(caption));
  return box;
}

}  // namespace

// Builds the widgets, lays them out, connects them and only then calls SetLayout, which touches
// nearly all of them. The widgets get this window as parent, which deletes them with itself.
TfmLayout::TfmLayout(qv::Dialogs& dialogs) : dialogs_(dialogs) {
  setObjectName(QStringLiteral("fmLayout"));
  setWindowTitle(ToQString(texts::kLayoutCaption));
  setFont(qv::ui::WindowFont());
  // Like every window: resizable, with minimise and maximise boxes.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  move(kPlace);
  resize(760, 560);

  edSample = new QLineEdit(this);
  edSample->setObjectName(QStringLiteral("edSample"));
  edSample->setReadOnly(true);
  btnSample = NewButton(this, "btnSample", texts::kBrowseButton);
  lbSample = NewLabel(this, "lbSample", texts::kLabelSample, btnSample);
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  qv::ui::MakeOneLineBox(*edName, dialogs_);
  lbName = NewLabel(this, "lbName", texts::kLabelLayoutName, edName);
  // Same order as kEncodings, as the delimiter and find lists follow kDelimiters and kFinds.
  cbEncoding = NewChoice(this, "cbEncoding", {"Shift_JIS", "UTF-8"});
  lbEncoding = NewLabel(this, "lbEncoding", texts::kLabelEncoding, cbEncoding);
  cbDelimiter = NewChoice(this, "cbDelimiter",
                          {texts::kDelimiterComma, texts::kDelimiterTab, texts::kDelimiterFixed});
  lbDelimiter = NewLabel(this, "lbDelimiter", texts::kLabelDelimiter, cbDelimiter);
  edWidths = new QLineEdit(this);
  edWidths->setObjectName(QStringLiteral("edWidths"));
  lbWidths = NewLabel(this, "lbWidths", texts::kLabelWidths, edWidths);
  chkQuotes = new QCheckBox(ToQString(texts::kQuotesCheck), this);
  chkQuotes->setObjectName(QStringLiteral("chkQuotes"));
  spHeaderLines = new QSpinBox(this);
  spHeaderLines->setObjectName(QStringLiteral("spHeaderLines"));
  spHeaderLines->setRange(0, 99);
  lbHeaderLines = NewLabel(this, "lbHeaderLines", texts::kLabelHeaderLines, spHeaderLines);
  cbFind = NewChoice(this, "cbFind",
                     {texts::kFindByName, texts::kFindByCode, texts::kFindByCodeThenName});
  lbFind = NewLabel(this, "lbFind", texts::kLabelFind, cbFind);

  tbRows = new QTableWidget(this);
  tbRows->setObjectName(QStringLiteral("tbRows"));
  // Stops typing in the sample cells. The role lists in row 0 are cell widgets, which this setting
  // does not affect.
  tbRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tbRows->horizontalHeader()->setDefaultSectionSize(96);
  lbRows = NewLabel(this, "lbRows", texts::kLabelSampleRows, tbRows);

  tbCodes = new QTableWidget(0, 3, this);
  tbCodes->setObjectName(QStringLiteral("tbCodes"));
  tbCodes->setHorizontalHeaderLabels({ToQString(texts::kColumnCodeKind),
                                      ToQString(texts::kColumnCode),
                                      ToQString(texts::kColumnMeaning)});
  tbCodes->setSelectionBehavior(QAbstractItemView::SelectRows);
  tbCodes->setSelectionMode(QAbstractItemView::SingleSelection);
  tbCodes->horizontalHeader()->setDefaultSectionSize(140);
  lbCodes = NewLabel(this, "lbCodes", texts::kLabelCodes, tbCodes);
  btnAddCode = NewButton(this, "btnAddCode", texts::kMenuAdd);
  btnDeleteCode = NewButton(this, "btnDeleteCode", texts::kDeleteCodeButton);

  btnOpen = NewButton(this, "btnOpen", texts::kMenuOpen);
  btnSave = NewButton(this, "btnSave", texts::kMenuSave);
  btnClose = NewButton(this, "btnClose", texts::kCloseButton);

  // The sample, the settings, the table with the roles, the codes, the buttons.
  auto* layout = new QVBoxLayout(this);
  auto* sample = new QHBoxLayout;
  sample->addWidget(lbSample);
  sample->addWidget(edSample, 1);
  sample->addWidget(btnSample);
  layout->addLayout(sample);
  auto* settings = new QGridLayout;
  settings->addWidget(lbName, 0, 0);
  settings->addWidget(edName, 0, 1, 1, 3);
  settings->addWidget(lbFind, 0, 4);
  settings->addWidget(cbFind, 0, 5);
  settings->addWidget(lbEncoding, 1, 0);
  settings->addWidget(cbEncoding, 1, 1);
  settings->addWidget(lbDelimiter, 1, 2);
  settings->addWidget(cbDelimiter, 1, 3);
  settings->addWidget(lbWidths, 1, 4);
  settings->addWidget(edWidths, 1, 5);
  settings->addWidget(chkQuotes, 2, 0, 1, 2);
  settings->addWidget(lbHeaderLines, 2, 2);
  settings->addWidget(spHeaderLines, 2, 3);
  layout->addLayout(settings);
  layout->addWidget(lbRows);
  layout->addWidget(tbRows, 3);
  layout->addWidget(lbCodes);
  auto* codes = new QHBoxLayout;
  codes->addWidget(tbCodes, 1);
  auto* code_buttons = new QVBoxLayout;
  code_buttons->addWidget(btnAddCode);
  code_buttons->addWidget(btnDeleteCode);
  code_buttons->addStretch();
  codes->addLayout(code_buttons);
  layout->addLayout(codes, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOpen);
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);

  QWidget* order[] = {btnSample,  edName,        cbFind,        cbEncoding, cbDelimiter,
                      edWidths,   chkQuotes,     spHeaderLines, tbRows,     tbCodes,
                      btnAddCode, btnDeleteCode, btnOpen,       btnSave,    btnClose};
  // Links each widget to the next, so the last pair is btnSave and btnClose; the bound i + 1 keeps
  // order[i + 1] inside the array.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  connect(btnSample, &QPushButton::clicked, this, &TfmLayout::btnSampleClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfmLayout::btnOpenClick);
  connect(btnSave, &QPushButton::clicked, this, &TfmLayout::btnSaveClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnAddCode, &QPushButton::clicked, this, &TfmLayout::btnAddCodeClick);
  connect(btnDeleteCode, &QPushButton::clicked, this, &TfmLayout::btnDeleteCodeClick);
  // The sample is cut again as the settings change.
  for (QComboBox* box : {cbEncoding, cbDelimiter}) {
    connect(box, &QComboBox::currentIndexChanged, this, &TfmLayout::ShowSample);
  }
  // This fires on each keystroke, so ShowSample has to cope with half-typed widths such as "6,";
  // Settings treats those as no widths and shows no message.
  connect(edWidths, &QLineEdit::textChanged, this, &TfmLayout::ShowSample);
  connect(chkQuotes, &QCheckBox::toggled, this, &TfmLayout::ShowSample);
  connect(spHeaderLines, &QSpinBox::valueChanged, this, &TfmLayout::ShowSample);

  // Gives the new window its empty state, including the role row, which ShowSample builds even
  // without a sample.
  SetLayout({});
}

TfmLayout::~TfmLayout() = default;

// The window object is reused, so what the last showing left is cleared first. The bytes must go
// before SetLayout, whose ShowSample would otherwise cut the old sample again.
void TfmLayout::Run() {
  sample_bytes_.clear();
  edSample->clear();
  SetLayout({});
  if (!isMaximized()) move(kPlace);
  qv::ui::OwnByOpener(*this);
  exec();
}

void TfmLayout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored; the focus then stays where the user left it.
  if (!event->spontaneous()) FormShow();
}

void TfmLayout::FormShow() { btnSample->setFocus(Qt::OtherFocusReason); }

// Replaces the settings, roles, codes and unreadable_ by those of the layout. The five blocked
// boxes are the ones connected to ShowSample: without the blockers the sample would be cut once
// per box, with a mixture of old and new settings, instead of once at the end.
void TfmLayout::SetLayout(const qv::Layout& layout) {
  const QSignalBlocker blocks[] = {QSignalBlocker(cbEncoding), QSignalBlocker(cbDelimiter),
                                   QSignalBlocker(edWidths), QSignalBlocker(chkQuotes),
                                   QSignalBlocker(spHeaderLines)};
  edName->setText(ToQString(layout.name));
  cbEncoding->setCurrentIndex(IndexIn(kEncodings, layout.encoding));
  cbDelimiter->setCurrentIndex(IndexIn(kDelimiters, layout.delimiter));
  QString widths;
  for (const std::uint32_t width : layout.widths) {
    if (!widths.isEmpty()) widths += QLatin1Char(',');
    widths += QString::number(width);
  }
  edWidths->setText(widths);
  chkQuotes->setChecked(layout.quotes);
  // The limit is the top of the spin box's range, and it is applied before the cast so that a very
  // large unsigned count cannot turn negative.
  spHeaderLines->setValue(static_cast<int>(std::min<std::uint32_t>(layout.header_lines, 99)));
  cbFind->setCurrentIndex(IndexIn(kFinds, layout.find));

  // Turns the layout's column per role into a role per column. Columns count from 1 and 0 means
  // unassigned; the role value kRoleCount marks a column without a role. If role 2 has column 5,
  // the vector grows to five entries and entry 4 becomes role 2. If two roles name one column, the
  // later role stays.
  role_of_column_.clear();
  for (std::size_t r = 0; r < qv::kRoleCount; ++r) {
    const std::uint32_t column = layout.columns[r];
    if (column == 0) continue;
    if (role_of_column_.size() < column) role_of_column_.resize(column, qv::Role(qv::kRoleCount));
    role_of_column_[column - 1] = static_cast<qv::Role>(r);
  }

  // Removing the rows also deletes their combo boxes, so no connection made by AddCodeRow outlives
  // its row.
  tbCodes->setRowCount(0);
  for (const auto& [code, form] : layout.forms.entries) {
    AddCodeRow(0, ToQString(code), IndexOf(kFormMeanings, form));
  }
  for (const auto& [code, flag] : layout.flags.entries) {
    AddCodeRow(1, ToQString(code), IndexOf(kFlagMeanings, flag));
  }
  for (const auto& [code, status] : layout.statuses.entries) {
    AddCodeRow(2, ToQString(code), IndexOf(kStatusMeanings, status));
  }
  for (const auto& [code, sex] : layout.sexes.entries) {
    AddCodeRow(3, ToQString(code), IndexOf(kSexMeanings, sex));
  }
  // Kept aside because no box shows it; CurrentLayout puts it back, so opening and saving a layout
  // carries it along. An empty layout, as Run passes, clears it.
  unreadable_ = layout.unreadable;
  ShowSample();
}

// Lenient reading for the preview: it shows no message and always returns something to cut by.
// Name, find choice, roles and codes are left out, and CurrentLayout adds them.
qv::Layout TfmLayout::Settings() const {
  qv::Layout settings;
  // currentIndex is -1 when a list has no selection; max turns that into the first entry instead
  // of an index before the array.
  settings.encoding = kEncodings[std::max(cbEncoding->currentIndex(), 0)];
  settings.delimiter = kDelimiters[std::max(cbDelimiter->currentIndex(), 0)];
  settings.quotes = chkQuotes->isChecked();
  settings.widths = ReadWidths(edWidths->text()).value_or(std::vector<std::uint32_t>{});
  // Zero widths are dropped for the preview, so "6,0,8" is cut as 6 and 8.
  settings.widths.erase(std::remove(settings.widths.begin(), settings.widths.end(), 0u),
                        settings.widths.end());
  settings.header_lines = static_cast<std::uint32_t>(spHeaderLines->value());
  return settings;
}

void TfmLayout::ShowSample() {
  sample_ = sample_bytes_.empty() ? qv::Sample{} : qv::CutSample(Settings(), sample_bytes_);
  // The table is at least as wide as role_of_column_, so a role set on column 7 stays visible and
  // changeable when new settings cut the sample into three columns. The minimum of 1 leaves room
  // for a role list when there is no sample.
  const int columns =
      static_cast<int>(std::max({sample_.columns, role_of_column_.size(), std::size_t{1}}));
  // A problem with the whole sample takes a row of its own. Ten records and a problem give 11 rows
  // here, and 12 in the table with the role row.
  const int rows = static_cast<int>(sample_.records.size()) + (sample_.problem.empty() ? 0 : 1);
  // Spans from an earlier cut would otherwise stay and hide cells of rows that now hold ordinary
  // records.
  tbRows->clearSpans();
  tbRows->setColumnCount(columns);
  tbRows->setRowCount(1 + rows);
  QStringList line_numbers{ToQString(texts::kRoleRowHeader)};
  for (int c = 0; c < columns; ++c) {
    QComboBox* box = RoleBox(c + 1);
    // Without the blocker, restoring a role would run RoleChosen as if the user had picked it, and
    // that may add rows to the code list.
    const QSignalBlocker block(box);
    const std::size_t column = static_cast<std::size_t>(c);
    const bool has =
        column < role_of_column_.size() && role_of_column_[column] != qv::Role(qv::kRoleCount);
    // Entry 0 of the list is the one for no role, so role 3 is shown at index 4.
    box->setCurrentIndex(has ? static_cast<int>(role_of_column_[column]) + 1 : 0);
  }
  int row = 1;
  // The table owns the items given to setItem and deletes the ones they replace, so nothing here
  // has to free them.
  const auto text_item = [](const std::string& bytes) {
    auto* item = new QTableWidgetItem(ToQString(bytes));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
  };
  if (!sample_.problem.empty()) {
    line_numbers << QString();
    tbRows->setItem(row, 0, text_item(sample_.problem));
    if (columns > 1) tbRows->setSpan(row, 0, 1, columns);
    ++row;
  }
  for (const qv::SampleRecord& record : sample_.records) {
    line_numbers << QString::number(record.line);
    for (int c = 0; c < columns; ++c) {
      const std::size_t column = static_cast<std::size_t>(c);
      // A record with a problem shows its text in the first cell, which is then spread over the
      // row and covers the rest. A record with fewer fields than the table has columns is filled
      // up with blank cells.
      tbRows->setItem(row, c,
                      text_item(!record.problem.empty() && c == 0 ? record.problem
                                : column < record.fields.size()   ? record.fields[column]
                                                                  : std::string()));
    }
    if (!record.problem.empty() && columns > 1) tbRows->setSpan(row, 0, 1, columns);
    ++row;
  }
  // The labels were collected in row order: the role header, a blank for the sample's problem if
  // there is one, then each record's line number.
  tbRows->setVerticalHeaderLabels(line_numbers);
}

// The column counts from 1, the table's cells from 0. A list is made again after a narrower table
// has deleted it.
QComboBox* TfmLayout::RoleBox(int column) {
  if (auto* box = qobject_cast<QComboBox*>(tbRows->cellWidget(0, column - 1))) return box;
  auto* box = new QComboBox;
  box->setObjectName(QStringLiteral("cbRole%1").arg(column));
  box->addItem(ToQString(texts::kRoleNone));
  for (std::size_t r = 0; r < qv::kRoleCount; ++r) {
    box->addItem(ToQString(qv::RoleName(static_cast<qv::Role>(r))));
  }
  tbRows->setCellWidget(0, column - 1, box);
  // Connected after the entries are added, because the first addItem moves the index from -1 to 0
  // and would count as a choice. Copying the column number is enough, since columns are added and
  // dropped at the right end and a list keeps its place.
  connect(box, &QComboBox::currentIndexChanged, this, [this, column] { RoleChosen(column); });
  return box;
}

// Runs when the user picks from a role list. Index 0 is no role, so index 3 means role 2; for
// column 4, entry 3 is set and a shorter vector is first extended with columns without a role.
void TfmLayout::RoleChosen(int column) {
  const int index = RoleBox(column)->currentIndex();
  const qv::Role none = qv::Role(qv::kRoleCount);
  const qv::Role role = index <= 0 ? none : static_cast<qv::Role>(index - 1);
  const std::size_t at = static_cast<std::size_t>(column - 1);
  if (role_of_column_.size() <= at) role_of_column_.resize(at + 1, none);
  // One column per role: the column that had it gives it up.
  if (role != none) {
    for (std::size_t c = 0; c < role_of_column_.size(); ++c) {
      if (c == at || role_of_column_[c] != role) continue;
      role_of_column_[c] = none;
      if (auto* other = qobject_cast<QComboBox*>(tbRows->cellWidget(0, static_cast<int>(c)))) {
        // Blocked so that clearing the other list does not come back into this method as a choice
        // of its own.
        const QSignalBlocker block(other);
        other->setCurrentIndex(0);
      }
    }
  }
  role_of_column_[at] = role;
  // The codes the sample writes in a coded role's column, each to be given its meaning.
  for (int kind = 0; kind < static_cast<int>(std::size(kCodedRoles)); ++kind) {
    // At most one kind matches, and roles without codes match none. Rows are only added: codes
    // already listed keep their meanings, and rows from an earlier choice stay until the user
    // deletes them.
    if (kCodedRoles[kind] != role) continue;
    for (const std::string& code : qv::CodesInColumn(sample_, static_cast<std::size_t>(column))) {
      if (!HasCode(kind, ToQString(code))) AddCodeRow(kind, ToQString(code), -1);
    }
  }
}

// Kind and code must both match, so "1" listed as a sex does not stop "1" from being added as a
// status. The comparison is exact, including upper and lower case.
bool TfmLayout::HasCode(int kind, const QString& code) const {
  for (int row = 0; row < tbCodes->rowCount(); ++row) {
    const auto* kinds = qobject_cast<QComboBox*>(tbCodes->cellWidget(row, 0));
    const QTableWidgetItem* item = tbCodes->item(row, 1);
    if (kinds && kinds->currentIndex() == kind && item && item->text() == code) return true;
  }
  return false;
}

void TfmLayout::AddCodeRow(int kind, const QString& code, int meaning) {
  const int row = tbCodes->rowCount();
  tbCodes->insertRow(row);
  auto* kinds = new QComboBox;
  for (const qv::Role role : kCodedRoles) kinds->addItem(ToQString(qv::RoleName(role)));
  // Set before the signal is connected further down, so it does not reset the meaning passed in.
  kinds->setCurrentIndex(kind);
  tbCodes->setCellWidget(row, 0, kinds);
  tbCodes->setItem(row, 1, new QTableWidgetItem(code));
  // The list has to be in its cell before SetMeanings runs, which finds it there and does nothing
  // when it is missing.
  tbCodes->setCellWidget(row, 2, new QComboBox);
  SetMeanings(row, kind, meaning);
  // Another kind offers its own meanings.
  connect(kinds, &QComboBox::currentIndexChanged, this, [this, kinds](int chosen) {
    // The row is looked up by its combo box because row numbers shift when a row above is deleted.
    // The meaning goes back to unchosen, as the old index would point to something unrelated in
    // the new kind's list.
    for (int r = 0; r < tbCodes->rowCount(); ++r) {
      if (tbCodes->cellWidget(r, 0) == kinds) SetMeanings(r, chosen, -1);
    }
  });
}

void TfmLayout::SetMeanings(int row, int kind, int meaning) {
  auto* meanings = qobject_cast<QComboBox*>(tbCodes->cellWidget(row, 2));
  if (!meanings) return;
  meanings->clear();
  meanings->addItem(ToQString(texts::kMeaningUnchosen));
  meanings->addItems(MeaningCaptions(kind));
  // Entry 0 is the unchosen one: -1 selects it, and meaning 2 selects entry 3.
  meanings->setCurrentIndex(meaning + 1);
}

// The new row starts as kind 0 with an empty code and no meaning, and its code cell opens for
// typing at once.
void TfmLayout::btnAddCodeClick() {
  AddCodeRow(0, QString(), -1);
  tbCodes->setCurrentCell(tbCodes->rowCount() - 1, 1);
  tbCodes->editItem(tbCodes->item(tbCodes->rowCount() - 1, 1));
}

void TfmLayout::btnDeleteCodeClick() {
  const int row = tbCodes->currentRow();
  // currentRow is -1 when no cell is current, and then nothing is removed.
  if (row >= 0) tbCodes->removeRow(row);
}

// Starts from Settings, then reads the widths again strictly, so text the preview tolerated is
// refused here with a message. The result is complete but not yet checked; btnSaveClick passes it
// to CheckLayout.
std::optional<qv::Layout> TfmLayout::CurrentLayout() {
  qv::Layout layout = Settings();
  layout.name = FromQString(edName->text());
  const std::optional<std::vector<std::uint32_t>> widths = ReadWidths(edWidths->text());
  if (!widths) {
    dialogs_.Information(texts::kWidthsUnreadable);
    return std::nullopt;
  }
  layout.widths = *widths;
  layout.find = kFinds[std::max(cbFind->currentIndex(), 0)];
  for (std::size_t c = 0; c < role_of_column_.size(); ++c) {
    if (role_of_column_[c] != qv::Role(qv::kRoleCount)) {
      // The reverse of the loop in SetLayout: entry 4 becomes column 5. Roles without a column
      // keep the value a new layout has.
      layout.column(role_of_column_[c]) = static_cast<std::uint32_t>(c + 1);
    }
  }
  for (int row = 0; row < tbCodes->rowCount(); ++row) {
    const auto* kinds = qobject_cast<QComboBox*>(tbCodes->cellWidget(row, 0));
    const auto* meanings = qobject_cast<QComboBox*>(tbCodes->cellWidget(row, 2));
    const QTableWidgetItem* item = tbCodes->item(row, 1);
    const std::string code = item ? FromQString(item->text()) : std::string();
    const int kind = kinds ? kinds->currentIndex() : 0;
    const int meaning = meanings ? meanings->currentIndex() - 1 : -1;
    // The first row without a meaning ends the reading, and the message names its kind and code so
    // that the user can find it.
    if (meaning < 0) {
      std::string message(qv::RoleName(kCodedRoles[std::max(kind, 0)]));
      message += texts::kCodeOpen;
      message += code;
      message += texts::kCodeMeaningMissingSuffix;
      dialogs_.Information(message);
      return std::nullopt;
    }
    // The index fits the table chosen below because SetMeanings filled the list from that same
    // table and refills it whenever the kind changes.
    const auto m = static_cast<std::size_t>(meaning);
    switch (kind) {
      case 0:
        layout.forms.entries.emplace_back(code, kFormMeanings[m].value);
        break;
      case 1:
        layout.flags.entries.emplace_back(code, kFlagMeanings[m].value);
        break;
      case 2:
        layout.statuses.entries.emplace_back(code, kStatusMeanings[m].value);
        break;
      default:
        layout.sexes.entries.emplace_back(code, kSexMeanings[m].value);
        break;
    }
  }
  layout.unreadable = unreadable_;
  return layout;
}

void TfmLayout::btnSampleClick() {
  qv::RunCommand(dialogs_, [&] {
    const std::optional<qv::ChosenFile> chosen =
        dialogs_.ChooseOpenFile({texts::kCsvExtension, texts::kSampleFilter, 1});
    if (!chosen) return;
    if (!qv::FileExists(chosen->path)) {
      dialogs_.Information(texts::kFileNotFound);
      return;
    }
    // The bytes are kept so that a changed setting can cut them again without reading the file.
    // Cancelling or a missing file returns earlier and leaves the previous sample in place.
    sample_bytes_ = qv::ReadSampleStart(chosen->path);
#ifdef Q_OS_WIN
    edSample->setText(QString::fromStdString(chosen->path));  // UTF-8
#else
    edSample->setText(QFile::decodeName(QByteArray::fromStdString(chosen->path)));
#endif
    ShowSample();
    // The message appears once, when the file is chosen; later cuts show a problem only as a row
    // in the table.
    if (!sample_.problem.empty()) dialogs_.Information(sample_.problem);
  });
}

void TfmLayout::btnOpenClick() {
  qv::RunCommand(dialogs_, [&] {
    const std::optional<qv::ChosenFile> chosen =
        dialogs_.ChooseOpenFile({texts::kLayoutExtension, texts::kLayoutFileFilter, 1});
    if (!chosen) return;
    // Read into a local layout, so the window changes only after a successful read. The sample
    // stays and is cut again by the opened settings.
    qv::Layout layout;
    switch (qv::LoadLayoutFile(chosen->path, layout, dialogs_)) {
      case qv::LayoutFileRead::kRead:
        SetLayout(layout);
        break;
      case qv::LayoutFileRead::kMissing:
        dialogs_.Information(texts::kFileNotFound);
        break;
      case qv::LayoutFileRead::kRefused:
        break;
    }
  });
}

void TfmLayout::btnSaveClick() {
  const std::optional<qv::Layout> layout = CurrentLayout();
  // The layout is read and checked before a file name is asked for, and the test for a missing
  // layout must come first because CheckLayout receives the dereferenced value.
  if (!layout || !qv::CheckLayout(*layout, dialogs_)) return;
  qv::RunCommand(dialogs_, [&] {
    const std::optional<qv::ChosenFile> chosen =
        dialogs_.ChooseSaveFile({texts::kLayoutExtension, texts::kLayoutFileFilter, 1});
    // Cancelling the dialog or declining to overwrite leaves the file unwritten and the window as
    // it was.
    if (!chosen || !qv::ConfirmOverwrite(dialogs_, chosen->path)) return;
    qv::SaveLayoutFile(chosen->path, *layout);
  });
}
