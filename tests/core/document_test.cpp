#include "convert/document.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "interaction/error_messages.h"
#include "support/fake_dialogs.h"
#include "support/systems.h"
#include "support/temp_dir.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;
using testing::FakeDialogs;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(LineDocument, ReadsLongLinesWholeAndIgnoresReplacementsPastTheEnd) {
  LineDocument document({std::string(5000, 'x'), "b"});
  EXPECT_EQ(document.Line(0), std::string(5000, 'x'));
  EXPECT_EQ(document.WholeLine(0).size(), 5000u);
  document.ReplaceLine(2, "past the end");
  document.ReplaceLine(1, "B");
  EXPECT_EQ(document.lines(), (Lines{std::string(5000, 'x'), "B"}));
}

TEST(StagedDocument, LoadsTheRealLinesOnlyWhenACommandReadsThem) {
  int loads = 0;
  const auto loader = [&] {
    ++loads;
    return Lines{"one", "two"};
  };
  StagedDocument cleared(loader);
  cleared.Clear();
  cleared.Append("new");
  EXPECT_EQ(loads, 0);  // a command that clears first never needs the old text
  EXPECT_TRUE(cleared.cleared());
  EXPECT_EQ(cleared.lines(), Lines{"new"});
  EXPECT_EQ(cleared.revision(), 2u);

  StagedDocument replaced(loader);
  EXPECT_FALSE(replaced.modified());
  EXPECT_EQ(replaced.LineCount(), 2u);
  replaced.ReplaceLine(5, "nothing");
  EXPECT_FALSE(replaced.modified());
  replaced.ReplaceLine(1, "TWO");
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(replaced.cleared());
  EXPECT_EQ(replaced.Lines(), (Lines{"one", "TWO"}));
}

// What changed since the last write, as the main window writes it to the memo.
TEST(StagedDocument, TracksWhatChangedSinceTheLastWrite) {
  StagedDocument document([] { return Lines{"a", "b", "c", "d"}; });
  EXPECT_EQ(document.changed_begin(), document.changed_end());  // nothing yet
  document.ReplaceLine(2, "C");
  document.ReplaceLine(1, "B");
  document.ReplaceLine(9, "past the end");
  EXPECT_EQ(document.changed_begin(), 1u);
  EXPECT_EQ(document.changed_end(), 3u);
  EXPECT_FALSE(document.cleared_since_written());

  document.MarkWritten();
  EXPECT_EQ(document.changed_begin(), document.changed_end());
  document.Append("e");
  EXPECT_EQ(document.changed_begin(), 4u);
  EXPECT_EQ(document.changed_end(), 5u);

  document.Clear();
  EXPECT_TRUE(document.cleared_since_written());
  document.Append("x");
  EXPECT_EQ(document.changed_begin(), 0u);
  EXPECT_EQ(document.changed_end(), 1u);
  document.MarkWritten();
  EXPECT_FALSE(document.cleared_since_written());
  EXPECT_TRUE(document.cleared());  // still: its lines are all the command's own
}

class SaveDocumentTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeDialogs dialogs;
};

