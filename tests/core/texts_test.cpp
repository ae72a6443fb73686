#include "text/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/sjis.h"

namespace qv {
namespace {

TEST(TextsTest, MarksAreTheExactBytes) {
  EXPECT_EQ(texts::kLowMark, std::string_view("\x20\x81\xAB"));             //  ↓
  EXPECT_EQ(texts::kHighMark, std::string_view("\x20\x81\xAA"));            //  ↑
  EXPECT_EQ(texts::kWarningCaption, std::string_view("\x8C\x78\x8D\x90"));  // 警告
}

struct TextCase {
  const char* name;
  std::string_view bytes;
  std::string utf8;
};

// Each text, read through the codec, is the text the user sees.
TEST(TextsTest, TextsAreTheirJapaneseInShiftJis) {
  const std::string kAbout = std::string(6, ' ') + "Quorvantil\r\n" + std::string(16, ' ') +
                             "Ver. 2.1.1.0" + std::string(6, ' ');
  const TextCase kCases[] = {
      {"kAppTitle", texts::kAppTitle, "Quorvantil"},
      {"kAboutText", texts::kAboutText, kAbout},
      {"kYesButton", texts::kYesButton, "はい(&Y)"},
      {"kNoButton", texts::kNoButton, "いいえ(&N)"},
      {"kWindowFont", texts::kWindowFont, "ＭＳ Ｐゴシック"},
      {"kFileNotFoundError", texts::kFileNotFoundError, "ファイルが見つかりません"},
      {"kInvalidFileNameError", texts::kInvalidFileNameError, "不正なファイル名です"},
      {"kTooManyOpenFilesError", texts::kTooManyOpenFilesError, "オープンしたファイルが多すぎます"},
      {"kAccessDeniedError", texts::kAccessDeniedError, "ファイルへのアクセスが拒否されました"},
      {"kIoErrorPrefix", texts::kIoErrorPrefix, "I/O エラー ("},
      {"kOverflowError", texts::kOverflowError, "浮動小数点数のオーバーフロー"},
      {"kNotANumberSuffix", texts::kNotANumberSuffix, " は浮動小数点数ではありません"},
      {"kDataBaseHeader", texts::kDataBaseHeader, "DataBase for QRVN,,,,,"},
      {"kDataBaseNotFound", texts::kDataBaseNotFound, "指定されたデータベースが見つかりません。"},
      {"kReadFailed", texts::kReadFailed, "データの読み込みに失敗しました。"},
      {"kNotADataBaseFile", texts::kNotADataBaseFile,
       "このファイルは適正なデータベースファイルではありません。"},
      {"kDuplicateInDataBase", texts::kDuplicateInDataBase,
       "はデータベースに重複データがあります。"},
      {"kEarlierDataKept", texts::kEarlierDataKept, "先に登録されているデータを採用します。"},
      {"kConfirmOverwrite", texts::kConfirmOverwrite,
       "すでに存在するファイルです。上書きしますか？"},
      {"kDataBaseFilter", texts::kDataBaseFilter,
       "データベースファイル(*.edb)|*.edb|すべてのファイル(*.*)|*.*"},
      {"kFileNotFound", texts::kFileNotFound, "指定されたファイルが見つかりません。"},
      {"kNotInDataBase", texts::kNotInDataBase, "はデータベースにありません。"},
      {"kCsvFilter", texts::kCsvFilter,
       "CSVファイル(*.csv)|*.csv|すべてのファイル(*.*)|*.*|CSVファイル UTF-8(*.csv)|*.csv"},
      {"kLowMark", texts::kLowMark, " ↓"},
      {"kHighMark", texts::kHighMark, " ↑"},
      {"kMenuConvert", texts::kMenuConvert, "変換！(&C)"},
      {"kMenuHighLow", texts::kMenuHighLow, "High-Low表示を付加する(&H)"},
      {"kMenuAbout", texts::kMenuAbout, "バージョン情報(&A)..."},
      {"kConfirmDeleteSuffix", texts::kConfirmDeleteSuffix, "を削除しますか？"},
      {"kDuplicateItem", texts::kDuplicateItem,
       "重複する項目があります。項目名を変更してください。"},
      {"kOrderNotANumber", texts::kOrderNotANumber, "倍数には数値を指定してください。"},
      {"kUnmappedCharacterSuffix", texts::kUnmappedCharacterSuffix,
       " はShift-JISで表せないため ? に置き換えました。"},
  };
  for (const TextCase& c : kCases) {
    EXPECT_EQ(c.bytes, Utf8ToSjis(c.utf8)) << c.name;
    if (c.utf8.find_first_of("\r\n") == std::string::npos) {
      EXPECT_EQ(SjisToUtf8(c.bytes), c.utf8) << c.name;
    }
  }
}

}  // namespace
}  // namespace qv
