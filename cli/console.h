// What a run of the batch converter reads and writes besides its files:
// standard input, standard output and standard error. The program uses the
// system's own streams; the fuzz target and tests give their own.
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "text/textfile.h"

namespace qv::batch {

class Console {
 public:
  virtual ~Console() = default;

  // Standard input, read whole. Throws IoError.
  virtual FileBytes ReadInput() = 0;
  // Report bytes for standard output (or standard error), as they are.
  // Throws IoError.
  virtual void WriteReport(platform::Stream stream, std::string_view bytes) = 0;
  // UTF-8 text for a person (help and version on standard output, messages
  // on standard error). A failure to show it is ignored.
  virtual void WriteText(platform::Stream stream, std::string_view utf8) = 0;
  // Whether the program was started without the stream (the shell closed it,
  // ">&-"): what is written there reaches nobody.
  virtual bool Closed(platform::Stream) const { return false; }
};

// The program's own standard streams.
Console& SystemConsole();

}  // namespace qv::batch
