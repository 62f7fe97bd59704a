// Prints the records of a catalogue file, each after its record number, in
// lines of at most 80 columns (a longer record goes on in the next line): a
// quick look at what a sort run left behind. The file is read as
// a record file of the program's own, read-only; a slot that the end of the
// file cuts short shows the bytes the file holds of it.
//
//   show_catalogue PATH [FIRST [LAST]]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalog/run_files.h"
#include "services/code_page.h"
#include "services/file_system.h"
#include "services/file_table.h"
#include "services/record_slot.h"
#include "services/run_time_error.h"

namespace {

constexpr const char* kUsage =
    "usage: show_catalogue PATH [FIRST [LAST]]\n"
    "Prints the records FIRST (default 1) to LAST (default the last) of the\n"
    "catalogue file PATH, each after its record number, in lines of at most\n"
    "80 columns: a longer record goes on in the next line (trailing\n"
    "blanks left out).\n";

// The columns of a line: the record number and two blanks, then the text.
constexpr int kLineColumns = 80;
constexpr int kNumberColumns = 7;
constexpr std::size_t kTextColumns = kLineColumns - kNumberColumns;

// Whether an argument asks for the usage text.
bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  quiv::HostFileSystem file_system;
  quiv::FileTable files(file_system);
  const int fd = file_system.Open(argv[1], {});
  if (fd < 0) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const long first = argc > 2 ? std::atol(argv[2]) : 1;
  const long last = argc > 3 ? std::atol(argv[3]) : 1L << 30;
  constexpr int kFile = quiv::kCatalogueFile;
  try {
    files.AdoptRecordFile(kFile, fd, argv[1], quiv::kSlotLength, quiv::FileAccess::kReadOnly);
    const std::int64_t size = files.FileLength(kFile);
    quiv::Text text;
    for (long record = first; record >= 1 && record <= last; ++record) {
      const std::int64_t offset = static_cast<std::int64_t>(record - 1) * quiv::kSlotLength;
      const std::int64_t text_offset = offset + static_cast<std::int64_t>(quiv::kLengthWordSize);
      if (text_offset > size) break;
      files.ReadRecord(kFile, static_cast<std::int32_t>(record), text);
      if (files.EndOfFile(kFile)) text.resize(static_cast<std::size_t>(size - text_offset));
      // One glyph a byte: a line of kTextColumns bytes fills its columns.
      std::printf("%5ld  %s\n", record, quiv::GlyphsToUtf8(text.substr(0, kTextColumns)).c_str());
      // The rest goes on below, unless it is only blanks, which show nothing.
      const std::size_t shown_end = text.find_last_not_of(' ') + 1;
      for (std::size_t at = kTextColumns; at < shown_end; at += kTextColumns)
        std::printf("%*s%s\n", kNumberColumns, "",
                    quiv::GlyphsToUtf8(text.substr(at, kTextColumns)).c_str());
    }
  } catch (const quiv::RunTimeError& error) {
    std::fprintf(stderr, "show_catalogue: %s\n", error.what());
    return 1;
  }
  return 0;
}
