#include "text/sjis.h"

namespace qv {}  // namespace qv
