// The least a sort run's transfers can cost: a bare program that makes the
// same per-record transfers as a sort of the catalogue at PATH (one
// positioned read of each 80-byte slot while loading, up to the first slot
// that ends the data; then, for every loaded record, one read of its slot
// and one write of it to a new file; the header written twice; one fsync),
// and nothing else. The whole-run benchmark sets a sort run beside it.
//
//   transfer_limit PATH
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: transfer_limit PATH\n");
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  char slot[80];
  int records = 1;
  for (;;) {
    const ssize_t got = ::pread(in, slot, sizeof slot, static_cast<off_t>(records) * 80);
    if (got < 3 || slot[2] == ' ') break;
    ++records;
  }
  const std::string out_path = std::string(argv[1]) + ".limit";
  const int out = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (out < 0) return 1;
  if (::pwrite(out, slot, 80, 0) != 80) return 1;
  for (int record = 1; record < records; ++record) {
    // Backwards, so that neither file is read or written in its own order.
    const off_t from = static_cast<off_t>(records - record) * 80;
    if (::pread(in, slot, sizeof slot, from) != 80) return 1;
    if (::pwrite(out, slot, 80, static_cast<off_t>(record) * 80) != 80) return 1;
  }
  if (::pwrite(out, slot, 80, 0) != 80 || ::fsync(out) != 0) return 1;
  ::close(out);
  ::close(in);
  ::unlink(out_path.c_str());
  return 0;
}
