// The Windows form: the system gives committed pages as they are first
// touched, and there is nothing to ask for beforehand.
#include "services/fresh_pages.h"

namespace quiv {

void PrepareToFill(char* start, std::size_t length) {
  (void)start;
  (void)length;
}

}  // namespace quiv
