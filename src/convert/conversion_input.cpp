#include "convert/conversion_input.h"

#include "convert/convert_text.h"

namespace qv {

bool ConversionInput::MakeAgain(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                                const ConvertOptions& options, Progress& progress) const {
  if (const auto* file = std::get_if<ResultFileBytes>(&input_)) {
    return ImportResultBytes(*file, database, document, dialogs, options, progress);
  }
  const Text& text = std::get<Text>(input_);
  document.Clear();
  for (const std::string& line : text.lines) document.Append(line);
  ConvertDocument(database, document, dialogs, options, progress);
  if (text.paragraphs.empty() || text.paragraphs.size() != document.LineCount()) return true;
  // The pieces of each paragraph make one line again.
  const std::vector<std::string> converted = document.Lines();
  document.Clear();
  std::string joined;
  for (std::size_t i = 0; i < converted.size(); ++i) {
    joined += converted[i];
    if (i + 1 == converted.size() || text.paragraphs[i + 1] != text.paragraphs[i]) {
      document.Append(joined);
      joined.clear();
    }
  }
  return true;
}

}  // namespace qv
