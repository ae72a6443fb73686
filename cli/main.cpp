// quorvantil-batch: the conversions without a window, for scripts.
#include "batch.h"
#include "platform/platform.h"

#ifdef _WIN32
// The arguments arrive as UTF-16, so that any file name comes through.
int wmain(int argc, wchar_t** argv) {
  qv::platform::HoldStandardStreams();
  qv::platform::RemoveTemporaryFilesOnInterrupt();
  return qv::batch::Run(qv::platform::Utf8Arguments(argc, argv));
}
#else
int main(int argc, char** argv) {
  // First of all, before any file takes the number of a closed stream.
  qv::platform::HoldStandardStreams();
  qv::platform::RemoveTemporaryFilesOnInterrupt();
  return qv::batch::Run({argv, argv + argc});
}
#endif
