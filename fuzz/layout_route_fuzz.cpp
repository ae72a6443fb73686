// One patient's report from a result file read by a layout (ConvertGroup)
// against the same report written out step by step: each row as the CSV
// route makes a line (every item walked, MakeReportLine), the laboratory's
// flag heard by JudgeWithLabFlag, the marks written out, and the messages
// after the lines spelt out. The input is split as fuzz_support.h's
// SplitRouteInput says (an options byte, item records up to the first NUL,
// then the result file), and the options byte says more:
//   bit 2      the fallback patient is a man of 30 (else nobody)
//   bits 4-5   how items are found (1 by code, 2 code then name, else name)
//   bit 6      the last group is converted (else the first)
//   bit 7      the layout has no birth date and no sample date
// The layout's records: 1 patient ID, 2 name, 3 sex (M, F), 4 birth date,
// 5 sample date, 6 item code, 7 item name, 8 result, 9 result form (E, L,
// U), 10 flag (H, L, HH, LL, N, !, *), 11 status (F, P, C), 12 unit.
// The shipped route must give the same lines, messages and error on each
// kind of document.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/lab_flag.h"
#include "convert/layout_file.h"
#include "convert/layout_import.h"
#include "fuzz_support.h"
#include "route_support.h"
#include "text/texts.h"

