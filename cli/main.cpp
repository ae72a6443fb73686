// quorvantil-batch: the conversions without a window, for scripts.
#include "batch.h"

#ifdef _WIN32
#include "platform/platform.h"

// The arguments arrive as UTF-16, so that any file name comes through.
int wmain(int argc, wchar_t** argv) {
  return qv::batch::Run(qv::platform::Utf8Arguments(argc, argv));
}
#else
int main(int argc, char** argv) { return qv::batch::Run({argv, argv + argc}); }
#endif
