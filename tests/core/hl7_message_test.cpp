// HL7 messages read into segments: the character sets decoded to Shift-JIS
// before any split, the places numbered as HL7 numbers them, the escapes,
// and what is refused, with its place.
#include "hl7/message.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "hl7/iso2022_jp.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv::hl7 {
namespace {

std::string Sjis(std::string_view utf8) { return Utf8ToSjis(utf8); }
std::string Shown(std::string_view sjis) { return SjisToUtf8(sjis); }

const std::string kHeader = "MSH|^~\\&|LAB|QV|HIS|QV|20240115||OUL^R22|1|P|2.5";

// A message of `segments` after an MSH whose MSH-18 is `charset`, with CR line ends.
std::string WithHeader(std::string_view charset, const std::vector<std::string>& segments) {
  std::string bytes = kHeader + "||||||" + std::string(charset) + "\r";
  for (const std::string& segment : segments) bytes += segment + "\r";
  return bytes;
}

// The one segment after the MSH.
Segment Second(const std::string& bytes) {
  const std::vector<Message> messages = ReadMessages(bytes);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_GE(messages.at(0).segments.size(), 2u);
  return messages.at(0).segments.at(1);
}

// The JIS X 0208 code of a Shift-JIS pair, by the inverse of the rule.
unsigned SjisToJis(unsigned lead, unsigned trail) {
  const unsigned row = (lead - (lead <= 0x9F ? 0x70 : 0xB0)) * 2 - (trail < 0x9F ? 1 : 0);
  const unsigned cell = trail < 0x9F ? trail - (trail >= 0x80 ? 0x20 : 0x1F) : trail - 0x7E;
  return row << 8 | cell;
}

TEST(JisToSjis, MapsEveryRowAndCellOntoAPairThatMapsBack) {
  std::set<unsigned> pairs;
  for (unsigned j1 = 0x21; j1 <= 0x7E; ++j1) {
    for (unsigned j2 = 0x21; j2 <= 0x7E; ++j2) {
      const unsigned pair = JisToSjis(j1, j2);
      const unsigned lead = pair >> 8;
      const unsigned trail = pair & 0xFF;
      ASSERT_TRUE((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF)) << j1;
      ASSERT_TRUE(trail >= 0x40 && trail <= 0xFC && trail != 0x7F) << j1 << " " << j2;
      ASSERT_EQ(SjisToJis(lead, trail), j1 << 8 | j2);
      pairs.insert(pair);
    }
  }
  EXPECT_EQ(pairs.size(), 94u * 94u);
}

// The codes read through the codec give the characters JIS X 0208 gives them.
TEST(JisToSjis, GivesTheCharactersOfJisX0208) {
  struct Case {
    unsigned code;
    const char* character;
  };
  const Case cases[] = {
      {0x2121, "\u3000"}, {0x215D, "－"}, {0x215E, "±"},  {0x215F, "×"},  {0x2160, "÷"},
      {0x2330, "０"},     {0x2341, "Ａ"}, {0x2422, "あ"}, {0x2473, "ん"}, {0x2521, "ァ"},
      {0x253D, "ソ"},     {0x2621, "Α"},  {0x2721, "А"},  {0x3021, "亜"}, {0x416D, "総"},
      {0x4F53, "腕"},     {0x5021, "弌"}, {0x7426, "熙"}, {0x2D21, "①"},  {0x2D62, "№"},
      {0x7921, "纊"},  // an NEC-selected IBM code (ED40), as Windows writes FA5C
  };
  for (const Case& c : cases) {
    const unsigned pair = JisToSjis(c.code >> 8, c.code & 0xFF);
    const std::string bytes = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
    EXPECT_EQ(Shown(CanonicalSjis(bytes)), c.character) << std::hex << c.code;
  }
}

TEST(Iso2022Jp, DecodesTheShiftsAndRefusesWhatBreaksTheRules) {
  struct Case {
    std::string text;
    bool read;
    std::string sjis;  // what was appended (up to the refusal)
    std::size_t at;    // the refusal's offset
  };
  const Case cases[] = {
      {"TP 7.2", true, "TP 7.2", 0},
      {"", true, "", 0},
      {"\x1B$B!^\x1B(B", true, "\x81\x7D", 0},  // ±, whose code holds "^"
      {"\x1B$BAmCAGr\x1B(B g/dL", true, Sjis("総蛋白 g/dL"), 0},
      {"a\x1B$B\x1B(Bb", true, "ab", 0},                   // an empty run
      {"\x1B$B$\"\x1B$B$$\x1B(B", true, Sjis("あい"), 0},  // ESC $ B twice
      {"\x1B(J\\~\x1B(B", true, "\\~", 0},                 // Roman as ASCII's bytes
      {"\x1B$B-!\x1B(B", true, Sjis("①"), 0},              // NEC row 13
      {"\x1B$By!\x1B(B", true, "\xED\x40", 0},             // 纊 in row 89
      {"a\x80", false, "a", 1},
      {"\x83\x5C", false, "", 0},          // Shift-JIS is no ISO-2022-JP
      {"\x1B$B!", false, "", 3},           // half a code
      {"\x1B$B!!", false, "\x81\x40", 5},  // the end in JIS X 0208
      {"\x1B$B!\x1B(B", false, "", 3},     // a code cut by an escape
      {"\x1B$B!\r\x1B(B", false, "", 3},
      {"\x1B$B)!\x1B(B", false, "", 3},  // row 9 is empty
      {"\x1B$Bu!\x1B(B", false, "", 3},  // row 85 too
      {"\x1B$@!!\x1B(B", false, "", 0},  // JIS C 6226-1978
      {"\x1B(I1\x1B(B", false, "", 0},   // JIS X 0201 katakana
      {"ab\x1B", false, "ab", 2},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    std::size_t at = 99;
    EXPECT_EQ(AppendIso2022JpAsSjis(out, c.text, at), c.read) << c.text;
    EXPECT_EQ(out, "x" + c.sjis) << c.text;
    if (!c.read) {
      EXPECT_EQ(at, c.at) << c.text;
    }
  }
}

TEST(CharacterSetOf, TakesTheSetsHl7NamesForJapaneseText) {
  EXPECT_EQ(CharacterSetOf(""), CharacterSet::kAsIs);
  EXPECT_EQ(CharacterSetOf("ISO IR6"), CharacterSet::kAsIs);
  EXPECT_EQ(CharacterSetOf("~"), CharacterSet::kAsIs);
  EXPECT_EQ(CharacterSetOf("~ISO IR87"), CharacterSet::kIso2022Jp);
  EXPECT_EQ(CharacterSetOf("ISO IR87"), CharacterSet::kIso2022Jp);
  EXPECT_EQ(CharacterSetOf("ISO IR6~ISO IR87"), CharacterSet::kIso2022Jp);
  EXPECT_EQ(CharacterSetOf("#ISO IR87", '#'), CharacterSet::kIso2022Jp);
  EXPECT_EQ(CharacterSetOf("UNICODE UTF-8"), CharacterSet::kUtf8);
  for (const char* refused : {"ISO IR159", "~ISO IR87~ISO IR159", "UNICODE", "8859/1", "iso ir87",
                              "UNICODE UTF-8~ISO IR87", "~UNICODE UTF-8", " ISO IR87"}) {
    EXPECT_FALSE(CharacterSetOf(refused).has_value()) << refused;
  }
}

TEST(MessageReader, TakesCrCrLfAndLfAsLineEndsAndCountsEveryLine) {
  const std::string bytes = "\xEF\xBB\xBF" + kHeader + "\rPID|1\r\nPV1|1\n\n\r\nOBR|1\n\rOBX|1";
  MessageReader reader(bytes);
  std::vector<std::pair<std::string, std::size_t>> read;
  while (reader.Next()) read.emplace_back(reader.segment().name(), reader.segment().line());
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"MSH", 1}, {"PID", 2}, {"PV1", 3}, {"OBR", 6}, {"OBX", 8}};
  EXPECT_EQ(read, expected);
}

