#include "text/errors.h"

namespace qv {}  // namespace qv
