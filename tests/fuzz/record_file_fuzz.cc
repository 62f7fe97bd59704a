// Fuzz target: arbitrary bytes as a record file. Every record from 1 to past
// the end reads without a crash; the only failure is a RunTimeError (a
// length word above 78). A record read is at most 78 bytes, the end-of-file
// indicator goes true exactly when the slot reaches past the file's end, and
// each record read writes back to a second record file and reads back
// unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/file_system.h"
#include "services/file_table.h"
#include "services/run_time_error.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using quiv::fuzzing::Directory;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in_path = Directory() + "/in.dat";
  const std::string out_path = Directory() + "/out.dat";
  {
    std::ofstream out(in_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::filesystem::remove(out_path);

  quiv::HostFileSystem file_system;
  quiv::FileTable files(file_system);
  try {
    files.OpenRecordFile(1, in_path, 80);
    files.OpenRecordFile(2, out_path, 80);
    Check(files.FileLength(1) == static_cast<std::int32_t>(size));
    Check(!files.EndOfFile(1));
    const std::int32_t last = static_cast<std::int32_t>(size / 80) + 2;
    for (std::int32_t record = 1; record <= last; ++record) {
      const quiv::Text text = files.ReadRecord(1, record);
      Check(text.size() <= 78);
      const std::size_t slot_end = static_cast<std::size_t>(record - 1) * 80 + 2 + text.size();
      Check(files.EndOfFile(1) == (slot_end > size));
      files.WriteRecord(2, record, text);
      Check(!files.EndOfFile(2));
      Check(files.ReadRecord(2, record) == text);
    }
  } catch (const quiv::RunTimeError&) {
    // A length word above 78 is refused.
  }
  files.CloseAll();
  return 0;
}