TEST_F(SaveDocumentTest, WritesEveryLineFollowedByCrLf) {
  struct Case {
    Lines lines;
    std::string bytes;
  };
  const Case cases[] = {
      {{}, ""},
      {{""}, "\r\n"},
      {{"TP 7.2 g/dl, ", "\x83\x41\n"}, "TP 7.2 g/dl, \r\n\x83\x41\n\r\n"},
      {{std::string(5000, 'y')}, std::string(5000, 'y') + "\r\n"},  // long lines stay whole
  };
  for (const Case& c : cases) {
    const std::string path = dir / "out.txt";
    std::filesystem::remove(path);
    dialogs.save_files = {path};
    SaveDocumentCommand(LineDocument(c.lines), dialogs);
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_EQ(dialogs.shown[0], (testing::Shown{testing::Shown::kSaveDialog,
                                              std::string(texts::kTextFilter), "txt", 1}));
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(SaveDocumentTest, AsksBeforeReplacingAFileAndGoesOnOnlyOnYes) {
  const std::string path = dir / "out.txt";
  for (ModalResult answer : {ModalResult::No, ModalResult::Cancel, ModalResult::Yes}) {
    WriteBytes(path, "old");
    dialogs.shown.clear();
    dialogs.save_files = {path};
    dialogs.confirmations = {answer};
    SaveDocumentCommand(LineDocument({"new"}), dialogs);
    EXPECT_EQ(dialogs.messages(),
              std::vector<testing::Shown>{testing::Warning(texts::kConfirmOverwrite)});
    EXPECT_EQ(ReadBytes(path), answer == ModalResult::Yes ? "new\r\n" : "old");
  }
  dialogs.save_files = {std::nullopt};  // cancelled: nothing happens
  SaveDocumentCommand(LineDocument({"other"}), dialogs);
  EXPECT_EQ(ReadBytes(path), "new\r\n");
}

// The UTF-8 filter: no byte-order mark, CR LF line ends, each line decoded by
// the lossless codec, so every byte of the document comes back through it;
// "all files" stays Shift-JIS.
TEST_F(SaveDocumentTest, WritesUtf8WithTheUtf8Filter) {
  const Lines lines = {
      "TP 7.2 g/dl, ",
      Utf8ToSjis("Alb 3.1 g/dl ↓, "),
      "\x80\xFD \xB1",  // bytes that are not Shift-JIS, a half-width katakana
      "a\nb\rc",        // a CR or LF inside a line (a result file with LF line ends)
      "\xFA\x54",       // ￢ in its IBM code, the last of its three codes
      "",
  };
  const std::string utf8 =
      "TP 7.2 g/dl, \r\nAlb 3.1 g/dl ↓, \r\n\uF780\uF7FD ｱ\r\na\u240Ab\u240Dc\r\n"
      "￢\uFE01\r\n\r\n";
  std::string sjis;
  for (const std::string& line : lines) sjis += line + "\r\n";
  const std::string path = dir / "out.txt";
  struct Case {
    int filter;
    std::string bytes;
  };
  const Case cases[] = {{kTextUtf8Filter, utf8}, {1, sjis}, {2, sjis}};
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    dialogs.save_files = {path};
    dialogs.save_filters = {c.filter};
    SaveDocumentCommand(LineDocument(lines), dialogs);
    EXPECT_EQ(ReadBytes(path), c.bytes) << "filter " << c.filter;
  }
  // Back through the codec, line by line, the document's own bytes.
  std::string_view rest = utf8;
  for (const std::string& line : lines) {
    const std::size_t end = rest.find("\r\n");
    ASSERT_NE(end, std::string_view::npos);
    EXPECT_EQ(Utf8ToSjis(rest.substr(0, end)), line);
    rest.remove_prefix(end + 2);
  }

  // An empty document, an empty file; the overwrite question as for Shift-JIS.
  dialogs.save_files = {path};
  dialogs.save_filters = {kTextUtf8Filter};
  dialogs.confirmations = {ModalResult::Yes};
  SaveDocumentCommand(LineDocument(), dialogs);
  EXPECT_EQ(ReadBytes(path), "");
  dialogs.shown.clear();
  dialogs.save_files = {path};
  dialogs.save_filters = {kTextUtf8Filter};
  dialogs.confirmations = {ModalResult::No};
  SaveDocumentCommand(LineDocument(lines), dialogs);
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(dialogs.messages(),
            std::vector<testing::Shown>{testing::Warning(texts::kConfirmOverwrite)});
}

TEST_F(SaveDocumentTest, AFailedSaveThrowsAndLeavesTheOldFile) {
  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    std::string path;
    std::string_view message;
  };
  const Case cases[] = {
      {dir / "folder", texts::kAccessDeniedError},
      {dir / "missing/out.txt", testing::kMissingFolderError},
  };
  for (const Case& c : cases) {
    dialogs.save_files = {c.path};
    try {
      SaveDocumentCommand(LineDocument({"line"}), dialogs);
      ADD_FAILURE() << c.path;
    } catch (const Error& e) {
      EXPECT_EQ(ErrorMessage(e), c.message) << c.path;
    }
  }
}

}  // namespace
}  // namespace qv
