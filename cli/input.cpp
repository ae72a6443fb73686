#include "input.h"

#include <cstdio>
#include <cstring>

#include "convert/utf8_import.h"
#include "platform/platform.h"
#include "text/sjis.h"
#include "text/texts.h"

namespace qv::batch {

namespace {

// The line of pasted Shift-JIS text that starts at `position`, and where the
// next one starts.
std::string_view NextPastedLine(std::string_view text, std::size_t& position) {
  const char* const start = text.data() + position;
  const char* const end = text.data() + text.size();
  const char* p = start;
  while (p < end && *p != '\r' && *p != '\n') ++p;
  const std::string_view line(start, static_cast<std::size_t>(p - start));
  if (p < end && *p == '\r' && p + 1 < end && p[1] == '\n') ++p;
  position = static_cast<std::size_t>(p - text.data()) + (p < end ? 1 : 0);
  return line;
}

}  // namespace

std::unique_ptr<Input> Input::Read(const Options& options, TranscriptDialogs& dialogs,
                                   Console& console) {
  auto input = std::make_unique<Input>();
  if (options.input == "-") {
    input->bytes_ = console.ReadInput();
  } else {
    if (!FileExists(options.input)) {
      dialogs.Information(texts::kFileNotFound);
      dialogs.Information(texts::kReadFailed);
      dialogs.failed = true;
      return nullptr;
    }
    input->bytes_ = InputFile(options.input, platform::File::Wait::kForWriter).ReadAll();
  }
  if (options.from == Encoding::kUtf8 && input->bytes_.view().starts_with(kUtf8ByteOrderMark)) {
    input->start_ = kUtf8ByteOrderMark.size();
  }
  return input;
}

PastedLines::PastedLines(std::string_view text) : text_(text) {
  for (std::size_t position = 0; position < text_.size(); ++count_) {
    NextPastedLine(text_, position);
  }
}

std::string_view PastedLines::Line(std::size_t i) {
  if (i + 1 == index_) return line_;
  if (i < index_) index_ = position_ = 0;  // read again from the start
  while (index_ <= i && position_ < text_.size()) {
    line_ = NextPastedLine(text_, position_);
    ++index_;
  }
  return index_ == i + 1 ? line_ : std::string_view();
}

PastedUtf8Lines::PastedUtf8Lines(std::string_view utf8) : utf8_(utf8) {}

bool PastedUtf8Lines::Next(std::string_view& line) {
  const std::string_view text = utf8_;
  std::size_t i = position_;
  if (i >= text.size()) return false;
  const std::size_t start = i;
  while (i < text.size()) {
    std::size_t end_length = 0;
    if (text[i] == '\r') {
      end_length = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    } else if (text[i] == '\n') {
      end_length = 1;
    } else if (static_cast<unsigned char>(text[i]) == 0xE2 &&
               (text.compare(i, 3, "\xE2\x80\xA8") == 0 ||
                text.compare(i, 3, "\xE2\x80\xA9") == 0)) {
      end_length = 3;
    }
    if (end_length != 0) {
      line = text.substr(start, i - start);
      position_ = i + end_length;
      return true;
    }
    ++i;
  }
  line = text.substr(start);
  position_ = text.size();
  return true;
}

bool PastedUtf8Lines::Check(std::size_t& offset, char32_t& character) {
  count_ = 0;
  index_ = position_ = 0;
  std::string_view line;
  while (Next(line)) {
    converted_.clear();
    Utf8Refusal refusal;
    if (!AppendUtf8ToSjisStrict(converted_, line, refusal)) {
      offset = static_cast<std::size_t>(line.data() - utf8_.data()) + refusal.offset;
      character = refusal.character;
      return false;
    }
    ++count_;
  }
  index_ = position_ = 0;
  return true;
}

void PastedUtf8Lines::Convert(std::string_view line) {
  converted_.clear();
  Utf8Refusal refusal;
  if (!AppendUtf8ToSjisStrict(converted_, line, refusal)) {
    throw std::logic_error("a line that Check() did not see");
  }
  if (HasNonCanonicalPairs(converted_)) converted_ = CanonicalSjis(converted_);
}

std::string_view PastedUtf8Lines::Line(std::size_t i) {
  if (i + 1 == index_) return converted_;
  if (i < index_) index_ = position_ = 0;  // read again from the start
  std::string_view line;
  while (index_ <= i && Next(line)) {
    ++index_;
    if (index_ == i + 1) Convert(line);
  }
  if (index_ != i + 1) converted_.clear();
  return converted_;
}

std::string LineAndColumn(std::string_view text, std::size_t offset) {
  const TextPosition position = PositionInUtf8(text, offset);
  return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
}

void RefuseUtf8(TranscriptDialogs& dialogs, const std::string& input, std::string_view utf8,
                std::size_t offset, char32_t character) {
  std::string what;
  if (character == 0) {
    what = "bytes that are not UTF-8";
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    what = code + std::string(" has no Shift-JIS form");
  }
  dialogs.Refuse(input + ": " + LineAndColumn(utf8, offset) + ": " + what);
}

}  // namespace qv::batch
