// A replacement file: the new contents of a file written under a name of its
// own in the same directory, which take the file's name only when committed.
// Until then the original stays exactly as it was; a replacement that is not
// committed is removed. A target reached through symbolic links is replaced
// where the links point, so the links stay.
#ifndef QUIVSORT_SERVICES_REPLACEMENT_FILE_H_
#define QUIVSORT_SERVICES_REPLACEMENT_FILE_H_

#include <functional>
#include <string>

#include "services/file_system.h"

namespace quiv {

class ReplacementFile {
 public:
  // Creates, exclusively, an empty new file beside `target_path` (a host
  // path to an existing file) with the target's permission bits. Raises a
  // RunTimeError when the target cannot be examined or no new file can be
  // made; then nothing is left behind.
  ReplacementFile(FileSystem& file_system, const std::string& target_path);

  // Removes the new file unless it was committed; failures are ignored.
  ~ReplacementFile();

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The host path of the new file, for writing it. The caller flushes it to
  // disk and closes it before Commit.
  const std::string& path() const { return path_; }

  // The file that will be replaced (symbolic links followed).
  const std::string& target() const { return target_; }

  // Renames the new file over the target and flushes the directory. Raises
  // a RunTimeError when the rename fails (the target is then unchanged and
  // the new file is removed by the destructor) or the directory cannot be
  // flushed (the target then already holds the new contents).
  void Commit();

 private:
  FileSystem& file_system_;
  std::string target_;
  std::string directory_;
  std::string path_;
  bool committed_ = false;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_REPLACEMENT_FILE_H_
