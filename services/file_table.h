// The open-file table: files addressed by file number 1-255, either record
// files (80-byte slots, a 16-bit little-endian length word then the record
// text; bytes past the end read as 00h) or text output files (lines ending in
// CR LF, at most 512 bytes pending). Names are code page 437 texts, resolved
// on the host as a DOS user expects (exact name, else the one name that
// matches ignoring the case of a-z). Each record read and each record write
// is one system call on the slot's bytes, with no cache. Every failure raises
// a RunTimeError at the point where it happens.
#ifndef QUIVSORT_SERVICES_FILE_TABLE_H_
#define QUIVSORT_SERVICES_FILE_TABLE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "services/file_system.h"
#include "services/text.h"

namespace quiv {

enum class FileAccess { kReadWrite, kWriteOnly, kReadOnly };

class FileTable {
 public:
  // `file_system` must outlive the table.
  explicit FileTable(FileSystem& file_system);
  // Closes every open file, ignoring failures.
  ~FileTable();

  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Opens (creating when missing) the named file as record file `number`
  // with slots of `record_length` bytes, read-write, else write-only, else
  // read-only. Raises for an empty name, a wildcard, a bad or busy number,
  // a record length below 1, or a file that cannot be opened or created.
  void OpenRecordFile(int number, const Text& name, std::int32_t record_length);

  // Record `record` (1 or more) of record file `number`: 0 to R - 2 bytes.
  // Sets the end-of-file indicator. Raises for a bad number or record, a
  // length word above R - 2, a write-only file or a failed read.
  Text ReadRecord(int number, std::int32_t record);

  // Writes the length word and the text of `record` (1 or more). Raises for
  // a text longer than R - 2 (before anything is written), a read-only file
  // or a failed write (the file is then closed).
  void WriteRecord(int number, std::int32_t record, const Text& text);

  // The file's size in bytes, after writing out pending text output.
  std::int32_t FileLength(int number);

  // The end-of-file indicator of record file `number`.
  bool EndOfFile(int number);

  // Writes out pending output and closes; nothing when `number` is free.
  void CloseFile(int number);
  void CloseAll();

  // Removes the named file. Raises when there is none or it cannot go.
  void DeleteFile(const Text& name);

  // Creates or empties the named file as text output file `number`. Raises
  // as OpenRecordFile does, and when the file (same device and inode) is
  // already open under any number, leaving it untouched.
  void OpenTextFile(int number, const Text& name);

  // Appends `text` and CR LF to text output file `number`.
  void WriteLine(int number, const Text& text);

  // Writes out pending output and flushes file `number` to disk.
  void Sync(int number);

  bool IsOpen(int number) const;
  // The access granted to open file `number`.
  FileAccess AccessOf(int number) const;
  // The host path under which open file `number` was opened.
  const std::string& HostPathOf(int number) const;

  FileSystem& file_system() { return file_system_; }

 private:
  struct OpenFile;
  OpenFile& Get(int number);
  const OpenFile& Get(int number) const;

  FileSystem& file_system_;
  std::array<std::unique_ptr<OpenFile>, 256> files_;
};

}  // namespace quiv

#endif  // QUIVSORT_SERVICES_FILE_TABLE_H_
