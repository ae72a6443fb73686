// Import layouts: the layout file's lines, its reading and writing, its
// messages, and the check that says what a layout lacks.
#include "convert/layout_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_dialogs.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using qv::testing::FakeDialogs;
using qv::testing::Info;
using qv::testing::ReadBytes;
using qv::testing::Shown;
using qv::testing::TempDir;
using qv::testing::WriteBytes;

// The layout file and the messages are Shift_JIS, while the literals here are UTF-8.
std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }

// The first line of a layout file with its line end; tests append further lines to it.
const std::string kHeader = std::string(texts::kLayoutHeader) + "\r\n";

// A layout that sets everything, and its file.
Layout FullLayout() {
  // Meant for reading and writing, not for use: it has three widths while its roles take columns
  // up to 13, and it sets both birth date and age. LayoutRefusal would turn it down, but reading,
  // writing and loading do not ask it.
  Layout layout;
  // The comma and the space belong to the name: its value runs to the end of the line and is not
  // split again.
  layout.name = Sjis("検査センター 36列, 固定長");
  layout.encoding = TextEncoding::kUtf8;
  layout.delimiter = Delimiter::kFixed;
  layout.quotes = false;
  layout.widths = {2, 10, 8};
  layout.header_lines = 2;
  layout.find = FindItem::kByCodeThenName;
  // A different column for every role, so that two roles swapped in writing or reading would show.
  // Columns count from 1; 0 stands for a role without a column.
  for (std::size_t r = 0; r < kRoleCount; ++r)
    layout.columns[r] = static_cast<std::uint32_t>(r + 1);
  // Codes are kept as a list in the order given, and the file lists them in that same order.
  layout.forms.entries = {{"E", ResultForm::kAtMost},
                          {"L", ResultForm::kBelow},
                          {"U", ResultForm::kAtLeast},
                          {"=", ResultForm::kAsWritten}};
  // The empty code is a code like the others, here for a normal result; in the file it is the line
  // "FlagCode,,Normal".
  layout.flags.entries = {{"H", LabFlag::kHigh},          {"L", LabFlag::kLow},
                          {"HH", LabFlag::kCriticalHigh}, {"LL", LabFlag::kCriticalLow},
                          {"*", LabFlag::kCritical},      {"!", LabFlag::kAbnormal},
                          {"", LabFlag::kNormal}};
  layout.statuses.entries = {{"2", ReportStatus::kFinal},
                             {"1", ReportStatus::kPreliminary},
                             {"9", ReportStatus::kCancelled}};
  layout.sexes.entries = {{"1", Sex::Male}, {Sjis("女"), Sex::Female}};
  return layout;
}

// The exact bytes expected for FullLayout, so the order of the lines and the spelling of the
// keywords count. Must stay below kHeader: constants in one source file are initialised from top
// to bottom, and this one is built from that one.
const std::string kFullFile =
    kHeader +
    Sjis(
        "Name,検査センター 36列, 固定長\r\n"
        "Encoding,UTF-8\r\n"
        "Delimiter,Fixed\r\n"
        "Quotes,None\r\n"
        "Widths,2,10,8\r\n"
        "HeaderLines,2\r\n"
        "FindItem,CodeThenName\r\n"
        "ItemName,1\r\nItemCode,2\r\nResult,3\r\nResultForm,4\r\nFlag,5\r\nStatus,6\r\nUnit,7\r\n"
        "PatientId,8\r\nPatientName,9\r\nSex,10\r\nBirthDate,11\r\nAge,12\r\nSampleDate,13\r\n"
        "FormCode,E,以下\r\nFormCode,L,未満\r\nFormCode,U,以上\r\nFormCode,=,AsWritten\r\n"
        "FlagCode,H,High\r\nFlagCode,L,Low\r\nFlagCode,HH,CriticalHigh\r\nFlagCode,LL,"
        "CriticalLow\r\n"
        "FlagCode,*,Critical\r\nFlagCode,!,Abnormal\r\nFlagCode,,Normal\r\n"
        "StatusCode,2,Final\r\nStatusCode,1,Preliminary\r\nStatusCode,9,Cancelled\r\n"
        "SexCode,1,M\r\nSexCode,女,F\r\n");

