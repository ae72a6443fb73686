// What the tests expect differently on the systems they run on.
#pragma once

#include <string_view>

#include "text/texts.h"

namespace qv::testing {

#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

// A name whose folder is missing: ENOENT ("ファイルが見つかりません"), or
// ERROR_PATH_NOT_FOUND (3, "不正なファイル名です") on Windows.
inline constexpr std::string_view kMissingFolderError =
    kOnWindows ? texts::kInvalidFileNameError : texts::kFileNotFoundError;

}  // namespace qv::testing