namespace {

using qv::fuzz::Describe;
using qv::fuzz::DocumentKind;
using qv::fuzz::Outcome;
using qv::fuzz::Quoted;
using qv::fuzz::RunRoute;

qv::Layout TheLayout(unsigned flags) {
  std::string text =
      "Layout for QRVN\r\nName,Fuzz\r\nPatientId,1\r\nPatientName,2\r\nSex,3\r\n"
      "ItemCode,6\r\nItemName,7\r\nResult,8\r\nResultForm,9\r\nFlag,10\r\nStatus,11\r\n"
      "Unit,12\r\nSexCode,M,M\r\nSexCode,F,F\r\nFormCode,E,以下\r\nFormCode,L,未満\r\n"
      "FormCode,U,以上\r\nFlagCode,H,High\r\nFlagCode,L,Low\r\nFlagCode,HH,CriticalHigh\r\n"
      "FlagCode,LL,CriticalLow\r\nFlagCode,N,Normal\r\nFlagCode,!,Abnormal\r\n"
      "FlagCode,*,Critical\r\nStatusCode,F,Final\r\nStatusCode,P,Preliminary\r\n"
      "StatusCode,C,Cancelled\r\n";
  if (!(flags & 0x80)) text += "BirthDate,4\r\nSampleDate,5\r\n";
  const unsigned find = flags >> 4 & 3;
  text += find == 1 ? "FindItem,Code\r\n" : find == 2 ? "FindItem,CodeThenName\r\n" : "";
  qv::Layout layout;
  std::size_t first_unreadable = 0;
  qv::ReadLayout(qv::Utf8ToSjis(text), layout, first_unreadable);
  return layout;
}

// Each name once, in the order it first came.
void Once(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

std::string Joined(std::string_view lead, const std::vector<std::string>& names) {
  std::string text(lead);
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  return text;
}

std::string Marks(const qv::FlaggedJudgement& j) {
  std::string marks;
  if (j.critical_low) {
    marks += qv::Utf8ToSjis(" ↓↓");
  } else if (j.low) {
    marks += qv::Utf8ToSjis(" ↓");
  }
  if (j.critical_high) {
    marks += qv::Utf8ToSjis(" ↑↑");
  } else if (j.high) {
    marks += qv::Utf8ToSjis(" ↑");
  }
  return marks;
}

// The report of group `g`, step by step.
bool Reference(const qv::LayoutResults& results, std::size_t g, const qv::ItemDatabase& database,
               qv::Document& document, qv::Dialogs& dialogs, const qv::ConvertOptions& options) {
  const qv::Layout& layout = results.layout();
  const qv::PatientGroup& group = results.groups()[g];
  qv::ConvertOptions judging = options;
  judging.patient = qv::PatientFor(layout, group, options.patient);
  const std::string lab_open = qv::Utf8ToSjis("（検査センターの判定 ");
  const std::string lab_close = qv::Utf8ToSjis("）");
  std::vector<std::string> critical, cancelled, preliminary, differing;
  const qv::GroupRows rows = results.Rows(g);
  for (const qv::ResultRow& row : rows.rows()) {
    const qv::RowResult r = qv::ResultOf(row, layout.find, database);
    const qv::Item* first = nullptr;
    for (const qv::Item& item : database.items()) {
      if (!first && item.Name == r.name) first = &item;
    }
    const std::string named = first ? first->NewName : std::string(r.shown);
    if (row.status == qv::ReportStatus::kCancelled) {
      Once(cancelled, named);
      continue;
    }
    if (row.status == qv::ReportStatus::kPreliminary) Once(preliminary, named);
    const bool lab_critical = row.flag == qv::LabFlag::kCriticalHigh ||
                              row.flag == qv::LabFlag::kCriticalLow ||
                              row.flag == qv::LabFlag::kCritical;
    std::string line;
    qv::FormatResult made;
    const qv::Item* maker = nullptr;
    for (const qv::Item& item : database.items()) {
      if (item.Name != r.name) continue;
      if (maker)
        dialogs.Information(std::string(r.name) + std::string(qv::texts::kDuplicateInDataBase));
      line = qv::MakeReportLine(item.NewName, r.value, item.Order, item.Unit,
                                qv::Limits{item.Low, item.High}, judging, &made);
      maker = &item;
    }
    if (!maker) {
      document.Append(std::string(r.shown) + std::string(qv::texts::kNotInDataBase));
      if (lab_critical) {
        critical.push_back(std::string(r.shown) + " " + r.value + " " + std::string(row.unit) +
                           lab_open + std::string(row.flag_code) + lab_close);
      }
      continue;
    }
    if (row.flag != qv::LabFlag::kNone) {
      const qv::OwnJudgement ours{!maker->Low.empty(), !maker->High.empty(), made.low,
                                  made.high,           made.critical_low,    made.critical_high};
      const qv::FlaggedJudgement judged = qv::JudgeWithLabFlag(row.flag, ours, judging.high_low);
      line = line.substr(0, made.result_size) + Marks(judged) + ", ";
      if (judged.disagrees)
        Once(differing, maker->NewName + " (" + std::string(row.flag_code) + ")");
    }
    document.Append(line);
    if (made.critical || lab_critical) {
      std::string limits = qv::CriticalLimitText(
          made, maker->Order, qv::Limits{maker->Low, maker->High}, judging.separator);
      if (lab_critical) limits += lab_open + std::string(row.flag_code) + lab_close;
      critical.push_back(line.substr(0, made.result_size) + limits);
    }
  }
  if (!critical.empty()) {
    std::string notice(qv::texts::kCriticalNotice);
    for (const std::string& c : critical) notice += "\r\n" + c;
    const qv::JudgedPatient judged{
        judging.patient,
        qv::FilePatient{group.patient_id, group.patient_name, group.sample_date,
                        layout.has(qv::Role::kSex),
                        layout.has(qv::Role::kBirthDate) || layout.has(qv::Role::kAge)}};
    notice += "\r\n" + qv::JudgementText(judged, judging.separator);
    dialogs.CriticalNotice(notice);
  }
  const std::vector<qv::RecordNote> notes = results.NotesFor(g);
  if (!notes.empty()) dialogs.Information(qv::NotesMessage(notes));
  std::string status;
  if (!cancelled.empty()) status = Joined(qv::texts::kCancelledLeftOut, cancelled);
  if (!preliminary.empty()) {
    status += (status.empty() ? "" : "\r\n") + Joined(qv::texts::kPreliminaryKept, preliminary);
  }
  if (!status.empty()) dialogs.Information(status);
  if (!differing.empty()) dialogs.Information(Joined(qv::texts::kLabDisagrees, differing));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  qv::fuzz::RouteInput in =
      qv::fuzz::SplitRouteInput(std::string_view(reinterpret_cast<const char*>(data), size));
  if (flags & 4) in.options.patient = {qv::Sex::Male, 30};
  qv::ItemDatabase database;
  for (const qv::Item& item : in.items) database.Append(item);
  const qv::Layout layout = TheLayout(flags);
  FUZZ_CHECK(!qv::LayoutRefusal(layout), "the layout is refused");
  const qv::LayoutResults results(layout, in.body);
  if (results.groups().empty()) return 0;
  const std::size_t g = flags & 0x40 ? results.groups().size() - 1 : 0;

  const Outcome reference =
      RunRoute(DocumentKind::kLines, {}, [&](qv::Document& document, qv::Dialogs& dialogs) {
        return Reference(results, g, database, document, dialogs, in.options);
      });
  for (const auto& [kind, name] :
       {std::pair{DocumentKind::kLines, "line list"}, std::pair{DocumentKind::kStaged, "staged"},
        std::pair{DocumentKind::kStream, "streamed"}}) {
    const Outcome shipped = RunRoute(kind, {}, [&](qv::Document& document, qv::Dialogs& dialogs) {
      qv::ConvertGroup(results, g, database, document, dialogs, in.options);
      return true;
    });
    // The streamed document as the report's bytes: an item name may hold a
    // line end of its own (a quoted field over two lines), which a line
    // written in place does not tell from the others.
    FUZZ_CHECK(kind == DocumentKind::kStream
                   ? qv::fuzz::AsReport(shipped) == qv::fuzz::AsReport(reference)
                   : shipped == reference,
               std::string("the routes differ on the ") + name +
                                         " document\nitems:" + qv::fuzz::DescribeItems(in.items) +
                                         "\nflags " + std::to_string(flags) + "\nfile " +
                                         Quoted(in.body) + "\nshipped:" + Describe(shipped) +
                                         "\nreference:" + Describe(reference));
  }
  return 0;
}