TEST(Segment, NumbersItsPlacesAsHl7Does) {
  const Segment s = Second(WithHeader("", {"OBX|1|SN|3A010^TP^JC10||<^0.1~x|g/dL"}));
  EXPECT_EQ(s.name(), "OBX");
  EXPECT_EQ(s.field_count(), 6);
  EXPECT_EQ(s.Raw(1), "1");
  EXPECT_EQ(s.Raw(3), "3A010^TP^JC10");
  EXPECT_EQ(s.Raw(3, 1), "3A010^TP^JC10");
  EXPECT_EQ(s.Raw(3, 1, 2), "TP");
  EXPECT_EQ(s.Raw(3, 1, 2, 1), "TP");
  EXPECT_EQ(s.Raw(4), "");
  EXPECT_EQ(s.Raw(5), "<^0.1~x");
  EXPECT_EQ(s.Raw(5, 1), "<^0.1");
  EXPECT_EQ(s.Raw(5, 1, 2), "0.1");
  EXPECT_EQ(s.Raw(5, 2), "x");
  EXPECT_EQ(s.Raw(5, 2, 1), "x");
  EXPECT_EQ(s.RepetitionCount(5), 2);
  EXPECT_EQ(s.RepetitionCount(4), 0);
  EXPECT_EQ(s.RepetitionCount(6), 1);
  for (const auto& [field, repetition, component] :
       {std::tuple{9, 0, 0}, {3, 1, 7}, {5, 3, 0}, {3, 2, 1}, {0, 0, 0}}) {
    EXPECT_EQ(s.Raw(field, repetition, component), "") << field << repetition << component;
  }
  std::string_view parts[4];
  s.Components(3, 1, parts, 4);
  EXPECT_EQ(std::vector<std::string_view>(parts, parts + 4),
            (std::vector<std::string_view>{"3A010", "TP", "JC10", ""}));
  s.Components(5, 2, parts, 2);
  EXPECT_EQ(std::vector<std::string_view>(parts, parts + 2),
            (std::vector<std::string_view>{"x", ""}));
  s.Components(9, 1, parts, 1);
  EXPECT_EQ(parts[0], "");
  const Segment subcomponents = Second(WithHeader("", {"PID|||a&b^c&&d"}));
  EXPECT_EQ(subcomponents.Raw(3, 1, 1, 2), "b");
  EXPECT_EQ(subcomponents.Raw(3, 1, 2, 3), "d");
  EXPECT_EQ(subcomponents.Raw(3, 1, 2, 2), "");
  const Segment bare = Second(WithHeader("", {"PV1"}));
  EXPECT_EQ(bare.name(), "PV1");
  EXPECT_EQ(bare.field_count(), 0);
}

