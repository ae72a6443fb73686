#include "support/text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "interaction/error_messages.h"
#include "support/systems.h"
#include "text/number.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv {
namespace {

using testing::Delete;
using testing::Find;
using testing::Substring;

TEST(Find, FollowsTheByteRules) {
  struct Case {
    std::string_view text, pattern;
    std::size_t expected;
  };
  const Case cases[] = {
      {"a,b,c", ",", 2},
      {"abc", "abc", 1},
      {"abcabc", "ca", 3},
      {"abc", "abcd", 0},
      {"abc", "x", 0},
      {"abc", "", 0},
      {"", "", 0},
      {"", "a", 0},
      // The search ignores double-byte boundaries: "ア" is 83 41, so "A" is found
      // on its second byte.
      {"\x83\x41", "A", 2},
      {"\x83\x41\x41", "\x41\x41", 2},
      {std::string_view("a\0b", 3), std::string_view("\0", 1), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;
  }
}

TEST(Substring, FollowsTheStartAndCountRules) {
  struct Case {
    std::string_view s;
    std::ptrdiff_t start, count;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abcdef", 2, 3, "bcd"}, {"abcdef", 1, 6, "abcdef"},
      {"abcdef", 0, 1, "a"},   {"abcdef", -5, 2, "ab"},
      {"abcdef", 6, 1, "f"},   {"abcdef", 7, 1, ""},
      {"abcdef", 5, 99, "ef"}, {"abcdef", 1, -1, ""},
      {"abcdef", 1, 0, ""},    {"", 1, 1, ""},
      {"", 0, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Substring(c.s, c.start, c.count), c.expected)
        << c.s << " start " << c.start << " count " << c.count;
  }
}

TEST(Delete, FollowsTheStartAndCountRules) {
  struct Case {
    std::string_view s;
    std::ptrdiff_t start, count;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abcdef", 2, 3, "aef"},     {"abcdef", 1, 1, "bcdef"},
      {"abcdef", 0, 3, "abcdef"},  {"abcdef", 7, 1, "abcdef"},
      {"abcdef", 5, 99, "abcd"},   {"abcdef", 2, 0, "abcdef"},
      {"abcdef", 2, -1, "abcdef"}, {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    std::string s(c.s);
    Delete(s, c.start, c.count);
    EXPECT_EQ(s, c.expected) << c.s << " start " << c.start << " count " << c.count;
  }
}

TEST(IoErrorMessage, MapsErrorNumbersToTheFixedTexts) {
#ifdef _WIN32
  GTEST_SKIP() << "errno values; Windows' own error numbers have their own test";
#endif
  struct Case {
    int error;
    std::string expected;
  };
  const Case cases[] = {
      {ENOENT, std::string(texts::kFileNotFoundError)},
      {ENOTDIR, std::string(texts::kInvalidFileNameError)},
      {ENAMETOOLONG, std::string(texts::kInvalidFileNameError)},
      {ELOOP, std::string(texts::kInvalidFileNameError)},
      {EMFILE, std::string(texts::kTooManyOpenFilesError)},
      {ENFILE, std::string(texts::kTooManyOpenFilesError)},
      {EACCES, std::string(texts::kAccessDeniedError)},
      {EPERM, std::string(texts::kAccessDeniedError)},
      {EROFS, std::string(texts::kAccessDeniedError)},
      {EISDIR, std::string(texts::kAccessDeniedError)},
      // "I/O エラー (28)"
      {ENOSPC, "I/O \x83G\x83\x89\x81[ (28)"},
      {EIO, "I/O \x83G\x83\x89\x81[ (5)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IoErrorMessage(c.error), c.expected) << c.error;
    EXPECT_EQ(ErrorMessage(IoError(c.error)), c.expected) << c.error;
  }
}

// A failure of a file the user did not choose names it; a failure of the
// scratch space names its folder and says what is wrong with it. The
// numbers are each system's own.
TEST(ErrorMessage, NamesTheFileOrTheScratchFolderWhereTheFailureIsAboutThem) {
  using Subject = IoError::Subject;
  const int missing = testing::kOnWindows ? 3 : ENOENT;  // ERROR_PATH_NOT_FOUND
  const int full = testing::kOnWindows ? 112 : ENOSPC;   // ERROR_DISK_FULL
  const int denied = testing::kOnWindows ? 5 : EACCES;
  struct Case {
    IoError error;
    std::string expected;  // UTF-8
  };
  const Case cases[] = {
      {IoError(denied, "x.csv"), "ファイルへのアクセスが拒否されました"},
      {IoError(denied, "default.edr", Subject::kNamedFile),
       "default.edr: ファイルへのアクセスが拒否されました"},
      {IoError(denied, "検査/a.edr", Subject::kNamedFile),
       "検査/a.edr: ファイルへのアクセスが拒否されました"},
      {IoError(full, "/tmp/q", Subject::kScratch),
       "一時ファイルを作れません: /tmp/q（空き容量がありません）"},
      {IoError(missing, "/gone", Subject::kScratch),
       "一時ファイルを作れません: /gone（フォルダがありません）"},
      {IoError(denied, "/ro", Subject::kScratch),
       "一時ファイルを作れません: /ro（ファイルへのアクセスが拒否されました）"},
      // A character Shift-JIS lacks, and a name that is not UTF-8.
      {IoError(denied, "\xF0\x9F\x98\x80.edr", Subject::kNamedFile),
       "?.edr: ファイルへのアクセスが拒否されました"},
      {IoError(denied, "\x83\x41.edr", Subject::kNamedFile),
       "ア.edr: ファイルへのアクセスが拒否されました"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SjisToUtf8(ErrorMessage(c.error)), c.expected) << c.error.what();
  }
}

TEST(ErrorReportText, AppendsAFullStopAfterCharactersAboveIt) {
  struct Case {
    std::string_view message, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc."},
      {"abc.", "abc."},
      {"abc-", "abc-"},  // '-' is below '.'
      {"abc/", "abc/."},
      {"(28)", "(28)"},           // ')' is below '.'
      {"\x82\xA0", "\x82\xA0."},  // a double-byte character
      {"\x81\x42", "\x81\x42."},  // even the ideographic full stop
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorReportText(c.message), c.expected) << c.message;
}

TEST(Errors, CarryTheirFixedMessages) {
  EXPECT_EQ(ErrorMessage(OverflowError()), texts::kOverflowError);
  EXPECT_EQ(ErrorMessage(NotANumberError("7,2")),
            std::string("'7,2'") + std::string(texts::kNotANumberSuffix));
}

}  // namespace
}  // namespace qv
