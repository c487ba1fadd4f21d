// The plot library's shared state blocks, one instance each.
#include "qpl/colour.h"
#include "qpl/plot.h"
#include "qpl/font/text.h"

namespace qpl {

Devcom devcom;
Qplcolor qplcolor;
Ajust ajust;
Ofset ofset;

}  // namespace qpl