TEST(Segment, InMshHasTheSeparatorAndTheEncodingCharactersAsItsFirstFields) {
  const std::vector<Message> messages = ReadMessages("MSH#$%@!#LAB$X#QV\rPID#1#a$b%c@d!e\r");
  const Segment& msh = messages.at(0).segments.at(0);
  EXPECT_EQ(msh.name(), "MSH");
  EXPECT_EQ(msh.Raw(1), "#");
  EXPECT_EQ(msh.Raw(2), "$%@!");
  EXPECT_EQ(msh.Text(2), "$%@!");  // never split nor unescaped
  EXPECT_EQ(msh.Raw(3), "LAB$X");
  EXPECT_EQ(msh.Raw(3, 1, 2), "X");
  EXPECT_EQ(msh.Raw(4), "QV");
  EXPECT_EQ(msh.field_count(), 4);
  const Delimiters expected{'#', '$', '%', '@', '!'};
  EXPECT_EQ(msh.delimiters(), expected);
  const Segment& pid = messages.at(0).segments.at(1);
  EXPECT_EQ(pid.Raw(2, 1, 1), "a");
  EXPECT_EQ(pid.Raw(2, 1, 2), "b");
  EXPECT_EQ(pid.Raw(2, 2, 1), "c@d!e");
  EXPECT_EQ(pid.Raw(2, 2, 1, 1), "c@d");  // "@" is the escape: no delimiter
  EXPECT_EQ(pid.Raw(2, 2, 1, 2), "e");
}

