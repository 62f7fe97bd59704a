// The least a sort run's files can cost: a bare program that reads the
// catalogue at PATH once, writes its bytes as two new files beside it (the
// backup and the new catalogue), flushes both, renames them over
// volmark.bak and PATH, and flushes the directory, and does nothing else.
// It uses the C library alone (no C++ runtime) and is linked as the program
// is, so that the whole-run benchmark sets a sort run beside the cost of
// its file calls and nothing more.
//
//   sort_limit PATH
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all `size` bytes of `bytes` to a new file at `path` and flushes
// it; false on any failure.
bool WriteNewFile(const char* path, const char* bytes, size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const bool written = write(fd, bytes, size) == static_cast<ssize_t>(size);
  const bool flushed = written && fsync(fd) == 0;
  return close(fd) == 0 && flushed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: sort_limit PATH\n", stderr);
    return 2;
  }
  const char* path = argv[1];
  const char* slash = strrchr(path, '/');
  const int directory_length = slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
  char directory[PATH_MAX];
  char backup[PATH_MAX];
  char backup_name[PATH_MAX];
  char fresh[PATH_MAX];
  const int room = static_cast<int>(sizeof directory);
  if (snprintf(directory, sizeof directory, "%.*s", directory_length, path) >= room ||
      snprintf(backup, sizeof backup, "%s.volmark.bak.limit", directory) >= room ||
      snprintf(backup_name, sizeof backup_name, "%svolmark.bak", directory) >= room ||
      snprintf(fresh, sizeof fresh, "%s.limit", path) >= room)
    return 2;

  const int in = open(path, O_RDONLY);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) return 1;
  const size_t size = static_cast<size_t>(info.st_size);
  char* bytes = static_cast<char*>(malloc(size + 1));
  if (bytes == nullptr || read(in, bytes, size) != static_cast<ssize_t>(size)) return 1;
  close(in);
  if (!WriteNewFile(backup, bytes, size) || !WriteNewFile(fresh, bytes, size)) return 1;
  if (rename(backup, backup_name) != 0 || rename(fresh, path) != 0) return 1;
  const int dir = open(directory_length == 0 ? "." : directory, O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) return 1;
  close(dir);
  return 0;
}
