// The POSIX form: the pages are made present and writable in one madvise
// call. A system without MADV_POPULATE_WRITE refuses the advice, and the
// pages then come at the first writes, as without it.
#include "services/fresh_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quiv {

void PrepareToFill(char* start, std::size_t length) {
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0 || length == 0) return;
  const auto page = static_cast<std::uintptr_t>(page_size);
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t end = (begin + length) / page * page;
  if (end <= first) return;
#ifdef MADV_POPULATE_WRITE
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

}  // namespace quiv
