/*
 * Carries out a file copy given as a command text or as two names. RunCommand splits the text and
 * passes the names to RunCopyCommand, which reads the whole source into memory, has CopyToNewFile
 * write it to a new file, and then flushes and commits that file over the target. Errors leave by
 * exception at the step that fails, and the objects holding the descriptor and the new file clean
 * up on the way out.
 */
#include "services/command_interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "services/host_path.h"
#include "services/owned_descriptor.h"
#include "services/whole_file.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

// Call this straight after the failing call, before anything else can change errno.
[[noreturn]] void FailWithErrno(const std::string& what, const std::string& path) {
  Fail(what + " " + path + ": " + std::strerror(errno));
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
    // Trailing blanks leave end equal to i, and this test keeps them from adding an empty word.
    if (end > i) words.push_back(command.substr(i, end - i));
    i = end;
  }
  return words;
}

bool IsCopyWord(const Text& word) { return AsciiLower(word) == "copy"; }

}  // namespace

void CheckCommandLength(const Text& command) {
  if (command.size() > kMaxCommandLength) {
    Fail("command longer than " + std::to_string(kMaxCommandLength) + " characters");
  }
}

std::unique_ptr<ReplacementFile> CopyToNewFile(FileSystem& file_system, const Text& source,
                                               std::string_view source_bytes, mode_t mode,
                                               const Text& target) {
  CheckCommandLength("copy " + source + " " + target);
  const std::string target_path = ResolveHostPath(file_system, target);
  ReplacementOptions options;
  options.follow_links = false;  // a link at the target is replaced, never written through
  // A st_mode also holds the file type and the set-ID bits; 0100640 becomes 0640 and 04755 becomes
  // 0755.
  options.mode = mode & 0777;
  options.slot = RemovalSlot::kBackup;
  auto copy = std::make_unique<ReplacementFile>(file_system, target_path, options);
  WriteWholeAt(file_system, copy->fd(), source_bytes, 0, copy->path());
  copy->StartWriteback();
  return copy;
}

void RunCopyCommand(Console& console, FileSystem& file_system, const Text& source,
                    const Text& target) {
  CheckCommandLength("copy " + source + " " + target);
  console.Flush();  // what led up to the copy shows while it runs
  const std::string source_path = ResolveHostPath(file_system, source);
  const std::string target_path = ResolveHostPath(file_system, target);

  // Not held up by a FIFO at the name: a copy reads files.
  OwnedDescriptor in(file_system, file_system.Open(source_path, O_RDONLY | O_NONBLOCK, 0));
  if (in.fd() < 0) FailWithErrno("cannot open", source_path);
  struct stat source_info, target_info;
  if (file_system.Fstat(in.fd(), &source_info) != 0) FailWithErrno("cannot examine", source_path);
  // A Stat that fails is taken as no file to collide with, as on a first copy. The source side
  // comes from the open descriptor, so the file compared is the one that will be read.
  if (file_system.Stat(target_path, &target_info) == 0 &&
      SameFile(source_info, target_info)) {
    Fail("cannot copy " + source_path + " onto itself");
  }
  // The source is read and closed before the new file is made, so a read error leaves nothing to
  // remove.
  const std::string bytes = ReadWholeFile(file_system, in.fd(), source_path);
  if (!in.Close()) FailWithErrno("cannot close", source_path);
  std::unique_ptr<ReplacementFile> copy =
      CopyToNewFile(file_system, source, bytes, source_info.st_mode, target);
  // The order matters: the bytes must be on disk before the new file takes the target's name, and
  // the line is printed only once both steps have succeeded.
  copy->Sync();
  copy->Commit(true);
  console.PrintLine(kCopiedLine);
}

void RunCommand(Console& console, FileSystem& file_system, const Text& command) {
  CheckCommandLength(command);
  const std::vector<Text> words = Words(command);
  // Names holding blanks split into more than three words and are refused here; such names have to
  // go to RunCopyCommand directly.
  if (words.size() != 3 || !IsCopyWord(words[0])) {
    Fail("no command interpreter to run: " + command);
  }
  RunCopyCommand(console, file_system, words[1], words[2]);
}

}  // namespace quiv
