// A replacement file: the new contents of a file, written as a new file
// beside it and given the file's name only when committed. Until then
// whatever stands at the name stays exactly as it was, and is never opened:
// the new file is created exclusively under a name of its own
// (".NAME.new-PID-N", which marks it as the program's; when a file already
// has that name, the next N is tried), written only through the descriptor
// that created it, and renamed over the name, so a symbolic link, a FIFO or
// another user's file at the name is never written through. A replacement
// that is not committed is removed, also when a signal ends the program
// while it exists.
#ifndef QUIVSORT_SERVICES_REPLACEMENT_FILE_H_
#define QUIVSORT_SERVICES_REPLACEMENT_FILE_H_

#include <optional>
#include <string>
#include <vector>

#include "services/directory_listings.h"
#include "services/ending_signals.h"
#include "services/file_system.h"

namespace quiv {

struct ReplacementOptions {
  // The permission bits the new file gets, exactly (the umask aside).
  Permissions permissions = kOwnerRead | kOwnerWrite;
  // Whether to give the new file `owner` and `group` where the user may set
  // them (a failure to do so is no error; an owner or group not known is
  // left as it is).
  bool keep_owner = false;
  std::optional<UserId> owner;
  std::optional<GroupId> group;
  // Where a signal that ends the program finds the new file to remove.
  RemovalSlot slot = RemovalSlot::kCatalogue;
  // What causes call the file: the name the user gave for it, or the
  // program's own name for it; the target path when empty. Never the new
  // file's own name, which the user does not know.
  std::string name;
};

class ReplacementFile {
 public:
  // Creates, exclusively, an empty new file in the directory of the target
  // (a host path, which need not exist, and is replaced as it stands: a
  // link there is replaced, not followed) with the options' permission bits
  // and owner, and names it for removal on a signal. Raises a RunTimeError
  // when no new file can be made; then nothing is left behind.
  ReplacementFile(FileSystem& file_system, const std::string& target_path,
                  const ReplacementOptions& options);

  // Removes the new file unless it was committed; failures are ignored.
  ~ReplacementFile();

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The descriptor of the new file, open for reading and writing until it
  // is closed or takes the target's name. The new file is written through
  // it (or a duplicate) only.
  int fd() const { return fd_; }

  // The host path of the new file.
  const std::string& path() const { return path_; }

  // The name that will be replaced.
  const std::string& target() const { return target_; }

  // What causes call the file (ReplacementOptions::name).
  const std::string& name() const { return name_; }

  // Flushes the new file's contents to disk; raises on failure.
  void Sync();

  // Starts writing the new file to disk without waiting, so that work done
  // meanwhile hides most of the later Sync.
  void StartWriteback();

  // Raises a RunTimeError when the target is a name that the new file could
  // not replace: a directory, or another user's file in a sticky directory that
  // is not this user's either. For a caller that must refuse before doing
  // work that depends on the commit.
  void CheckReplaceable();

  // Closes the new file's descriptor, for a caller that wants the close's
  // verdict before its last checks. Raises a RunTimeError when the close
  // fails (a file system that reports a lost write only at the close); the
  // new file is then removed by the destructor.
  void Close();

  // Closes the new file (unless Close did) and gives it the target's name,
  // keeping whatever stood there under the new file's own name, so that
  // PutBack can return it: the two are swapped. Where nothing stands at the
  // target, the new file is renamed to it when `target_may_be_missing`;
  // otherwise that raises. On a file system that cannot swap, the new file
  // is renamed over the target and nothing is kept. Raises a RunTimeError
  // when the close, the swap or the rename fails: the target is then as it
  // was. A caller that must decide between PutBack and DropReplaced without
  // a signal in between holds the ending signals around both.
  void TakeNameKeepingReplaced(bool target_may_be_missing);

  // Whether TakeNameKeepingReplaced kept what stood at the target.
  bool KeepsReplaced() const { return kept_; }

  // Undoes TakeNameKeepingReplaced where it kept the file it replaced: that
  // file takes the target's name again and the new file its own name, to be
  // removed by the destructor. Without a kept file the new file stays at
  // the target. Raises nothing; false (errno set) when the swap fails.
  bool PutBack() noexcept;

  // Removes the file that TakeNameKeepingReplaced kept. Raises nothing;
  // false (errno set) when it could not be removed: it then stays under the
  // new file's name (path()), which marks it as the program's.
  bool DropReplaced() noexcept;

  // Flushes the target's directory to disk, so that the name taken lasts;
  // raises a RunTimeError on failure.
  void FlushDirectory();
  // The same for a caller that words the failure itself: raises nothing,
  // and returns false (errno set) on failure.
  bool FlushDirectoryQuietly() noexcept;

  // For a caller that is already failing: flushes, closes and renames the
  // new file to the target only where nothing stands there, then flushes
  // the directory. Raises nothing, allocates nothing, and returns whether
  // the new file took the name. Does nothing once committed.
  bool CommitIfNoneQuietly() noexcept;

 private:
  // Closes and, unless committed, removes the new file; failures ignored.
  void Abandon();
  // Renames the closed new file over the target, with the ending signals
  // held; false (errno set) when the rename fails.
  bool TakeName() noexcept;

  FileSystem& file_system_;
  RemovalSlot slot_;
  std::string target_;
  std::string name_;
  std::string directory_;
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
  bool kept_ = false;  // path_ holds the file that stood at the target
};

// Removes the new files that runs killed before they could remove them left
// beside each of `targets` (host paths, taken as they stand, as the
// constructor takes its target): regular files named as a replacement of
// that target and owned by this user. Touches nothing else. Each directory
// is listed through `listings`, once however many targets lie in it. A
// directory that cannot be listed and a file that cannot be examined or
// removed are passed over. Requires that no other run is writing a
// replacement of the same targets (the run lock).
void RemoveLeftoverReplacements(FileSystem& file_system, const std::vector<std::string>& targets,
                                DirectoryListings& listings);

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_REPLACEMENT_FILE_H_