// Reads bytes that must have the right first line. The number of the first unreadable line is
// handed out only to callers that pass a pointer for it.
Layout Read(const std::string& bytes, std::size_t* first_unreadable = nullptr) {
  Layout layout;
  std::size_t first = 0;
  EXPECT_TRUE(ReadLayout(bytes, layout, first));
  if (first_unreadable) *first_unreadable = first;
  return layout;
}

TEST(LayoutFileTest, WritesEverySettingAndReadsItBack) {
  EXPECT_EQ(WriteLayout(FullLayout()), kFullFile);
  std::size_t first_unreadable = 1;
  EXPECT_EQ(Read(kFullFile, &first_unreadable), FullLayout());
  EXPECT_EQ(first_unreadable, 0u);

  // The defaults: every setting written, no role, no code.
  Layout defaults;
  // No Widths line is expected below, since there are no widths, and a role whose column is 0 gets
  // no line either.
  defaults.name = "A";
  EXPECT_EQ(WriteLayout(defaults),
            kHeader +
                "Name,A\r\nEncoding,Shift_JIS\r\nDelimiter,Comma\r\nQuotes,RFC4180\r\n"
                "HeaderLines,0\r\nFindItem,Name\r\n");
  EXPECT_EQ(Read(WriteLayout(defaults)), defaults);
  // A setting the file leaves out keeps its default, so the header and a name alone give the same
  // layout as the fully written file.
  EXPECT_EQ(Read(kHeader + "Name,A\r\n"), defaults);
}

// The name shows the rule for values: the key ends at the first comma, the spaces around key and
// value go, and the later comma stays, which gives "Lab A, two".
TEST(LayoutFileTest, ReadsWhatAPersonWrites) {
  // Keys and keywords in any case, spaces around values, blank lines, LF or
  // CR alone, the end-of-file byte.
  const Layout layout = Read(kHeader +
                             "name ,  Lab A, two  \n"
                             "\r\n"
                             "  \r\n"
                             "ENCODING, utf-8\r"
                             "delimiter,tab\r\n"
                             "quotes , none\r\n"
                             "result, 18 \r\n"
                             "findItem,codethenname\r\n"
                             "flagcode, H , high\r\n"
                             "sexcode,M,M\r\n"
                             "\x1A"
                             "Unit,19\r\n");
  // Starts from the defaults and sets no Unit column, because the Unit line stands after the
  // end-of-file byte and must not be read.
  Layout expected;
  expected.name = "Lab A, two";
  expected.encoding = TextEncoding::kUtf8;
  expected.delimiter = Delimiter::kTab;
  expected.quotes = false;
  expected.column(Role::kResult) = 18;
  expected.find = FindItem::kByCodeThenName;
  expected.flags.entries = {{"H", LabFlag::kHigh}};
  expected.sexes.entries = {{"M", Sex::Male}};
  EXPECT_EQ(layout, expected);
}

