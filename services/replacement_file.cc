#include "services/replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/run_time_error.h"

namespace quiv {

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the file they lead to.
std::string FollowLinks(FileSystem& file_system, std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (file_system.Lstat(path, &info) != 0) {
      Fail("cannot examine " + path + ": " + std::strerror(errno));
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::optional<std::string> link = file_system.ReadLink(path);
    if (!link) Fail("cannot read the link " + path + ": " + std::strerror(errno));
    if (!link->empty() && (*link)[0] == '/') {
      path = *link;
    } else {
      path = DirectoryOf(path) + "/" + *link;
    }
  }
  Fail("too many symbolic links at " + path);
}

}  // namespace

ReplacementFile::ReplacementFile(FileSystem& file_system, const std::string& target_path)
    : file_system_(file_system) {
  target_ = FollowLinks(file_system_, target_path);
  directory_ = DirectoryOf(target_);
  struct stat info;
  if (file_system_.Stat(target_, &info) != 0) {
    Fail("cannot examine " + target_ + ": " + std::strerror(errno));
  }
  const mode_t mode = info.st_mode & 07777;
  const std::string stem = directory_ + "/." + BaseNameOf(target_) + ".new-" +
                           std::to_string(static_cast<long>(::getpid())) + "-";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string candidate = stem + std::to_string(attempt);
    int fd = file_system_.Open(candidate, O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      Fail("cannot create a new file beside " + target_ + ": " + std::strerror(errno));
    }
    path_ = candidate;
    const bool moded = file_system_.Fchmod(fd, mode) == 0;
    const int saved = errno;
    const bool closed = file_system_.Close(fd) == 0;
    if (!moded || !closed) {
      file_system_.Unlink(path_);
      path_.clear();
      Fail("cannot prepare the new file beside " + target_ + ": " +
           std::strerror(moded ? errno : saved));
    }
    return;
  }
  Fail("no free name for a new file beside " + target_);
}

ReplacementFile::~ReplacementFile() {
  if (!committed_ && !path_.empty()) file_system_.Unlink(path_);
}

void ReplacementFile::Commit() {
  if (file_system_.Rename(path_, target_) != 0) {
    Fail("cannot put the new file in place of " + target_ + ": " + std::strerror(errno));
  }
  committed_ = true;
  const int fd = file_system_.Open(directory_, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) Fail("cannot open the directory " + directory_ + ": " + std::strerror(errno));
  const bool synced = file_system_.Fsync(fd) == 0;
  const int saved = errno;
  file_system_.Close(fd);
  if (!synced) Fail("cannot flush the directory " + directory_ + ": " + std::strerror(saved));
}

}  // namespace quiv