// Every character set is decoded before the segment is split: "^", "|" and
// "\" inside a double-byte character are no delimiters.
TEST(Segment, IsSplitOnlyBetweenCharacters) {
  // ±, －, ×, ソ: a JIS code holding "^", Shift-JIS pairs ending in "|", "~", "\".
  const std::string text = "±－×ソ";
  const std::string sjis = Sjis(text);
  ASSERT_EQ(sjis, "\x81\x7D\x81\x7C\x81\x7E\x83\x5C");
  const std::string jis = "\x1B$B!^!]!_%=\x1B(B";
  const struct {
    const char* charset;
    std::string field;
  } cases[] = {
      {"", sjis},
      {"UNICODE UTF-8", text},
      {"~ISO IR87", jis},
  };
  for (const auto& c : cases) {
    const Segment s = Second(WithHeader(
        c.charset, {"OBX|1|ST|" + c.field + "^" + c.field + "|" + c.field + "~" + c.field + "&x"}));
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(s.field_count(), 4);
    EXPECT_EQ(s.Raw(3, 1, 1), sjis);
    EXPECT_EQ(s.Raw(3, 1, 2), sjis);
    EXPECT_EQ(s.Raw(4, 1), sjis);
    EXPECT_EQ(s.Raw(4, 2, 1, 1), sjis);
    EXPECT_EQ(s.Raw(4, 2, 1, 2), "x");
    EXPECT_EQ(s.Text(4, 2, 1, 1), sjis);  // "\" of ソ starts no escape
  }
}

TEST(Segment, ResolvesEscapes) {
  struct Case {
    const char* charset;
    std::string raw;
    std::string text;
  };
  const Case cases[] = {
      {"", "a\\F\\b\\S\\c\\T\\d\\R\\e\\E\\f", "a|b^c&d~e\\f"},
      {"", "\\H\\2+\\N\\", "2+"},
      {"", "1\\.br\\2\\.sp\\3\\.sp2\\4", "1\n2\n3\n4"},
      {"", "1\\.sk\\2\\.sk3\\3", "1 2 3"},
      {"", "\\.ce\\a\\.fi\\\\.nf\\\\.in+2\\\\.ti-1\\b", "ab"},
      {"", "\\X414243\\", "ABC"},
      {"", "\\X0D0A\\x\\X0D\\y\\X0A\\z\\X0A0D\\", "\nx\ny\nz\n\n"},
      {"", "\\X8140\\", "\x81\x40"},
      {"UNICODE UTF-8", "\\XC2B1\\", "\x81\x7D"},
      {"~ISO IR87", "\\X1B2442215E1B2842\\", "\x81\x7D"},
      {"", "\\Zlocal\\", "\\Zlocal\\"},
      {"", "\\X\\ \\X4\\ \\XG1\\ \\.xy\\ \\.br2\\", "\\X\\ \\X4\\ \\XG1\\ \\.xy\\ \\.br2\\"},
      {"", "a\\b", "a\\b"},  // no end
      {"", "a\\", "a\\"},
      {"", "\\\\", "\\\\"},            // nothing between
      {"", "\x83\\F\\", "\x83\\F\\"},  // ソ, then "F\": one escape character, alone
      {"UNICODE UTF-8", "ソ\\F\\", "\x83\x5C|"},
  };
  for (const Case& c : cases) {
    const Segment s = Second(WithHeader(c.charset, {"NTE|||" + c.raw}));
    EXPECT_EQ(s.Text(3), c.text) << c.charset << " " << c.raw;
  }
  // Without an escape the text is the bytes themselves; with one it goes
  // to the scratch text, after what is there.
  const Segment plain = Second(WithHeader("", {"NTE|||a^b|c\\T\\d"}));
  std::string scratch = "x";
  const std::string_view raw = plain.Raw(3, 1, 2);
  EXPECT_EQ(plain.TextOf(raw, 3, scratch).data(), raw.data());
  EXPECT_EQ(plain.TextOf(plain.Raw(4), 4, scratch), "c&d");
  EXPECT_EQ(scratch, "xc&d");
  // The delimiters are the message's own.
  const std::vector<Message> own = ReadMessages("MSH#$%@!\rNTE#@F@@S@@E@");
  EXPECT_EQ(own.at(0).segments.at(1).Text(1), "#$@");
  // The text of a whole field keeps the delimiters between its parts.
  EXPECT_EQ(Second(WithHeader("", {"NTE|||a\\T\\b^c~d"})).Text(3), "a&b^c~d");
}

