#include "text/number.h"

namespace qv {}  // namespace qv
