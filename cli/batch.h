// The batch converter: the program's CSV import and in-place conversion
// without a window.
#pragma once

namespace qv::batch {

// Runs `quorvantil-batch` with its command line. The report goes to standard
// output or the -o file, messages to standard error. Returns the exit status:
// 0 when the command ran to its end, 1 when it stopped early, 2 for a usage error.
int Run(int argc, char** argv);

}  // namespace qv::batch
