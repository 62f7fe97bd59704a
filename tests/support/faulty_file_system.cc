/*
 * Every override goes through Enter first, which numbers the call within its kind, runs an action
 * due at that number and looks for a fault that hits it. A fault makes the override set errno and
 * return its failure value, or cut a write short; otherwise the call goes on to the base class.
 * Faults and actions are kept by absolute call number, worked out from the running total when they
 * are set, so a test can add them in the middle of a run.
 */
#include "tests/support/faulty_file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace quiv {

FaultyFileSystem::FaultyFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

// Turns the relative `nth` into an absolute number: after 5 flushes in all, `nth` 1 is stored as
// 6, which the next flush reaches. ResetCounts does not disturb this, as it leaves totals_ alone.
void FaultyFileSystem::FailNth(FsCall call, int nth, int error) {
  faults_[Index(call)].push_back(Fault{totals_[Index(call)] + nth, false, error, 0});
}

void FaultyFileSystem::FailFrom(FsCall call, int nth, int error) {
  faults_[Index(call)].push_back(Fault{totals_[Index(call)] + nth, true, error, 0});
}

// The zero error marks a short write. Only WriteAt and Write look for that mark, so `call` must be
// one of those two kinds; another kind would return -1 with errno 0.
void FaultyFileSystem::ShortWriteNth(FsCall call, int nth, std::size_t bytes) {
  faults_[Index(call)].push_back(Fault{totals_[Index(call)] + nth, false, 0, bytes});
}

void FaultyFileSystem::BeforeNth(FsCall call, int nth, std::function<void()> action) {
  actions_[Index(call)].push_back(Action{totals_[Index(call)] + nth, std::move(action)});
}

// Replaces the filter set before, unlike faults and actions, which add up.
void FaultyFileSystem::SetOpenFilter(
    std::function<int(const std::string&, const OpenOptions&)> filter) {
  open_filter_ = std::move(filter);
}

// totals_ and trail_ stay too, so faults set afterwards still count from the calls already made.
void FaultyFileSystem::ClearFaults() {
  for (auto& faults : faults_) faults.clear();
  for (auto& actions : actions_) actions.clear();
  open_filter_ = nullptr;
}

// The pointer returned leads into faults_, so it holds only until the faults of that kind are
// changed; callers use it at once.
const FaultyFileSystem::Fault* FaultyFileSystem::Enter(FsCall call) {
  const int i = Index(call);
  ++counts_[i];
  trail_.push_back(call);
  const long long number = ++totals_[i];
  // Actions run before the faults are searched, so one takes place even when its call then fails.
  for (Action& action : actions_[i]) {
    if (number == action.at && action.action) {
      auto run = std::move(action.action);
      action.action = nullptr;
      run();
    }
  }
  // Searched in the order of setting: after FailFrom(call, 1, EIO) and then FailNth(call, 3,
  // EINVAL), the third call still fails with EIO.
  for (const Fault& fault : faults_[i]) {
    if (number == fault.at || (fault.onward && number > fault.at)) return &fault;
  }
  return nullptr;
}

// A call that fails with the fault's errno where one hits it, and otherwise
// reaches the wrapped file system.
#define QUIV_FAULTY_CALL(kind, call)      \
  if (const Fault* fault = Enter(kind)) { \
    errno = fault->error;                 \
    return -1;                            \
  }                                       \
  return ForwardingFileSystem::call

int FaultyFileSystem::Open(const std::string& path, const OpenOptions& options) {
  if (const Fault* fault = Enter(FsCall::kOpen)) {
    errno = fault->error;
    return -1;
  }
  // Asked only when no fault hit, so an Open that a fault fails is not shown to the filter. An
  // Open that the filter refuses has already been counted.
  if (open_filter_) {
    if (int error = open_filter_(path, options)) {
      errno = error;
      return -1;
    }
  }
  return ForwardingFileSystem::Open(path, options);
}

std::ptrdiff_t FaultyFileSystem::ReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) {
  QUIV_FAULTY_CALL(FsCall::kReadAt, ReadAt(fd, buffer, size, offset));
}

std::ptrdiff_t FaultyFileSystem::WriteAt(int fd, const void* buffer, std::size_t size,
                                         FileOffset offset) {
  if (const Fault* fault = Enter(FsCall::kWriteAt)) {
    if (fault->error == 0) {
      // The smaller size applies: with `bytes` 100, a write of 4096 passes on 100 bytes and a
      // write of 50 goes through whole.
      return ForwardingFileSystem::WriteAt(fd, buffer, std::min(size, fault->bytes), offset);
    }
    errno = fault->error;
    return -1;
  }
  return ForwardingFileSystem::WriteAt(fd, buffer, size, offset);
}