// What the reader refuses, as the message names it.
TEST(MessageReader, RefusesWhatItCannotReadWithItsPlace) {
  struct Case {
    std::string bytes;
    std::string message;  // UTF-8
  };
  const std::string header = kHeader + "||||||";
  const Case cases[] = {
      {"", "1行目: メッセージがMSHで始まっていません。"},
      {"\r\n\r\n", "1行目: メッセージがMSHで始まっていません。"},
      {"\r\nPID|1\rMSH|^~\\&", "2行目 PID: メッセージがMSHで始まっていません。"},
      {"msh|^~\\&", "1行目: メッセージがMSHで始まっていません。"},
      {"MSH", "1行目 MSH-1: セグメントが途中で切れています。"},
      {"MSH|^~", "1行目 MSH-2: セグメントが途中で切れています。"},
      {"MSH ^~\\&", "1行目 MSH-1: 区切り文字が正しくありません。"},
      {"MSH|^~\\a", "1行目 MSH-2: 区切り文字が正しくありません。"},
      {"MSH|^~^&", "1行目 MSH-2: 区切り文字が正しくありません。"},
      {"MSH|^~|&", "1行目 MSH-2: 区切り文字が正しくありません。"},
      {"MSH|^~\\&#|", "1行目 MSH-2: 区切り文字が正しくありません。"},
      {kHeader + "\rOB", "2行目: セグメントとして読めません。"},
      {kHeader + "\rOBX1|", "2行目: セグメントとして読めません。"},
      {kHeader + "\rpid|1", "2行目: セグメントとして読めません。"},
      {kHeader + "\r \r", "2行目: セグメントとして読めません。"},
      {header + "ISO IR159", "1行目 MSH-18: ISO IR159 は対応していない文字セットです。"},
      {header + "~ISO IR87\rPID|1|\x1B$B!\x1B(B",
       "2行目 PID-2: ISO IR87(JISコード)として読めないデータがあります。"},
      {header + "~ISO IR87\rPID|1|a|\x1B$B!^",
       "2行目 PID-3: ISO IR87(JISコード)として読めないデータがあります。"},
      {header + "~ISO IR87\rPID|1|\x83\x41",
       "2行目 PID-2: ISO IR87(JISコード)として読めないデータがあります。"},
      {header + "UNICODE UTF-8\rPID|1|a|\xFF",
       "2行目 PID-3: UTF-8として読めないデータがあります。"},
      {header + "UNICODE UTF-8\rPID|1|😀", "2行目 PID-2: U+1F600 はShift-JISで表せません。"},
      {header + "UNICODE UTF-8\rPID|1|a\xEF\x9E\x81|",
       "2行目 PID-2: U+F781 は文字として読めません。"},
      {header + "\rNTE|1|\\Cxxyy\\",
       "2行目 NTE-2: 文字セットを切り替えるエスケープには対応していません。"},
      {header + "UNICODE UTF-8\rNTE|1|\\XFF\\",
       "2行目 NTE-2: UTF-8として読めないデータがあります。"},
      {header + "~ISO IR87\rNTE|||\\X1B2442\\",
       "2行目 NTE-3: ISO IR87(JISコード)として読めないデータがあります。"},
      // MSH itself, read in the set it names.
      {"MSH|^~\\&|\x1B$B!\x1B(B" + std::string(15, '|') + "~ISO IR87",
       "1行目 MSH-3: ISO IR87(JISコード)として読めないデータがあります。"},
      {"MSH|^~\\&|\xFF" + std::string(15, '|') + "UNICODE UTF-8",
       "1行目 MSH-3: UTF-8として読めないデータがあります。"},
  };
  for (const Case& c : cases) {
    try {
      for (MessageReader reader(c.bytes); reader.Next();) {
        (void)reader.segment().Text(2);
        (void)reader.segment().Text(3);
      }
      ADD_FAILURE() << "read: " << Shown(c.bytes);
    } catch (const MessageRefusal& refusal) {
      EXPECT_EQ(Shown(refusal.message()), c.message) << Shown(c.bytes);
    }
  }
}

