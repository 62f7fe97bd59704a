#include "app/catalogue_check.h"

namespace quiv {

// Placeholder until the catalogue rules and the meter land.
Ending CheckCatalogueAndRun(Program& program) {
  (void)program;
  return Ending::kFinished;
}

}  // namespace quiv
