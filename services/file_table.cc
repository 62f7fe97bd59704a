#include "services/file_table.h"

#include "services/run_time_error.h"

namespace quiv {

// Placeholder bodies; the file table is being written.
struct FileTable::OpenFile {
  std::string host_path;
};
FileTable::FileTable(FileSystem& file_system) : file_system_(file_system) {}
FileTable::~FileTable() = default;
void FileTable::OpenRecordFile(int, const Text&, std::int32_t) { Fail("not yet built"); }
Text FileTable::ReadRecord(int, std::int32_t) { Fail("not yet built"); }
void FileTable::WriteRecord(int, std::int32_t, const Text&) { Fail("not yet built"); }
std::int32_t FileTable::FileLength(int) { Fail("not yet built"); }
bool FileTable::EndOfFile(int) { Fail("not yet built"); }
void FileTable::CloseFile(int) {}
void FileTable::CloseAll() {}
void FileTable::DeleteFile(const Text&) { Fail("not yet built"); }
void FileTable::OpenTextFile(int, const Text&) { Fail("not yet built"); }
void FileTable::WriteLine(int, const Text&) { Fail("not yet built"); }
void FileTable::Sync(int) { Fail("not yet built"); }
bool FileTable::IsOpen(int) const { return false; }
FileAccess FileTable::AccessOf(int) const { Fail("not yet built"); }
const std::string& FileTable::HostPathOf(int) const { Fail("not yet built"); }

}  // namespace quiv
