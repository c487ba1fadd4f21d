#include "track/driver.h"

namespace track {

void run() {}

}  // namespace track
