// The plot library's name for a failure that ends the program (see
// error.h); kept while its callers move to the typed error.
#pragma once

#include "miscli/error.h"

namespace miscli {

using Fatal = Error;

}  // namespace miscli
