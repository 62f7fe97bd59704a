#include "services/replacement_file.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "services/error_text.h"
#include "services/host_path.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

// The name of every replacement of `base`: ".BASE.new-" then the creating
// process's number, "-" and an attempt number.
std::string ReplacementPrefix(const std::string& base) { return "." + base + ".new-"; }

bool IsDigits(const std::string& text, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Whether `name` has the form PREFIX + digits + "-" + digits.
bool IsReplacementName(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::size_t dash = name.find('-', prefix.size());
  return dash != std::string::npos && IsDigits(name, prefix.size(), dash) &&
         IsDigits(name, dash + 1, name.size());
}

// Flushes directory `directory` to disk; returns 0 or the errno of the
// failure. Raises nothing, for the quiet commit too.
int FlushDirectoryOf(FileSystem& file_system, const std::string& directory) noexcept {
  const int fd = file_system.Open(directory, {.must_be_directory = true});
  if (fd < 0) return errno;
  const int error = file_system.Flush(fd) == 0 ? 0 : errno;
  file_system.Close(fd);
  return error;
}

}  // namespace

ReplacementFile::ReplacementFile(FileSystem& file_system, const std::string& target_path,
                                 const ReplacementOptions& options)
    : file_system_(file_system), slot_(options.slot) {
  target_ = target_path;
  name_ = options.name.empty() ? target_ : options.name;
  directory_ = DirectoryOf(target_);
  const std::string stem = directory_ + "/" + ReplacementPrefix(BaseNameOf(target_)) +
                           std::to_string(file_system_.ProcessNumber()) + "-";
  // Whatever fails once the file exists (an allocation included) removes
  // it again: the destructor does not run for a constructor that raises.
  struct Undo {
    ReplacementFile& file;
    bool armed = true;
    ~Undo() {
      if (armed) file.Abandon();
    }
  } undo{*this};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    path_ = stem + std::to_string(attempt);  // named before anything exists
    // The file and its naming for removal come and go together: a signal
    // in between would leave the file behind.
    EndingSignalsHeld held;
    // Created private and exclusively (which also refuses a symbolic link
    // at the name), then given its final owner and permission bits through
    // the descriptor, so that nobody can open it in between.
    const int fd = file_system_.Open(
        path_, {.access = Access::kReadWrite, .creation = Creation::kExclusive, .no_follow = true});
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int saved = errno;
      path_.clear();
      Fail(name_, std::string("cannot create a new file beside it: ") + ErrorText(saved));
    }
    fd_ = fd;
    created_ = true;
    if (!SetFileToRemoveOnSignal(slot_, path_.c_str())) {
      Fail(name_, "the path of a new file beside it is too long");
    }
    if (options.keep_owner) {
      // Owner and group where this user may give them; a group alone where
      // only that is allowed; otherwise the file stays this user's.
      if (file_system_.SetOwner(fd_, options.owner, options.group) != 0) {
        file_system_.SetOwner(fd_, std::nullopt, options.group);
      }
    }
    if (file_system_.SetPermissions(fd_, options.permissions) != 0) {
      FailWithErrno(name_, "cannot set the permissions of the new file beside it");
    }
    undo.armed = false;
    return;
  }
  path_.clear();
  Fail(name_, "no free name is left for a new file beside it");
}

void ReplacementFile::Abandon() {
  EndingSignalsHeld held;
  if (fd_ >= 0) file_system_.Close(fd_);
  fd_ = -1;
  if (created_ && !committed_) file_system_.Remove(path_);
  if (created_) ClearFileToRemoveOnSignal(slot_);
  created_ = false;
}

ReplacementFile::~ReplacementFile() { Abandon(); }

void ReplacementFile::Sync() {
  if (file_system_.Flush(fd_) != 0) {
    FailWithErrno(name_, "cannot flush its new file to disk");
  }
}

void ReplacementFile::StartWriteback() { file_system_.StartWriteback(fd_); }

void ReplacementFile::CheckReplaceable() {
  FileInfo target;
  if (file_system_.ExamineEntry(target_, &target) != 0) {
    if (errno == ENOENT) return;
    FailWithErrno(name_, "cannot examine it");
  }
  if (target.kind == FileKind::kDirectory) Fail(name_, "cannot be replaced: it is a directory");
  FileInfo directory;
  if (file_system_.ExaminePath(directory_, &directory) != 0) {
    FailWithErrno(name_, "cannot examine its directory");
  }
  // Where the host tells no owners, no file is another user's.
  const std::optional<UserId> user = file_system_.CurrentUser();
  if ((directory.permissions & kSticky) != 0 && user && *user != kSuperUser &&
      target.owner != user && directory.owner != user) {
    Fail(name_, "cannot be replaced: it is another user's file in a shared directory");
  }
}

void ReplacementFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  // A file system that reports a lost write only at the close must not get
  // its file put in place.
  if (file_system_.Close(fd) != 0) {
    FailWithErrno(name_, "cannot close its new file");
  }
}

bool ReplacementFile::TakeName() noexcept {
  EndingSignalsHeld held;
  if (file_system_.Rename(path_, target_) != 0) return false;
  committed_ = true;
  ClearFileToRemoveOnSignal(slot_);
  return true;
}

void ReplacementFile::FlushDirectory() {
  if (const int error = FlushDirectoryOf(file_system_, directory_)) {
    Fail(name_, std::string("cannot flush its directory to disk: ") + ErrorText(error));
  }
}

bool ReplacementFile::FlushDirectoryQuietly() noexcept {
  const int error = FlushDirectoryOf(file_system_, directory_);
  errno = error;
  return error == 0;
}

void ReplacementFile::TakeNameKeepingReplaced(bool target_may_be_missing) {
  Close();
  EndingSignalsHeld held;
  if (file_system_.Exchange(path_, target_) == 0) {
    committed_ = true;
    kept_ = true;
    // The new file's name now holds the replaced file, which no signal may
    // take away.
    ClearFileToRemoveOnSignal(slot_);
    return;
  }
  const int error = errno;
  const bool cannot_swap = error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
  if (!cannot_swap && !(error == ENOENT && target_may_be_missing)) {
    if (error == ENOENT) Fail(name_, "it is no longer there");
    Fail(name_, std::string("cannot put the new file in its place: ") + ErrorText(error));
  }
  // Nothing to keep: nothing stood there, or the file system cannot swap.
  const int renamed = cannot_swap ? file_system_.Rename(path_, target_)
                                  : file_system_.RenameNoReplace(path_, target_);
  if (renamed != 0) {
    FailWithErrno(name_, "cannot put the new file in its place");
  }
  committed_ = true;
  ClearFileToRemoveOnSignal(slot_);
}

bool ReplacementFile::PutBack() noexcept {
  if (!kept_) return true;
  EndingSignalsHeld held;
  if (file_system_.Exchange(path_, target_) != 0) return false;
  kept_ = false;
  committed_ = false;
  // The new file is back under its own name, to be removed.
  SetFileToRemoveOnSignal(slot_, path_.c_str());
  return true;
}

bool ReplacementFile::DropReplaced() noexcept {
  if (!kept_) return true;
  if (file_system_.Remove(path_) != 0) return false;
  kept_ = false;
  return true;
}

bool ReplacementFile::CommitIfNoneQuietly() noexcept {
  if (committed_ || !created_) return false;
  if (fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    const bool synced = file_system_.Flush(fd) == 0;
    if (file_system_.Close(fd) != 0 || !synced) return false;
  }
  EndingSignalsHeld held;
  if (file_system_.RenameNoReplace(path_, target_) != 0) return false;
  committed_ = true;
  ClearFileToRemoveOnSignal(slot_);
  FlushDirectoryOf(file_system_, directory_);
  return true;
}

void RemoveLeftoverReplacements(FileSystem& file_system, const std::vector<std::string>& targets,
                                DirectoryListings& listings) {
  for (const std::string& target : targets) {
    const std::string directory = DirectoryOf(target);
    const std::string prefix = ReplacementPrefix(BaseNameOf(target));
    const std::optional<std::vector<std::string>>& names = listings.Of(directory);
    if (!names) continue;
    for (const std::string& name : *names) {
      if (!IsReplacementName(name, prefix)) continue;
      const std::string path = directory + "/" + name;
      FileInfo info;
      if (file_system.ExamineEntry(path, &info) != 0) continue;
      // Where the host tells no owners, both are unknown: the file counts
      // as this user's.
      if (info.kind != FileKind::kRegular || info.owner != file_system.CurrentUser()) continue;
      file_system.Remove(path);
    }
  }
}

}  // namespace quiv