// Covers the ways a line can fail: shape, unknown key, repeated key, number out of range, unknown
// keyword. Such a line must change no setting, yet must survive a save.
TEST(LayoutFileTest, KeepsUnreadableLinesAndNeverAppliesThem) {
  // Each line after "Result,3" cannot be read.
  const std::vector<std::string> lines = {
      "Result",                 // no comma
      "Results,4",              // no such key
      "Result,4",               // a second time
      "Unit,0",                 // columns count from 1
      "Unit,x",                 //
      "Unit,1234567",           // more than six digits
      "Unit,-1",                //
      "HeaderLines,",           //
      "Encoding,EUC-JP",        //
      "Delimiter,Semicolon",    //
      "Quotes,yes",             //
      "Widths,2,,3",            //
      "Widths,2,0",             //
      "FindItem,Number",        //
      "FlagCode,H",             // no value
      "FlagCode,H,Higher",      //
      "SexCode,1,m",            // M or F, as the ranges file writes them
      "SexCode,1,Male",         //
      "FormCode,E,aswritten",   // the form words compare byte for byte
      "StatusCode,C,Canceled",  //
  };
  std::string file = kHeader + "Result,3\r\n";
  for (const std::string& line : lines) file += line + "\r\n";
  // Several bad Unit lines came before this one. It still applies, because a line that could not
  // be read does not count as the key's first use.
  file += "Unit,5\r\n";
  std::size_t first_unreadable = 0;
  const Layout layout = Read(file, &first_unreadable);
  EXPECT_EQ(first_unreadable, 3u);
  EXPECT_EQ(layout.unreadable, lines);
  Layout expected;
  // Stays 3 although "Result,4" follows: the first readable line for a key wins.
  expected.column(Role::kResult) = 3;
  expected.column(Role::kUnit) = 5;
  expected.unreadable = lines;
  EXPECT_EQ(layout, expected);

  // Written back after the settings, as they were, and read back the same.
  const std::string written = WriteLayout(layout);
  // The kept lines have to come after the settings. Were "Result,4" written before "Result,3", the
  // next reading would take 4 and keep the other line as the repeat.
  std::string tail;
  for (const std::string& line : lines) tail += line + "\r\n";
  EXPECT_TRUE(written.ends_with("Unit,5\r\n" + tail)) << written;
  EXPECT_EQ(Read(written), layout);
}

// The code alone decides what is a repeat, not its meaning: H as Low is turned away because H is
// already High. The empty code is a different code and is accepted.
TEST(LayoutFileTest, ACodeGivenTwiceIsKeptOnceAndTheSecondLineUnread) {
  const Layout layout = Read(kHeader + "FlagCode,H,High\r\nFlagCode,H,Low\r\nFlagCode,,Normal\r\n");
  EXPECT_EQ(layout.flags.entries, (std::vector<std::pair<std::string, LabFlag>>{
                                      {"H", LabFlag::kHigh}, {"", LabFlag::kNormal}}));
  EXPECT_EQ(layout.unreadable, std::vector<std::string>{"FlagCode,H,Low"});
}

TEST(LayoutFileTest, RefusesAnotherFirstLine) {
  // The first line must match whole and byte for byte. These miss it by being absent, by letter
  // case, by a trailing comma, by a byte order mark, by being another file's header, or by coming
  // second.
  const std::string refused[] = {
      "",
      "layout for QRVN\r\n",
      "Layout for QRVN,\r\n",
      "\xEF\xBB\xBFLayout for QRVN\r\n",
      std::string(texts::kRangesHeader) + "\r\n",
      "Name,A\r\nLayout for QRVN\r\n",
  };
  for (const std::string& bytes : refused) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    Layout layout;
    // The name and the line number start with values that a refused read must clear, so the checks
    // below fail if ReadLayout returns early and leaves them alone.
    layout.name = "kept?";
    std::size_t first_unreadable = 1;
    EXPECT_FALSE(ReadLayout(bytes, layout, first_unreadable));
    EXPECT_EQ(layout, Layout());
    EXPECT_EQ(first_unreadable, 0u);
  }
  // After the right header, a lone LF or no line end at all is accepted too.
  Layout layout;
  std::size_t first = 0;
  EXPECT_TRUE(ReadLayout("Layout for QRVN", layout, first));
  EXPECT_TRUE(ReadLayout("Layout for QRVN\n", layout, first));
}

