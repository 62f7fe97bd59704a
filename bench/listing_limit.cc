// The least a listing run's files can cost: a bare program that reads the
// catalogue at PATH once and writes LISTING once, as text lines (each
// record text that its slot holds, then CR LF, in file order, up to the
// first slot that ends the data), and does nothing else. The whole-run
// benchmark sets a listing run, its file name piped, beside it.
//
//   listing_limit PATH LISTING
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: listing_limit PATH LISTING\n");
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY);
  struct stat info;
  if (in < 0 || ::fstat(in, &info) != 0) return 1;
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  if (::read(in, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
  ::close(in);
  std::string listing;
  listing.reserve(bytes.size());
  for (std::size_t slot = 80; slot + 2 < bytes.size() && bytes[slot + 2] != ' '; slot += 80) {
    const std::size_t length = static_cast<unsigned char>(bytes[slot]);
    listing.append(bytes, slot + 2, length);
    listing += "\r\n";
  }
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  if (::write(out, listing.data(), listing.size()) != static_cast<ssize_t>(listing.size()))
    return 1;
  return ::close(out) == 0 ? 0 : 1;
}
