// Memory that the program is about to fill: the host is asked to give its
// pages in one step, where they would otherwise come one fault at a time as
// the bytes are first written. It changes no byte and never fails; it only
// makes the first writes cheaper where the host can do it.
#ifndef QUIVSORT_SERVICES_FRESH_PAGES_H_
#define QUIVSORT_SERVICES_FRESH_PAGES_H_

#include <cstddef>

namespace quiv {

// Gives memory now to the whole pages that lie within the `length` bytes at
// `start`, which must be memory of the program's own that it may write.
// The bytes keep their values; a host that cannot do it leaves the pages to
// come as they are written.
void PrepareToFill(char* start, std::size_t length);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_FRESH_PAGES_H_
