// The Shift-JIS codec on any bytes:
//   - every byte string decodes to BMP characters without CR or LF and comes
//     back byte for byte through the UTF-32, UTF-16 and UTF-8 forms, whose
//     texts are the same characters;
//   - its canonical form (CanonicalSjis) is its text without variation
//     selectors encoded again, of the same length, and HasNonCanonicalPairs
//     says whether the text had any;
//   - the same input read as UTF-8, UTF-16 and UTF-32 text encodes without
//     crashing, and a well-formed text encodes to the same bytes in all three
//     forms;
//   - text from outside (Windows' best fit) gives the codec's bytes for
//     decoded text, differs from the codec only where the codec gives "?",
//     names the first character that became "?", and the strict UTF-8
//     conversion gives the same bytes or refuses that very character.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/sjis.h"

namespace {

using qv::fuzz::Quoted;

void PutUtf16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

void PutUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Bytes to text and back.
  const std::u32string text = qv::DecodeSjis(bytes);
  std::u16string utf16;
  std::string utf8;
  for (const char32_t c : text) {
    FUZZ_CHECK(c < 0x10000 && IsScalar(c), "a decoded character outside the BMP or a surrogate");
    FUZZ_CHECK(c != U'\r' && c != U'\n', "CR or LF in the text of " + Quoted(bytes));
    PutUtf16(c, utf16);
    PutUtf8(c, utf8);
  }
  FUZZ_CHECK(qv::EncodeSjis(text) == bytes, "UTF-32 round trip of " + Quoted(bytes));
  FUZZ_CHECK(qv::DecodeSjisToUtf16(bytes) == utf16, "UTF-16 text of " + Quoted(bytes));
  FUZZ_CHECK(qv::EncodeSjisFromUtf16(utf16) == bytes, "UTF-16 round trip of " + Quoted(bytes));
  FUZZ_CHECK(qv::SjisToUtf8(bytes) == utf8, "UTF-8 text of " + Quoted(bytes));
  FUZZ_CHECK(qv::Utf8ToSjis(utf8) == bytes, "UTF-8 round trip of " + Quoted(bytes));
  char32_t unmapped = 1;
  FUZZ_CHECK(qv::EncodeSjisBestFit(utf16, &unmapped) == bytes && unmapped == 0,
             "best-fit round trip of " + Quoted(bytes));

  // The canonical form is the text without the variation selectors that mark
  // the other pairs of a duplicate character, encoded again: each such pair
  // becomes the pair its character encodes to, and nothing else changes.
  std::u32string plain = text;
  std::erase_if(plain, [](char32_t c) { return c >= 0xFE00 && c <= 0xFE0F; });
  const std::string canonical = qv::CanonicalSjis(bytes);
  FUZZ_CHECK(canonical == qv::EncodeSjis(plain) && canonical.size() == size,
             "canonical form " + Quoted(canonical) + " of " + Quoted(bytes));
  FUZZ_CHECK(qv::HasNonCanonicalPairs(bytes) == (plain.size() != text.size()),
             "HasNonCanonicalPairs of " + Quoted(bytes));

  // The input as text in each form; any units at all.
  const std::string from_utf8 = qv::Utf8ToSjis(bytes);
  FUZZ_CHECK(qv::EncodeSjis(qv::DecodeSjis(from_utf8)) == from_utf8, "re-encoding changed bytes");
  std::u16string units16(size / 2, u'\0');
  if (!units16.empty()) std::memcpy(units16.data(), data, 2 * units16.size());
  const std::string from_utf16 = qv::EncodeSjisFromUtf16(units16);
  FUZZ_CHECK(from_utf16.size() <= 2 * units16.size(), "UTF-16 text grew past two bytes a unit");
  std::u32string units32(size / 4, U'\0');
  if (!units32.empty()) std::memcpy(units32.data(), data, 4 * units32.size());
  FUZZ_CHECK(qv::EncodeSjis(units32).size() <= 2 * units32.size(), "UTF-32 text grew");
  FUZZ_CHECK(from_utf8.size() <= size, "UTF-8 text grew");

  // A well-formed text gives the same bytes from each form.
  std::u32string scalars;
  std::u16string scalars16;
  std::string scalars8;
  for (const char32_t unit : units32) {
    const char32_t c = IsScalar(unit) ? unit : U'?';
    scalars += c;
    PutUtf16(c, scalars16);
    PutUtf8(c, scalars8);
  }
  const std::string encoded = qv::EncodeSjis(scalars);
  FUZZ_CHECK(qv::EncodeSjisFromUtf16(scalars16) == encoded,
             "UTF-16 and UTF-32 encode differently: " + Quoted(encoded));
  FUZZ_CHECK(qv::Utf8ToSjis(scalars8) == encoded,
             "UTF-8 and UTF-32 encode differently: " + Quoted(encoded));

  // Any UTF-16 units through the best fit: the codec's bytes where it has a
  // form, a single "?" or a best-fit form in place of each of its "?".
  const std::string fitted = qv::EncodeSjisBestFit(units16, &unmapped);
  FUZZ_CHECK(fitted.size() <= 2 * units16.size(), "best-fit text grew past two bytes a unit");
  FUZZ_CHECK(unmapped == 0 || fitted.find('?') != std::string::npos,
             "an unmapped character without a question mark");
  if (from_utf16.find('?') == std::string::npos) {
    FUZZ_CHECK(fitted == from_utf16, "best fit changed what the codec has forms for");
    FUZZ_CHECK(unmapped == 0, "an unmapped character where the codec had forms");
  }
  // The batch converter's UTF-8 gives the window's bytes, or refuses the
  // character the window names.
  const std::string fitted_scalars = qv::EncodeSjisBestFit(scalars16, &unmapped);
  qv::Utf8Refusal refusal;
  const std::optional<std::string> strict = qv::Utf8ToSjisStrict(scalars8, refusal);
  if (unmapped == 0) {
    FUZZ_CHECK(strict && *strict == fitted_scalars,
               "strict UTF-8 and best fit differ: " + Quoted(fitted_scalars));
  } else {
    FUZZ_CHECK(!strict && refusal.character == unmapped,
               "strict UTF-8 did not refuse the character the best fit named");
  }
  return 0;
}
