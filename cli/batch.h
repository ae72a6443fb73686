// The batch converter: the program's CSV import and in-place conversion
// without a window.
#pragma once

#include <string>
#include <vector>

#include "console.h"

namespace qv::batch {

// Runs `quorvantil-batch` with its command line (the program's name first,
// then its arguments; UTF-8 on Windows). The report goes to standard
// output or the -o file, messages to standard error. Returns the exit status:
// 0 when the report was made, 1 when the run could not do its job (nothing
// then goes to standard output and an -o file is not replaced), 2 for a
// usage error.
// `console` gives standard input, output and error: the system's own for
// the program, a fake one in process for the fuzz target.
int Run(const std::vector<std::string>& arguments, Console& console = SystemConsole());

}  // namespace qv::batch