// The character set of MSH-18 is found in MSH whatever the fields before it
// hold: "ぁ" (E3 81 81) followed by "|" would be "ｱ" and "－" as Shift-JIS.
TEST(MessageReader, FindsTheCharacterSetThatTheHeaderReadInItDeclares) {
  const std::string utf8 = "MSH|^~\\&|ぁ|QV|||||OUL^R22|1|P|2.5||||||UNICODE UTF-8\rNTE|||ソ\r";
  const std::vector<Message> read = ReadMessages(utf8);
  EXPECT_EQ(read.at(0).segments.at(0).character_set(), CharacterSet::kUtf8);
  EXPECT_EQ(read.at(0).segments.at(0).Raw(3), Sjis("ぁ"));
  EXPECT_EQ(read.at(0).segments.at(1).Raw(3), Sjis("ソ"));
  const std::string jis =
      "MSH|^~\\&|\x1B$B!^\x1B(B|QV|||||OUL^R22|1|P|2.5||||||~ISO IR87\rNTE|||\x1B$B%=\x1B(B\r";
  EXPECT_EQ(ReadMessages(jis).at(0).segments.at(1).Raw(3), Sjis("ソ"));
  const std::string sjis = "MSH|^~\\&|" + Sjis("ソ－") + "|QV|||||OUL^R22|1|P|2.5\rNTE|||a\r";
  const std::vector<Message> as_is = ReadMessages(sjis);
  EXPECT_EQ(as_is.at(0).segments.at(0).character_set(), CharacterSet::kAsIs);
  EXPECT_EQ(as_is.at(0).segments.at(0).Raw(3), Sjis("ソ－"));
  EXPECT_EQ(as_is.at(0).segments.at(0).Raw(4), "QV");
}

TEST(ReadMessages, GivesEachMessageItsOwnDelimitersAndCharacterSet) {
  const std::string bytes = WithHeader("~ISO IR87", {"NTE|||\x1B$B$\"\x1B(B^b"}) + "MSH#$%@!" +
                            std::string(16, '#') + "UNICODE UTF-8\nNTE###あ$b\n" +
                            WithHeader("", {"NTE|||" + Sjis("あ") + "^b"});
  const std::vector<Message> messages = ReadMessages(bytes);
  ASSERT_EQ(messages.size(), 3u);
  for (const Message& message : messages) {
    ASSERT_EQ(message.segments.size(), 2u);
    EXPECT_EQ(message.segments[1].Raw(3, 1, 1), Sjis("あ"));
    EXPECT_EQ(message.segments[1].Raw(3, 1, 2), "b");
  }
  EXPECT_EQ(messages[0].segments[0].character_set(), CharacterSet::kIso2022Jp);
  EXPECT_EQ(messages[1].segments[0].character_set(), CharacterSet::kUtf8);
  EXPECT_EQ(messages[1].segments[1].delimiters().component, '$');
  EXPECT_EQ(messages[2].segments[0].character_set(), CharacterSet::kAsIs);
}

TEST(RefusalMessage, NamesTheFileAndThePlace) {
  const MessageRefusal refusal(5, "PID", 7, Sjis("19701301 は日付として読めません。"));
  EXPECT_EQ(refusal.line(), 5u);
  EXPECT_EQ(refusal.segment(), "PID");
  EXPECT_EQ(refusal.field(), 7);
  EXPECT_EQ(RefusalMessage("/data/結果.hl7", refusal),
            Sjis("結果.hl7: 5行目 PID-7: 19701301 は日付として読めません。\r\n"
                 "データの読み込みに失敗しました。"));
  EXPECT_EQ(RefusalMessage("C:\\data\\a.hl7", MessageRefusal(3, "OBX", 0, "x")),
            Sjis("a.hl7: 3行目 OBX: x\r\nデータの読み込みに失敗しました。"));
}

}  // namespace
}  // namespace qv::hl7
