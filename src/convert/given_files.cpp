#include "convert/given_files.h"

#include <algorithm>
#include <utility>

#include "platform/platform.h"
#include "text/texts.h"

namespace qv {

namespace {

// Where the extension of the path's last element starts (after its last dot,
// unless that dot starts the element), or npos when it has none.
std::size_t ExtensionStart(std::string_view path) {
  std::size_t element = path.size();
  while (element > 0 && !platform::IsPathSeparator(path[element - 1])) --element;
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot > element ? dot + 1 : std::string_view::npos;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}

}  // namespace

GivenFile ClassifyGivenFile(std::string path) {
  const std::size_t start = ExtensionStart(path);
  if (start != std::string::npos) {
    const std::string_view extension = std::string_view(path).substr(start);
    if (SameLetters(extension, texts::kDataBaseExtension)) {
      return {GivenFile::Kind::kDataBase, std::move(path)};
    }
    if (SameLetters(extension, texts::kRangesExtension)) {
      path.replace(start, std::string::npos, texts::kDataBaseExtension);
      return {GivenFile::Kind::kDataBase, std::move(path)};
    }
  }
  return {GivenFile::Kind::kResults, std::move(path)};
}

std::vector<GivenFile> GivenFilesInOrder(std::vector<std::string> paths) {
  std::vector<GivenFile> files;
  files.reserve(paths.size());
  for (std::string& path : paths) files.push_back(ClassifyGivenFile(std::move(path)));
  std::stable_partition(files.begin(), files.end(), [](const GivenFile& file) {
    return file.kind == GivenFile::Kind::kDataBase;
  });
  return files;
}

GivenFileDialogs::GivenFileDialogs(Dialogs& dialogs, std::string path)
    : dialogs_(dialogs), path_(std::move(path)) {}

void GivenFileDialogs::Information(std::string_view message) { dialogs_.Information(message); }

ModalResult GivenFileDialogs::WarningConfirmation(std::string_view message) {
  return dialogs_.WarningConfirmation(message);
}

void GivenFileDialogs::ErrorReport(std::string_view message) { dialogs_.ErrorReport(message); }

void GivenFileDialogs::CriticalNotice(std::string_view message) {
  dialogs_.CriticalNotice(message);
}

std::optional<ChosenFile> GivenFileDialogs::ChooseOpenFile(const FileDialogSetup& setup) {
  if (!path_) return dialogs_.ChooseOpenFile(setup);
  ChosenFile chosen{std::move(*path_), 1};
  path_.reset();
  return chosen;
}

std::optional<ChosenFile> GivenFileDialogs::ChooseSaveFile(const FileDialogSetup& setup) {
  return dialogs_.ChooseSaveFile(setup);
}

}  // namespace qv
