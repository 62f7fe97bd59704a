#include "services/file_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "services/code_page.h"
#include "services/host_path.h"
#include "services/owned_descriptor.h"
#include "services/record_slot.h"
#include "services/run_time_error.h"

namespace quiv {

namespace {

constexpr std::int64_t kLargestOffset = 0xFFFFFFFFLL;  // offsets are 32-bit

// A file with no write permission for anyone is read-only, for every user;
// this is the host's form of the read-only attribute.
bool IsReadOnlyFile(const FileInfo& info) {
  return info.kind == FileKind::kRegular && (info.permissions & kAnyoneWrites) == 0;
}

// An open refused for its access mode, as opposed to a missing directory,
// a directory, a full disk and the like.
bool IsAccessRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opens `path` (the file `name`) for `access`. Returns the descriptor, or
// -1 with errno set when the open is refused; a read-only file asked for
// with write access counts as refused (EACCES) even for a user whom the
// host would let write it. Raises when the opened file cannot be examined.
int OpenGranted(FileSystem& file_system, const std::string& path, const std::string& name,
                Access access) {
  const int fd = file_system.Open(path, {.access = access});
  if (fd < 0 || access == Access::kRead) return fd;
  FileInfo info;
  if (file_system.Examine(fd, &info) != 0) {
    const std::string cause = SystemCause("cannot examine it");
    file_system.Close(fd);
    Fail(name, cause);
  }
  if (IsReadOnlyFile(info)) {
    file_system.Close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

void CheckFreeNumber(int number, bool in_use) {
  if (number < FileTable::kFirstNumber || number > FileTable::kLastNumber) {
    Fail("bad file number " + std::to_string(number));
  }
  if (in_use) Fail("file number " + std::to_string(number) + " is already in use");
}

// The byte offset of slot `record` of the file `name`; raises when it is
// below 1 or the offset does not fit in 32 bits.
std::int64_t SlotOffset(const std::string& name, std::int32_t record, std::int32_t record_length) {
  if (record < 1) Fail(name, "there is no record " + std::to_string(record));
  const std::int64_t offset = (static_cast<std::int64_t>(record) - 1) * record_length;
  if (offset > kLargestOffset) {
    Fail(name,
         "record " + std::to_string(record) + " would lie beyond 4 GB, past what a file holds");
  }
  return offset;
}

// What ends every line of text output.
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

struct FileTable::OpenFile {
  enum class Kind { kRecord, kText };
  Kind kind;
  int fd;
  FileAccess access;
  std::string host_path;
  // The name the file was opened under, as given (UTF-8): what causes call
  // it.
  std::string name;
  std::int32_t record_length = 0;
  bool end_of_file = false;
  // A text file's output not yet written: its first pending_size bytes of
  // room for pending_room. The room is left unfilled until lines are put
  // in it, so that a short listing touches only the pages it writes.
  std::unique_ptr<char[]> pending;
  std::size_t pending_size = 0;
  std::size_t pending_room = 0;
  // A record file's slot, reused by every read and write of a record so
  // that they allocate nothing after the first.
  std::string slot;
};

FileTable::FileTable(FileSystem& file_system) : file_system_(file_system) {}

FileTable::~FileTable() {
  for (int number = kFirstNumber; number <= kLastNumber; ++number) {
    if (!Slot(number)) continue;
    try {
      CloseFile(number);
    } catch (const RunTimeError&) {
      // Nobody is left to report to; the number is free either way.
    }
  }
}

void FileTable::FailNotOpen(int number) {
  if (number < kFirstNumber || number > kLastNumber) {
    Fail("bad file number " + std::to_string(number));
  }
  Fail("file number " + std::to_string(number) + " is not open");
}

void FileTable::OpenRecordFile(int number, const Text& name, std::int32_t record_length) {
  CheckFreeNumber(number, IsOpen(number));
  if (record_length < 1) Fail("bad record length " + std::to_string(record_length));
  OpenRecordFileAt(number, NameToUtf8(name), ResolveHostPath(file_system_, name), record_length);
}

bool FileTable::OpenExistingRecordFile(int number, const Text& name, std::int32_t record_length) {
  CheckFreeNumber(number, IsOpen(number));
  if (record_length < 1) Fail("bad record length " + std::to_string(record_length));
  const std::string path = ResolveHostPath(file_system_, name);
  const std::string given = NameToUtf8(name);
  if (!HostFileExists(file_system_, path, given)) return false;
  OpenRecordFileAt(number, given, path, record_length);
  return true;
}

bool FileTable::OpenExistingTypedRecordFile(int number, const std::string& typed,
                                            std::int32_t record_length) {
  CheckFreeNumber(number, IsOpen(number));
  if (record_length < 1) Fail("bad record length " + std::to_string(record_length));
  const std::string path = ResolveTypedPath(file_system_, typed);
  if (!HostFileExists(file_system_, path, typed)) return false;
  OpenRecordFileAt(number, typed, path, record_length);
  return true;
}

void FileTable::OpenRecordFileAt(int number, const std::string& given, const std::string& path,
                                 std::int32_t record_length) {
  // Read-write, else write-only, else read-only: the first access granted.
  FileAccess access = FileAccess::kReadWrite;
  int fd = OpenGranted(file_system_, path, given, Access::kReadWrite);
  if (fd < 0 && IsAccessRefused(errno)) {
    access = FileAccess::kWriteOnly;
    fd = OpenGranted(file_system_, path, given, Access::kWrite);
  }
  if (fd < 0 && IsAccessRefused(errno)) {
    access = FileAccess::kReadOnly;
    fd = OpenGranted(file_system_, path, given, Access::kRead);
  }
  if (fd < 0) FailWithErrno(given, "cannot open it");
  AdoptRecordFile(number, fd, path, record_length, access);
  Slot(number)->name = given;
}

void FileTable::AdoptRecordFile(int number, int fd, const std::string& path,
                                std::int32_t record_length, FileAccess access) {
  OwnedDescriptor owned(file_system_, fd);  // closed unless the table takes it
  CheckFreeNumber(number, IsOpen(number));
  if (record_length < 1) Fail("bad record length " + std::to_string(record_length));
  auto file = std::make_unique<OpenFile>();
  file->kind = OpenFile::Kind::kRecord;
  file->access = access;
  file->host_path = path;
  file->name = path;
  file->record_length = record_length;
  file->fd = owned.Release();
  Slot(number) = std::move(file);
}

Text FileTable::ReadRecord(int number, std::int32_t record) {
  Text text;
  ReadRecord(number, record, text);
  return text;
}

void FileTable::ReadRecord(int number, std::int32_t record, Text& text) {
  OpenFile& file = Get(number);
  if (file.kind != OpenFile::Kind::kRecord) Fail(file.name, "is not open as a record file");
  const std::int64_t offset = SlotOffset(file.name, record, file.record_length);
  if (file.access == FileAccess::kWriteOnly) {
    Fail(file.name, "cannot read record " + std::to_string(record) + ": it may only be written");
  }

  // The whole slot in one read; what the file lacks reads as 00h.
  const std::int64_t room = file.record_length;
  const std::size_t size = static_cast<std::size_t>(std::clamp<std::int64_t>(
      room, kLengthWordSize, kLengthWordSize + std::numeric_limits<std::uint16_t>::max()));
  if (file.slot.size() < size) file.slot.resize(size);
  char* slot = file.slot.data();
  const std::ptrdiff_t got =
      file_system_.ReadAt(file.fd, slot, size, static_cast<FileOffset>(offset));
  if (got < 0) FailWithErrno(file.name, "cannot read record " + std::to_string(record));
  const std::string_view held(slot, static_cast<std::size_t>(got));

  const std::int64_t length = RecordSlotLength(held);
  const std::int64_t most = room - static_cast<std::int64_t>(kLengthWordSize);
  if (length > most) {
    const std::string held_at_most = std::to_string(length) + ", where a record holds at most " +
                                     std::to_string(most) + " bytes";
    if (record == 1)
      Fail(file.name,
           "its first record cannot be read as a record: its length word is " + held_at_most);
    Fail(file.name, "record " + std::to_string(record) + "'s length word is " + held_at_most);
  }
  CheckTextLength(static_cast<std::size_t>(length));
  file.end_of_file = ReadRecordSlot(held, size, text).past_end;
}

void FileTable::WriteRecord(int number, std::int32_t record, const Text& text) {
  OpenFile& file = Get(number);
  if (file.kind != OpenFile::Kind::kRecord) Fail(file.name, "is not open as a record file");
  const std::int64_t offset = SlotOffset(file.name, record, file.record_length);
  const std::string record_label = "record " + std::to_string(record);
  if (static_cast<std::int64_t>(text.size()) >
      static_cast<std::int64_t>(file.record_length) - static_cast<std::int64_t>(kLengthWordSize)) {
    Fail(file.name, "cannot write " + record_label + ": its text of " +
                        std::to_string(text.size()) + " bytes does not fit a slot of " +
                        std::to_string(file.record_length));
  }
  if (text.size() > std::numeric_limits<std::uint16_t>::max()) {
    Fail(file.name, "cannot write " + record_label + ": its text is too long for a length word");
  }
  if (file.access == FileAccess::kReadOnly) {
    Fail(file.name, "cannot write " + record_label + ": it may only be read");
  }

  // The length word and the text in one write.
  if (file.slot.size() < kLengthWordSize + text.size()) {
    file.slot.resize(kLengthWordSize + text.size());
  }
  char* bytes = file.slot.data();
  const std::size_t total = EncodeRecordSlot(text, bytes);
  const std::ptrdiff_t put =
      file_system_.WriteAt(file.fd, bytes, total, static_cast<FileOffset>(offset));
  if (put != static_cast<std::ptrdiff_t>(total)) {
    const std::string name = file.name;
    const std::string cause = put < 0 ? SystemCause("cannot write " + record_label)
                                      : "cannot write " + record_label + ": only " +
                                            std::to_string(put) + " of its " +
                                            std::to_string(total) + " bytes were written";
    Discard(number);
    Fail(name, cause);
  }
  file.end_of_file = false;
}

std::int32_t FileTable::FileLength(int number) {
  OpenFile& file = Get(number);
  if (file.kind == OpenFile::Kind::kText) WriteOut(number, file.pending_size);
  FileInfo info;
  if (file_system_.Examine(file.fd, &info) != 0) {
    FailWithErrno(file.name, "cannot learn its length");
  }
  if (info.size > std::numeric_limits<std::int32_t>::max()) {
    Fail(file.name, "its length of " + std::to_string(info.size) +
                        " bytes is beyond the 2 GB a catalogue may have");
  }
  return static_cast<std::int32_t>(info.size);
}

bool FileTable::EndOfFile(int number) {
  const OpenFile& file = Get(number);
  if (file.kind != OpenFile::Kind::kRecord) Fail(file.name, "is not open as a record file");
  return file.end_of_file;
}

void FileTable::CloseFile(int number) {
  if (!IsOpen(number)) return;
  OpenFile& file = *Slot(number);
  if (file.kind == OpenFile::Kind::kText) WriteOut(number, file.pending_size);
  const int fd = file.fd;
  // Moved, not copied: nothing may fail between here and the release of
  // the number, not even for lack of memory.
  const std::string name = std::move(file.name);
  Slot(number).reset();
  // The descriptor is released even when close reports a failure.
  if (file_system_.Close(fd) != 0) FailWithErrno(name, "cannot close it");
}

void FileTable::CloseAll() {
  // Every file is closed even when one fails; the first failure is raised.
  std::string first_failure;
  for (int number = kFirstNumber; number <= kLastNumber; ++number) {
    try {
      CloseFile(number);
    } catch (const RunTimeError& error) {
      if (first_failure.empty()) first_failure = error.what();
    }
  }
  if (!first_failure.empty()) Fail(first_failure);
}

void FileTable::OpenTextFile(int number, const Text& name) {
  CheckFreeNumber(number, IsOpen(number));
  const std::string path = ResolveHostPath(file_system_, name);
  const std::string given = NameToUtf8(name);

  // Decided before the open, which empties the file.
  FileInfo target;
  if (file_system_.ExaminePath(path, &target) == 0) {
    for (int other = kFirstNumber; other <= kLastNumber; ++other) {
      if (!Slot(other)) continue;
      FileInfo open_info;
      if (file_system_.Examine(Slot(other)->fd, &open_info) != 0) {
        FailWithErrno(Slot(other)->name, "cannot examine it");
      }
      if (SameFile(open_info, target)) {
        Fail(given,
             "will not write to it: it is " + Slot(other)->name + ", which this run has open");
      }
    }
    if (target.kind == FileKind::kDirectory) Fail(given, "cannot write to it: it is a directory");
    if (IsReadOnlyFile(target)) Fail(given, "cannot write to it: it is read-only");
  } else if (errno != ENOENT) {
    FailWithErrno(given, "cannot open it for writing");
  }

  const int fd =
      file_system_.Open(path, {.access = Access::kWrite, .creation = Creation::kEmptied});
  if (fd < 0) FailWithErrno(given, "cannot open it for writing");

  auto file = std::make_unique<OpenFile>();
  file->kind = OpenFile::Kind::kText;
  file->fd = fd;
  file->access = FileAccess::kWriteOnly;
  file->host_path = path;
  file->name = given;
  Slot(number) = std::move(file);
}

void FileTable::WriteLine(int number, std::string_view text) {
  OpenFile& file = Get(number);
  if (file.kind != OpenFile::Kind::kText) Fail(file.name, "is not open as a text file");
  const std::size_t line = text.size() + kLineEnd.size();
  if (file.pending_room - file.pending_size < line) {
    // Room for a block and a line, which holds every record's line without
    // the pending text ever moving; a longer line gets room of its own.
    const std::size_t room = std::max(2 * kTextOutputBlock, file.pending_size + line);
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    if (file.pending_size != 0) std::memcpy(larger.get(), file.pending.get(), file.pending_size);
    file.pending = std::move(larger);
    file.pending_room = room;
  }
  char* end = file.pending.get() + file.pending_size;
  if (!text.empty()) std::memcpy(end, text.data(), text.size());
  std::memcpy(end + text.size(), kLineEnd.data(), kLineEnd.size());
  file.pending_size += line;
  while (file.pending_size >= kTextOutputBlock) WriteOut(number, kTextOutputBlock);
}

void FileTable::Sync(int number) {
  OpenFile& file = Get(number);
  if (file.kind == OpenFile::Kind::kText) WriteOut(number, file.pending_size);
  if (file_system_.Flush(file.fd) != 0) {
    FailWithErrno(file.name, "cannot flush it to disk");
  }
}

bool FileTable::IsOpen(int number) const {
  return number >= kFirstNumber && number <= kLastNumber && Slot(number) != nullptr;
}

FileAccess FileTable::AccessOf(int number) const { return Get(number).access; }

const std::string& FileTable::HostPathOf(int number) const { return Get(number).host_path; }

int FileTable::DescriptorOf(int number) const { return Get(number).fd; }

void FileTable::WriteOut(int number, std::size_t count) {
  OpenFile& file = *Slot(number);
  std::size_t done = 0;
  while (done < count) {
    const std::ptrdiff_t put = file_system_.Write(file.fd, file.pending.get() + done, count - done);
    if (put <= 0) {
      const std::string name = file.name;
      const std::string cause =
          put < 0 ? SystemCause("cannot write to it") : "cannot write to it: nothing was written";
      Discard(number);
      Fail(name, cause);
    }
    done += static_cast<std::size_t>(put);
  }
  file.pending_size -= count;
  if (file.pending_size != 0) {
    std::memmove(file.pending.get(), file.pending.get() + count, file.pending_size);
  }
}

void FileTable::Discard(int number) {
  const int fd = Slot(number)->fd;
  Slot(number).reset();
  file_system_.Close(fd);
}

}  // namespace quiv
