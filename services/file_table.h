// The open-file table: files addressed by file number 1-255, either record
// files (slots of R bytes, each a 16-bit little-endian length word then the
// record text; bytes past the end of the file read as 00h) or text output
// files (lines ending in CR LF, written out in blocks of kTextOutputBlock
// bytes). Names
// are code page 437 texts, resolved on the host by ResolveHostPath. Each
// record read is one read of the slot and each record write one write of the
// length word and text, with no cache. Every failure raises a RunTimeError
// at the point where it happens; bytes that reached a file stay in it.
//
// A file without any write permission bit is read-only for every user, root
// included, as a read-only file is on the catalogue program's home system:
// it opens for reading only and cannot be emptied as a text file.
#ifndef QUIVSORT_SERVICES_FILE_TABLE_H_
#define QUIVSORT_SERVICES_FILE_TABLE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "services/file_system.h"
#include "services/text.h"

namespace quiv {

enum class FileAccess { kReadWrite, kWriteOnly, kReadOnly };

class FileTable {
 public:
  // Text output gathers until this many bytes are pending, then goes out in
  // one write: a listing of a whole catalogue takes a few writes.
  static constexpr std::size_t kTextOutputBlock = std::size_t{1} << 16;
  // The file numbers that a file can be opened under.
  static constexpr int kFirstNumber = 1;
  static constexpr int kLastNumber = 255;

  // `file_system` must outlive the table.
  explicit FileTable(FileSystem& file_system);
  // Closes every open file, ignoring failures.
  ~FileTable();

  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Opens the named file, which must exist (nothing is ever created), as
  // record file `number` with slots of `record_length` bytes, read-write,
  // else write-only, else read-only, whichever is granted first; the
  // end-of-file indicator starts false. The same file may be open under
  // several numbers. Raises for an empty name, a wildcard, a bad or busy
  // number, a record length below 1, or a file that is missing or cannot be
  // opened. Causes about the file call it by `name` as given.
  void OpenRecordFile(int number, const Text& name, std::int32_t record_length);
  // The same, except that a name that names no file (it, a directory on
  // its path or the target of a link at it does not exist) opens nothing
  // and returns false; true when the file is open.
  bool OpenExistingRecordFile(int number, const Text& name, std::int32_t record_length);
  // The same for a name given as host bytes exactly as typed
  // (ResolveTypedPath): "*", "?" and bytes from 80h up are ordinary
  // characters of it, and causes call the file `typed`.
  bool OpenExistingTypedRecordFile(int number, const std::string& typed,
                                   std::int32_t record_length);

  // Adopts the open descriptor `fd` (owned by the table from now on, also
  // when this raises) as record file `number` with slots of `record_length`
  // bytes and access `access`, named `path` (in causes too): for files the
  // program creates itself and writes only through their first descriptor.
  // Raises for a bad or busy number or a record length below 1.
  void AdoptRecordFile(int number, int fd, const std::string& path, std::int32_t record_length,
                       FileAccess access);

  // Record `record` (1 or more) of record file `number`: 0 to R - 2 bytes,
  // those past the end of the file 00h. Sets the end-of-file indicator to
  // whether any byte of the length word or text lay past the end. Raises
  // for a bad number, a record below 1 or whose slot offset exceeds 32 bits
  // (unsigned), a length word above R - 2, a write-only file or a failed
  // read.
  Text ReadRecord(int number, std::int32_t record);
  // The same into `text`, whose storage is reused: a loop that reads record
  // after record allocates nothing. `text` is unchanged when this raises.
  void ReadRecord(int number, std::int32_t record, Text& text);

  // Writes the length word and the text of `record` (1 or more), nothing
  // else of the slot, and clears the end-of-file indicator. Raises, before
  // anything is written, for a bad number or record (as ReadRecord), a text
  // longer than R - 2 or a read-only file; raises for a failed or short
  // write too, after closing the file.
  void WriteRecord(int number, std::int32_t record, const Text& text);

  // The file's size in bytes, after writing out pending text output.
  // Raises for a file number not open or a size beyond 32 bits.
  std::int32_t FileLength(int number);

  // The end-of-file indicator of record file `number`; raises for a text
  // output file or a number not open.
  bool EndOfFile(int number);

  // Writes out pending output and closes; nothing when `number` is free.
  // The number is free afterwards even when this raises (a failed write or
  // close).
  void CloseFile(int number);
  // CloseFile for every open number; all are closed even when one fails,
  // and then the first failure is raised.
  void CloseAll();

  // Creates or empties the named file as text output file `number`. Raises
  // as OpenRecordFile does, for a read-only file or a directory, and when
  // the file (same device and inode, whatever the spelling) is already open
  // under any number; such a file is left untouched.
  void OpenTextFile(int number, const Text& name);

  // Appends `text` and CR LF to text output file `number`; each full block
  // of kTextOutputBlock bytes gathered is written out. Raises for a number not open as a
  // text output file, and for a failed write (the file is then closed).
  void WriteLine(int number, std::string_view text);

  // Writes out pending output and flushes file `number` to disk (fsync).
  void Sync(int number);

  bool IsOpen(int number) const;
  // The access granted to open file `number` (write-only for a text output
  // file); raises when it is not open.
  FileAccess AccessOf(int number) const;
  // The host path under which open file `number` was opened; raises when
  // it is not open.
  const std::string& HostPathOf(int number) const;
  // The descriptor of open file `number`, still the table's; raises when it
  // is not open.
  int DescriptorOf(int number) const;

  FileSystem& file_system() { return file_system_; }

 private:
  // OpenRecordFile of the file that causes call `given`, resolved already
  // to the host path `path`.
  void OpenRecordFileAt(int number, const std::string& given, const std::string& path,
                        std::int32_t record_length);
  struct OpenFile;
  // Open file `number`; raises when it is out of range or not open. Inline,
  // as every line of text output asks for its file.
  OpenFile& Get(int number) {
    if (number < kFirstNumber || number > kLastNumber || !Slot(number)) FailNotOpen(number);
    return *Slot(number);
  }
  const OpenFile& Get(int number) const {
    if (number < kFirstNumber || number > kLastNumber || !Slot(number)) FailNotOpen(number);
    return *Slot(number);
  }
  // Raises the error of Get for `number`.
  [[noreturn]] static void FailNotOpen(int number);
  // Writes the first `count` bytes of text output file `number`'s pending
  // output; on failure closes the file (keeping what reached it) and raises.
  void WriteOut(int number, std::size_t count);
  // Closes open file `number` without writing anything, ignoring failures.
  void Discard(int number);
  // The table's slot for file number `number`, which the caller has checked
  // lies in 1-255.
  std::unique_ptr<OpenFile>& Slot(int number) { return files_[static_cast<std::size_t>(number)]; }
  const std::unique_ptr<OpenFile>& Slot(int number) const {
    return files_[static_cast<std::size_t>(number)];
  }

  FileSystem& file_system_;
  std::array<std::unique_ptr<OpenFile>, kLastNumber + 1> files_;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_FILE_TABLE_H_
