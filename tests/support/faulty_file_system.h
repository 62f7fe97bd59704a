// A FileSystem for tests that passes every call on to another one, counts
// the calls of each kind, and makes chosen calls fail: the k-th call of a
// kind with a given errno, every call of a kind from the k-th on, a short
// write, or opens that a filter refuses. A failed call never reaches the
// wrapped file system.
#ifndef QUIVSORT_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_
#define QUIVSORT_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_

#include <array>
#include <functional>
#include <vector>

#include "tests/support/forwarding_file_system.h"

namespace quiv {

enum class FsCall {
  kOpen,
  kReadAt,
  kWriteAt,
  kRead,
  kWrite,
  kExamine,
  kExaminePath,
  kExamineEntry,
  kFlush,
  kSetPermissions,
  kClose,
  kRemove,
  kRename,
  kListDirectory,
  kReadLink,
  kSetOwner,
  kLockForRun,
  kDuplicate,
  kStartWriteback,
  kExchange,
  kRenameNoReplace,
  kSetLease,
  kGetLease,
};
inline constexpr int kFsCallKinds = static_cast<int>(FsCall::kGetLease) + 1;

// The name of each kind of call, in the order of FsCall.
// clang-format off
inline constexpr const char* kFsCallNames[kFsCallKinds] = {
    "Open",           "ReadAt",          "WriteAt",       "Read",
    "Write",          "Examine",         "ExaminePath",   "ExamineEntry",
    "Flush",          "SetPermissions",  "Close",         "Remove",
    "Rename",         "ListDirectory",   "ReadLink",      "SetOwner",
    "LockForRun",     "Duplicate",       "StartWriteback", "Exchange",
    "RenameNoReplace", "SetLease",       "GetLease"};
// clang-format on

class FaultyFileSystem : public ForwardingFileSystem {
 public:
  // `inner` must outlive this object.
  explicit FaultyFileSystem(FileSystem& inner);

  // The `nth` call of `call` from now on (1 = the next one) fails with
  // `error`. Faults add up: several may wait on one kind of call, and the
  // first one set wins where two hit the same call.
  void FailNth(FsCall call, int nth, int error);
  // The `nth` call of `call` from now on and every one after it fail.
  void FailFrom(FsCall call, int nth, int error);
  // The `nth` WriteAt or Write from now on transfers only the first `bytes`
  // bytes of its buffer (and returns that count).
  void ShortWriteNth(FsCall call, int nth, std::size_t bytes);
  // Every Open is first shown to `filter`; a non-zero result is the errno
  // with which the open fails. An empty function removes the filter.
  void SetOpenFilter(
      std::function<int(const std::string& path, const OpenOptions& options)> filter);
  // Just before the `nth` call of `call` from now on reaches the wrapped file
  // system (or fails), runs `action`: another party acting on the files at
  // exactly that step of a run.
  void BeforeNth(FsCall call, int nth, std::function<void()> action);
  // Removes every fault, action and the open filter; the counts stay.
  void ClearFaults();

  // The calls of `call` seen so far, failed ones included.
  int Count(FsCall call) const { return counts_[Index(call)]; }
  void ResetCounts() { counts_.fill(0); }
  // Every call seen, in its order: the steps of a run.
  const std::vector<FsCall>& Trail() const { return trail_; }

  int Open(const std::string& path, const OpenOptions& options) override;
  std::ptrdiff_t ReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) override;
  std::ptrdiff_t WriteAt(int fd, const void* buffer, std::size_t size, FileOffset offset) override;
  std::ptrdiff_t Read(int fd, void* buffer, std::size_t size) override;
  std::ptrdiff_t Write(int fd, const void* buffer, std::size_t size) override;
  int Examine(int fd, FileInfo* info) override;
  int ExaminePath(const std::string& path, FileInfo* info) override;
  int ExamineEntry(const std::string& path, FileInfo* info) override;
  int Flush(int fd) override;
  int SetPermissions(int fd, Permissions permissions) override;
  int SetOwner(int fd, std::optional<UserId> owner, std::optional<GroupId> group) override;
  int LockForRun(int fd, RunLockRequest request) override;
  int Duplicate(int fd) override;
  int StartWriteback(int fd) override;
  int Close(int fd) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& first, const std::string& second) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override;
  std::optional<std::string> ReadLink(const std::string& path) override;
  int SetLease(int fd, Lease lease) override;
  int GetLease(int fd, Lease* lease) override;

 private:
  struct Fault {
    long long at = 0;       // the call number (1-based) that fails; 0 = none
    bool onward = false;    // every call from `at` on fails
    int error = 0;          // 0 = a short write instead of a failure
    std::size_t bytes = 0;  // a short write's length
  };
  static int Index(FsCall call) { return static_cast<int>(call); }
  // Counts a call of `call`; returns the fault that hits it, if any.
  const Fault* Enter(FsCall call);

  std::array<int, kFsCallKinds> counts_{};
  std::vector<FsCall> trail_;
  std::array<long long, kFsCallKinds> totals_{};  // never reset: faults count on these
  std::array<std::vector<Fault>, kFsCallKinds> faults_{};
  struct Action {
    long long at = 0;
    std::function<void()> action;
  };
  std::array<std::vector<Action>, kFsCallKinds> actions_{};
  std::function<int(const std::string&, const OpenOptions&)> open_filter_;
};

}  // namespace quiv

#endif  // QUIVSORT_TESTS_SUPPORT_FAULTY_FILE_SYSTEM_H_