std::ptrdiff_t FaultyFileSystem::Read(int fd, void* buffer, std::size_t size) {
  QUIV_FAULTY_CALL(FsCall::kRead, Read(fd, buffer, size));
}

std::ptrdiff_t FaultyFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  if (const Fault* fault = Enter(FsCall::kWrite)) {
    if (fault->error == 0) {
      return ForwardingFileSystem::Write(fd, buffer, std::min(size, fault->bytes));
    }
    errno = fault->error;
    return -1;
  }
  return ForwardingFileSystem::Write(fd, buffer, size);
}

// On a fault `info` is left unwritten, as the wrapped call that would fill it is not made.
int FaultyFileSystem::Examine(int fd, FileInfo* info) {
  QUIV_FAULTY_CALL(FsCall::kExamine, Examine(fd, info));
}

int FaultyFileSystem::ExaminePath(const std::string& path, FileInfo* info) {
  QUIV_FAULTY_CALL(FsCall::kExaminePath, ExaminePath(path, info));
}

int FaultyFileSystem::ExamineEntry(const std::string& path, FileInfo* info) {
  QUIV_FAULTY_CALL(FsCall::kExamineEntry, ExamineEntry(path, info));
}

int FaultyFileSystem::Flush(int fd) { QUIV_FAULTY_CALL(FsCall::kFlush, Flush(fd)); }

int FaultyFileSystem::SetPermissions(int fd, Permissions permissions) {
  QUIV_FAULTY_CALL(FsCall::kSetPermissions, SetPermissions(fd, permissions));
}

int FaultyFileSystem::SetOwner(int fd, std::optional<UserId> owner, std::optional<GroupId> group) {
  QUIV_FAULTY_CALL(FsCall::kSetOwner, SetOwner(fd, owner, group));
}

int FaultyFileSystem::LockForRun(int fd, RunLockRequest request) {
  QUIV_FAULTY_CALL(FsCall::kLockForRun, LockForRun(fd, request));
}

int FaultyFileSystem::Duplicate(int fd) { QUIV_FAULTY_CALL(FsCall::kDuplicate, Duplicate(fd)); }

int FaultyFileSystem::StartWriteback(int fd) {
  QUIV_FAULTY_CALL(FsCall::kStartWriteback, StartWriteback(fd));
}

// A failed close still releases the descriptor, as close(2) does on Linux,
// so that a test's faults leak nothing.
int FaultyFileSystem::Close(int fd) {
  if (const Fault* fault = Enter(FsCall::kClose)) {
    // The real close comes before errno is set, since it may change errno itself; its own result
    // is dropped in favour of the fault's.
    ForwardingFileSystem::Close(fd);
    errno = fault->error;
    return -1;
  }
  return ForwardingFileSystem::Close(fd);
}

int FaultyFileSystem::Remove(const std::string& path) {
  QUIV_FAULTY_CALL(FsCall::kRemove, Remove(path));
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  QUIV_FAULTY_CALL(FsCall::kRename, Rename(from, to));
}

// A fault returns before either name changes, so a caller that falls back to a rename finds both
// files where they were.
int FaultyFileSystem::Exchange(const std::string& first, const std::string& second) {
  QUIV_FAULTY_CALL(FsCall::kExchange, Exchange(first, second));
}

int FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  QUIV_FAULTY_CALL(FsCall::kRenameNoReplace, RenameNoReplace(from, to));
}

int FaultyFileSystem::SetLease(int fd, Lease lease) {
  QUIV_FAULTY_CALL(FsCall::kSetLease, SetLease(fd, lease));
}

int FaultyFileSystem::GetLease(int fd, Lease* lease) {
  QUIV_FAULTY_CALL(FsCall::kGetLease, GetLease(fd, lease));
}

#undef QUIV_FAULTY_CALL

// Written out because the macro returns -1, while failure here is an empty optional with errno
// set, distinct from an empty list of names.
std::optional<std::vector<std::string>> FaultyFileSystem::ListDirectory(const std::string& path) {
  if (const Fault* fault = Enter(FsCall::kListDirectory)) {
    errno = fault->error;
    return std::nullopt;
  }
  return ForwardingFileSystem::ListDirectory(path);
}

std::optional<std::string> FaultyFileSystem::ReadLink(const std::string& path) {
  if (const Fault* fault = Enter(FsCall::kReadLink)) {
    errno = fault->error;
    return std::nullopt;
  }
  return ForwardingFileSystem::ReadLink(path);
}

}  // namespace quiv
