#include "convert/conversion_input.h"

#include "convert/convert_text.h"
#include "text/texts.h"

namespace qv {

bool ConversionInput::MakeAgain(const ItemDatabase& database, Document& document, Dialogs& dialogs,
                                const ConvertOptions& options, Progress& progress,
                                JudgedPatient* judged) const {
  if (const auto* file = std::get_if<LayoutFileBytes>(&input_)) {
    return ImportLayoutBytes(*file, database, document, dialogs, options, progress, judged);
  }
  if (const auto* file = std::get_if<MessageFileBytes>(&input_)) {
    return ImportMessageBytes(*file, database, document, dialogs, options, progress, judged);
  }
  if (const auto* results = std::get_if<StoredDateResults>(&input_)) {
    return ImportStoredResults(*results, database, document, dialogs, options, progress, judged);
  }
  if (judged) *judged = {options.patient, std::nullopt};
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

std::optional<ConversionInput> OpenResultsCommand(const ItemDatabase& database,
                                                  const std::string& layout_folder,
                                                  Document& document, Dialogs& dialogs,
                                                  PatientChooser& chooser,
                                                  const ConvertOptions& options, Progress& progress,
                                                  JudgedPatient* judged) {
  const std::vector<OfferedLayout> layouts = FindLayouts(layout_folder, dialogs);
  std::string filter = OpenFilter(layouts);
  filter += '|';
  filter += texts::kHl7Filter;
  const std::optional<ChosenFile> chosen =
      dialogs.ChooseOpenFile({texts::kCsvExtension, filter, 1});
  if (!chosen) return std::nullopt;
  if (chosen->filter_index == MessageFilterIndex(layouts.size())) {
    MessageFileBytes read;
    if (!ImportMessageFile(chosen->path, database, document, dialogs, chooser, options, progress,
                           &read, judged)) {
      return std::nullopt;
    }
    return ConversionInput(std::move(read));
  }
  const int layout = chosen->filter_index - kFirstLayoutFilter;
  if (layout >= 0 && layout < static_cast<int>(layouts.size())) {
    LayoutFileBytes read;
    if (!ImportLayoutFile(chosen->path, layouts[static_cast<std::size_t>(layout)], database,
                          document, dialogs, chooser, options, progress, &read, judged)) {
      return std::nullopt;
    }
    return ConversionInput(std::move(read));
  }
  const TextEncoding encoding =
      chosen->filter_index == kCsvUtf8Filter ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
  ResultFileBytes read;
  if (!ImportResultFile(chosen->path, encoding, database, document, dialogs, options, progress,
                        &read)) {
    return std::nullopt;
  }
  if (judged) *judged = {options.patient, std::nullopt};
  return ConversionInput(std::move(read));
}

}  // namespace qv
