#include "text/text.h"

namespace qv {}  // namespace qv
