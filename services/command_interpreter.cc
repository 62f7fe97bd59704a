#include "services/command_interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "services/host_path.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

constexpr std::size_t kCopyBlock = 1 << 16;

[[noreturn]] void FailWithErrno(const std::string& what, const std::string& path) {
  Fail(what + " " + path + ": " + std::strerror(errno));
}

// An open descriptor that is closed, quietly, if the copy is abandoned.
class OpenDescriptor {
 public:
  OpenDescriptor(FileSystem& file_system, int fd) : file_system_(file_system), fd_(fd) {}
  ~OpenDescriptor() {
    if (fd_ >= 0) file_system_.Close(fd_);
  }
  OpenDescriptor(const OpenDescriptor&) = delete;
  OpenDescriptor& operator=(const OpenDescriptor&) = delete;

  int fd() const { return fd_; }

  // Closes now; false (with errno set) when the close fails.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return file_system_.Close(fd) == 0;
  }

 private:
  FileSystem& file_system_;
  int fd_;
};

void WriteAll(FileSystem& file_system, int fd, const char* data, std::size_t size,
              const std::string& path) {
  while (size > 0) {
    const ssize_t written = file_system.Write(fd, data, size);
    if (written < 0) FailWithErrno("cannot write", path);
    if (written == 0) Fail("cannot write " + path + ": nothing written");
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

bool IsBlank(char c) { return c == kBlank; }

// The words of `command`, split at runs of blanks.
std::vector<Text> Words(const Text& command) {
  std::vector<Text> words;
  std::size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && IsBlank(command[i])) ++i;
    std::size_t end = i;
    while (end < command.size() && !IsBlank(command[end])) ++end;
    if (end > i) words.push_back(command.substr(i, end - i));
    i = end;
  }
  return words;
}

bool IsCopyWord(const Text& word) {
  if (word.size() != 4) return false;
  static constexpr char kCopy[] = "copy";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kCopy[i]) return false;
  }
  return true;
}

}  // namespace

void CheckCommandLength(const Text& command) {
  if (command.size() > kMaxCommandLength) {
    Fail("command longer than " + std::to_string(kMaxCommandLength) + " characters");
  }
}

void RunCopyCommand(Console& console, FileSystem& file_system, const Text& source,
                    const Text& target) {
  CheckCommandLength("copy " + source + " " + target);
  console.Flush();  // what led up to the copy shows while it runs
  const std::string source_path = ResolveHostPath(file_system, source);
  const std::string target_path = ResolveHostPath(file_system, target);

  OpenDescriptor in(file_system, file_system.Open(source_path, O_RDONLY, 0));
  if (in.fd() < 0) FailWithErrno("cannot open", source_path);
  struct stat source_info;
  if (file_system.Fstat(in.fd(), &source_info) != 0) FailWithErrno("cannot examine", source_path);

  // Opened without truncating, so that a target that is the source itself
  // is recognised before a byte of it is lost.
  OpenDescriptor out(file_system, file_system.Open(target_path, O_WRONLY | O_CREAT, 0666));
  if (out.fd() < 0) FailWithErrno("cannot create", target_path);
  struct stat target_info;
  if (file_system.Fstat(out.fd(), &target_info) != 0) FailWithErrno("cannot examine", target_path);
  if (source_info.st_dev == target_info.st_dev && source_info.st_ino == target_info.st_ino) {
    Fail("cannot copy " + source_path + " onto itself");
  }
  if (file_system.Ftruncate(out.fd(), 0) != 0) FailWithErrno("cannot empty", target_path);

  std::vector<char> block(kCopyBlock);
  for (;;) {
    const ssize_t got = file_system.Read(in.fd(), block.data(), block.size());
    if (got < 0) FailWithErrno("cannot read", source_path);
    if (got == 0) break;
    WriteAll(file_system, out.fd(), block.data(), static_cast<std::size_t>(got), target_path);
  }
  if (file_system.Fsync(out.fd()) != 0) FailWithErrno("cannot flush", target_path);
  if (!out.Close()) FailWithErrno("cannot close", target_path);
  if (!in.Close()) FailWithErrno("cannot close", source_path);

  console.Print(kCopiedLine, true);
}

void RunCommand(Console& console, FileSystem& file_system, const Text& command) {
  CheckCommandLength(command);
  const std::vector<Text> words = Words(command);
  if (words.size() != 3 || !IsCopyWord(words[0])) {
    Fail("no command interpreter to run: " + command);
  }
  RunCopyCommand(console, file_system, words[1], words[2]);
}

}  // namespace quiv
