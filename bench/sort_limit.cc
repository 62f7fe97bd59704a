// The least a sort run's files can cost: a bare program that reads the
// catalogue at PATH once, writes its bytes as two new files beside it (the
// backup and the new catalogue), flushes both, renames them over
// volmark.bak and PATH, and flushes the directory, and does nothing else.
// The whole-run benchmark sets a sort run beside it.
//
//   sort_limit PATH
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Writes all `size` bytes of `bytes` to a new file at `path` and flushes
// it; false on any failure.
bool WriteNewFile(const std::string& path, const char* bytes, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, bytes, size) == static_cast<ssize_t>(size);
  const bool flushed = written && ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sort_limit PATH\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string directory = path.substr(0, path.rfind('/') + 1);
  const int in = ::open(path.c_str(), O_RDONLY);
  struct stat info;
  if (in < 0 || ::fstat(in, &info) != 0) return 1;
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  if (::read(in, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
  ::close(in);
  const std::string backup = directory + ".volmark.bak.limit";
  const std::string fresh = path + ".limit";
  if (!WriteNewFile(backup, bytes.data(), bytes.size()) ||
      !WriteNewFile(fresh, bytes.data(), bytes.size()))
    return 1;
  if (::rename(backup.c_str(), (directory + "volmark.bak").c_str()) != 0 ||
      ::rename(fresh.c_str(), path.c_str()) != 0)
    return 1;
  const int dir = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0 || ::fsync(dir) != 0) return 1;
  ::close(dir);
  return 0;
}