// Goes through the three outcomes of loading, which differ in what the user sees: a missing file
// gives no message, a readable one gives a message if it has lines that cannot be read, and a file
// of another kind is refused with a message.
TEST(LayoutFileTest, LoadsWithOneMessageNamingTheFileAndTheLine) {
  TempDir dir;
  const std::string path = dir / "lab.edl";
  FakeDialogs dialogs;
  Layout layout;

  EXPECT_EQ(LoadLayoutFile(path, layout, dialogs), LayoutFileRead::kMissing);
  EXPECT_TRUE(dialogs.shown.empty());

  WriteBytes(path, kHeader + "Name,A\r\nResult,3\r\nUnit,y\r\nUnit,4\r\nFlag,z\r\n");
  EXPECT_EQ(LoadLayoutFile(path, layout, dialogs), LayoutFileRead::kRead);
  // The good Unit line after the bad one is applied, as in a reading without dialogs.
  EXPECT_EQ(layout.column(Role::kUnit), 4u);
  EXPECT_EQ(dialogs.shown,
            (std::vector<Shown>{Info("lab.edl: " + std::string(texts::kUnreadableLayoutPrefix) +
                                     "4" + std::string(texts::kUnreadableLayoutSuffix))}));
  // The same message once more, spelled out in full, so that a change to the shared text constants
  // shows up here as well.
  EXPECT_EQ(Sjis("lab.edl: 取込形式ファイルの4行目は読み込めません。読み込めない行は使わず、"
                 "保存するときはそのまま書き戻します。"),
            dialogs.shown[0].text);

  // A file name outside ASCII: the path is UTF-8, but the name inside the message must come out in
  // Shift_JIS.
  dialogs.shown.clear();
  const std::string japanese = dir / "検査.edl";
  WriteBytes(japanese, "DataBase for QRVN,,,,,\r\n");
  EXPECT_EQ(LoadLayoutFile(japanese, layout, dialogs), LayoutFileRead::kRefused);
  EXPECT_EQ(dialogs.shown,
            (std::vector<Shown>{
                Info(Sjis("検査.edl: このファイルは適正な取込形式ファイルではありません。"))}));

  // Saved: the file's bytes; what was kept stays.
  const std::string saved = dir / "saved.edl";
  // A kept line travels the whole way round: saved after the settings, read back into the layout,
  // and reported again on the next load.
  Layout full = FullLayout();
  full.unreadable = {"Flag,z"};
  SaveLayoutFile(saved, full);
  EXPECT_EQ(ReadBytes(saved), kFullFile + "Flag,z\r\n");
  dialogs.shown.clear();
  Layout again;
  EXPECT_EQ(LoadLayoutFile(saved, again, dialogs), LayoutFileRead::kRead);
  EXPECT_EQ(again, full);
  ASSERT_EQ(dialogs.shown.size(), 1u);  // the kept line is named again
}

