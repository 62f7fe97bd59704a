// The least a listing run's files can cost: a bare program that reads the
// catalogue at PATH once and writes LISTING once, as text lines (each
// record text that its slot holds, then CR LF, in file order, up to the
// first slot that ends the data), and does nothing else. It uses the C
// library alone (no C++ runtime) and is linked as the program is, so that
// the whole-run benchmark sets a listing run, its file name piped, beside
// the cost of its file calls and nothing more.
//
//   listing_limit PATH LISTING
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kSlot = 80;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: listing_limit PATH LISTING\n", stderr);
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return 1;
  const size_t size = static_cast<size_t>(info.st_size);
  char* bytes = static_cast<char*>(malloc(size + 1));
  // A line is at most the slot's text and CR LF: never more than the slot.
  char* listing = static_cast<char*>(malloc(size + 1));
  if (bytes == nullptr || listing == nullptr) return 1;
  if (read(in, bytes, size) != static_cast<ssize_t>(size)) return 1;
  close(in);
  size_t end = 0;
  for (size_t slot = kSlot; slot + 2 < size && bytes[slot + 2] != ' '; slot += kSlot) {
    size_t length = static_cast<unsigned char>(bytes[slot]);
    if (length > kSlot - 2) length = kSlot - 2;
    if (length > size - slot - 2) length = size - slot - 2;
    memcpy(listing + end, bytes + slot + 2, length);
    end += length;
    listing[end++] = '\r';
    listing[end++] = '\n';
  }
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  if (write(out, listing, end) != static_cast<ssize_t>(end)) return 1;
  return close(out) == 0 ? 0 : 1;
}
