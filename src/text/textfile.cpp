#include "text/textfile.h"

namespace qv {}  // namespace qv