// What LayoutRefusal says for a layout that lacks one thing: the sample's
// 25-column layout, changed.
TEST(LayoutFileTest, TheCheckSaysWhatIsMissing) {
  // A layout that passes, from which every case below starts. Item code, item name, result and sex
  // have columns 14, 15, 18 and 5, and sex has its codes because a column for it is refused
  // without them.
  Layout usable;
  usable.name = "A";
  usable.find = FindItem::kByCodeThenName;
  usable.column(Role::kItemCode) = 14;
  usable.column(Role::kItemName) = 15;
  usable.column(Role::kResult) = 18;
  usable.column(Role::kSex) = 5;
  usable.sexes.entries = {{"M", Sex::Male}, {"F", Sex::Female}};
  EXPECT_EQ(LayoutRefusal(usable), std::nullopt);

  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*change)(Layout&);
    const char* message;
  };
  // A case breaks one rule and leaves the rest intact, so the expected message cannot come from a
  // different rule. Where a change would trip a second rule, the case also sets what that rule
  // asks for.
  const Case cases[] = {
      {"no name", [](Layout& l) { l.name.clear(); }, "取込形式の名前を指定してください。"},
      {"a bar", [](Layout& l) { l.name = "A|B"; }, "取込形式の名前に「|」と改行は使えません。"},
      {"a line end", [](Layout& l) { l.name = "A\nB"; },
       "取込形式の名前に「|」と改行は使えません。"},
      {"no result", [](Layout& l) { l.column(Role::kResult) = 0; }, "結果の列を指定してください。"},
      {"by code, no code", [](Layout& l) { l.column(Role::kItemCode) = 0; },
       "項目コードの列を指定してください。"},
      {"by code then name, no name", [](Layout& l) { l.column(Role::kItemName) = 0; },
       "項目名の列を指定してください。"},
      {"by name, no name",
       [](Layout& l) {
         l.find = FindItem::kByName;
         l.column(Role::kItemName) = 0;
       },
       "項目名の列を指定してください。"},
      {"fixed, no widths", [](Layout& l) { l.delimiter = Delimiter::kFixed; },
       "固定長の各列の幅（バイト数）を指定してください。"},
      {"fixed, a width of 0",
       [](Layout& l) {
         l.delimiter = Delimiter::kFixed;
         // Eighteen widths, so that the result in column 18 is covered and the zero width is the
         // one thing wrong.
         l.widths.assign(18, 0);
       },
       "固定長の列の幅には1以上を指定してください。"},
      {"fixed, a column beyond",
       [](Layout& l) {
         l.delimiter = Delimiter::kFixed;
         // One width short: the result is in column 18 while the widths describe 17, and the
         // message gives 1 to 17 as the range allowed.
         l.widths.assign(17, 4);
       },
       "結果の列には1から17までの列を指定してください（固定長の幅の数）。"},
      {"one column twice", [](Layout& l) { l.column(Role::kUnit) = 14; },
       "項目コードと単位に同じ列が指定されています。"},
      {"birth date and age",
       [](Layout& l) {
         l.column(Role::kBirthDate) = 7;
         l.column(Role::kAge) = 8;
         // With the sample date set, the complaint about a birth date without a sample date cannot
         // apply; what remains is that both birth date and age are given.
         l.column(Role::kSampleDate) = 3;
       },
       "生年月日と年齢の列は、どちらか一方だけを指定してください。"},
      {"birth date, no sample date", [](Layout& l) { l.column(Role::kBirthDate) = 7; },
       "生年月日から年齢を求めるには、採取日の列を指定してください。"},
      {"sex without codes", [](Layout& l) { l.sexes.entries.clear(); },
       "性別のコードを指定してください。"},
      {"flag without codes", [](Layout& l) { l.column(Role::kFlag) = 16; },
       "検査センターの判定のコードを指定してください。"},
      {"form without codes", [](Layout& l) { l.column(Role::kResultForm) = 24; },
       "結果の形式のコードを指定してください。"},
      {"status without codes", [](Layout& l) { l.column(Role::kStatus) = 9; },
       "報告状態のコードを指定してください。"},
      {"a code with spaces",
       [](Layout& l) {
         // Reading strips the spaces around a code, so "H " would come back from the file as "H".
         // It is refused even though the flag has no column in this layout.
         l.flags.entries = {{"H ", LabFlag::kHigh}};
       },
       "検査センターの判定のコード「H 」は使えません（カンマ、改行、前後の空白）。"},
      {"a code with a comma",
       [](Layout& l) {
         // In the file the comma would end the code after M, and the rest would be taken for its
         // meaning.
         l.sexes.entries.push_back({"M,F", Sex::Male});
       },
       "性別のコード「M,F」は使えません（カンマ、改行、前後の空白）。"},
      {"a code twice",
       [](Layout& l) {
         // M already stands for male. The check compares codes, so the second M is refused
         // whatever sex it names.
         l.sexes.entries.push_back({"M", Sex::Female});
       },
       "性別のコード「M」が重複しています。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for every case, so that no change carries over into the next.
    Layout layout = usable;
    c.change(layout);
    EXPECT_EQ(LayoutRefusal(layout), Sjis(c.message));
    FakeDialogs dialogs;
    // CheckLayout is the same check with a dialog: it returns false and shows the refusal's text
    // as a single message. For a usable layout it returns true and shows nothing.
    EXPECT_FALSE(CheckLayout(layout, dialogs));
    EXPECT_EQ(dialogs.shown, std::vector<Shown>{Info(Sjis(c.message))});
  }
  FakeDialogs dialogs;
  EXPECT_TRUE(CheckLayout(usable, dialogs));
  EXPECT_TRUE(dialogs.shown.empty());
  // Codes of a role without a column, and lines kept unread, do not matter.
  usable.flags.entries = {{"H", LabFlag::kHigh}};
  // A layout with kept lines therefore remains usable; those lines are reported when the file is
  // loaded, not by this check.
  usable.unreadable = {"Rubbish"};
  EXPECT_EQ(LayoutRefusal(usable), std::nullopt);
}

}  // namespace
}  // namespace qv
