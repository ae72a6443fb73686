#include "convert/group_lines.h"

#include <cstring>

#include "text/short_bytes.h"
#include "text/texts.h"

namespace qv {

namespace {

// "（検査センターの判定 HH）"
std::string LabCriticalText(std::string_view code) {
  std::string text(texts::kLabCriticalOpen);
  text += code;
  text += texts::kLabCriticalClose;
  return text;
}

// The statuses message's lead for each status.
constexpr std::string_view kStatusLeads[] = {texts::kWrongOrDeletedLeftOut,
                                             texts::kCancelledLeftOut, texts::kNoResultLeftOut,
                                             texts::kPreliminaryKept};

}  // namespace

GroupLines::GroupLines(const ItemDatabase& database, const NameIndex& index, Document& document,
                       Dialogs& dialogs, const ConvertOptions& options)
    : database_(database),
      index_(index),
      formatters_(database, options),
      document_(document),
      dialogs_(dialogs),
      high_low_(options.high_low),
      written_(document) {}

void GroupLines::NameStatus(Status status, std::uint32_t id, std::string_view shown) {
  const std::string_view name =
      id == NameIndex::kNone ? shown : std::string_view(database_[index_.first_item(id)].NewName);
  statuses_[static_cast<int>(status)].Add(kStatusLeads[static_cast<int>(status)], name);
}

void GroupLines::Add(const Result& row) {
  if (row.id == NameIndex::kNone) {
    if (row.flag == LabFlag::kNone) {
      if (char* room = written_.Room(row.shown.size() + texts::kNotInDataBase.size())) {
        return written_.Written(CopyShort(CopyShort(room, row.shown), texts::kNotInDataBase));
      }
    }
  } else if (index_.item_count(row.id) == 1) {
    const std::uint32_t item = index_.first_item(row.id);
    const ReportFormatter& made = formatters_.For(item);
    if (char* room = written_.Room(made.MaxLineSize(row.value) + kMostMarks)) {
      FormatResult result;
      char* end = made.Write(row.value, room, result);  // a failure leaves it out
      bool lab_critical = false;
      if (row.flag != LabFlag::kNone) {
        if (const std::optional<std::string_view> ending =
                HearFlag(row, item, made, result, lab_critical)) {
          end = room + result.result_size;
          std::memcpy(end, ending->data(), ending->size());
          end += ending->size();
        }
      }
      ListCritical(row, made, result, std::string_view(room, result.result_size), lab_critical);
      return written_.Written(end);
    }
  }
  AddMade(row);
}

std::optional<std::string_view> GroupLines::HearFlag(const Result& row, std::uint32_t item,
                                                     const ReportFormatter& made,
                                                     const FormatResult& result,
                                                     bool& lab_critical) {
  const OwnJudgement ours{made.has_low(), made.has_high(),     result.low,
                          result.high,    result.critical_low, result.critical_high};
  const FlaggedJudgement judged = JudgeWithLabFlag(row.flag, ours, high_low_);
  if (judged.disagrees) {
    std::string name(database_[item].NewName);
    name += " (";
    name += row.flag_code;
    name += ')';
    disagreements_.Add(texts::kLabDisagrees, name);
  }
  lab_critical = judged.lab_critical;
  if (judged.low == ours.low && judged.high == ours.high &&
      judged.critical_low == ours.critical_low && judged.critical_high == ours.critical_high) {
    return std::nullopt;
  }
  ending_.clear();
  AppendLineMarks(ending_, judged.critical_low, judged.low, judged.critical_high, judged.high);
  ending_ += ", ";
  return ending_;
}

void GroupLines::ListCritical(const Result& row, const ReportFormatter& made,
                              const FormatResult& result, std::string_view listed,
                              bool lab_critical) {
  if (!result.critical && !lab_critical) return;
  std::string limits = result.critical ? made.CriticalLimitText(result) : std::string();
  if (lab_critical) limits += LabCriticalText(row.flag_code);
  critical_.Add(listed, limits);
}

void GroupLines::AddMade(const Result& row) {
  // Nothing reaches the document or the user before the lines written so
  // far.
  written_.Add();
  if (row.id == NameIndex::kNone) {
    line_.assign(row.shown);
    line_ += texts::kNotInDataBase;
    document_.Append(line_);
    // What the laboratory calls critical is listed, whether its item is
    // known or not.
    if (IsCritical(row.flag)) {
      std::string result(row.shown);
      result += ' ';
      result += row.value;
      result += ' ';
      result += row.unit;
      critical_.Add(result, LabCriticalText(row.flag_code));
    }
    return;
  }

  // Every matching item in list order, as the CSV route goes: each one
  // after the first is reported, the last gives the line.
  FormatResult result;
  const ReportFormatter* made = nullptr;
  std::uint32_t item = 0;
  for (const std::uint32_t candidate : index_.items(row.id)) {
    if (made) {
      std::string message(database_[candidate].Name);
      message.append(texts::kDuplicateInDataBase);
      dialogs_.Information(message);
    }
    item = candidate;
    made = &formatters_.For(candidate);
    result = made->Format(row.value, line_);
  }

  bool lab_critical = false;
  if (row.flag != LabFlag::kNone) {
    if (const std::optional<std::string_view> ending =
            HearFlag(row, item, *made, result, lab_critical)) {
      line_.resize(result.result_size);
      line_ += *ending;
    }
  }
  document_.Append(line_);
  ListCritical(row, *made, result, std::string_view(line_).substr(0, result.result_size),
               lab_critical);
}

void GroupLines::Finish(std::string_view judgement, std::span<const RecordNote> notes) {
  written_.Add();
  critical_.ShowNotice(dialogs_, judgement);
  if (!notes.empty()) dialogs_.Information(NotesMessage(notes));
  // The results by their statuses, the left out first, in one message.
  std::string status;
  for (const CommandNotes& named : statuses_) {
    for (const std::string& part : named.Messages()) {
      if (!status.empty()) status += "\r\n";
      status += part;
    }
  }
  if (!status.empty()) dialogs_.Information(status);
  disagreements_.Show(dialogs_);
  formatters_.notes().Show(dialogs_);
}

}  // namespace qv
