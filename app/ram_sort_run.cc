#include "app/ram_sort_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "catalog/control_header.h"
#include "catalog/marks.h"
#include "console/host_session.h"
#include "console/progress_meter.h"
#include "index/index_table.h"
#include "index/loader.h"
#include "index/partition_sort.h"
#include "services/command_interpreter.h"
#include "services/conversions.h"
#include "services/host_path.h"
#include "services/number_text.h"
#include "services/numeric_value.h"
#include "services/replacement_file.h"
#include "services/run_time_error.h"
#include "services/text.h"

namespace quiv {

namespace {

const Text kBackupName = "volmark.bak";

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsBackupName(const Text& name) {
  const std::size_t slash = name.find_last_of('/');
  Text last = slash == Text::npos ? name : name.substr(slash + 1);
  for (char& c : last) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return last == kBackupName;
}

// Refuses a catalogue that is itself the backup, under its own name or
// another one: the copy would overwrite it with itself and the rewrite would
// then lose the only copy.
void RefuseBackupAsCatalogue(FileSystem& file_system, const Text& file_name,
                             const std::string& catalogue_path) {
  if (IsBackupName(file_name)) Fail("the catalogue file is the backup file volmark.bak");
  const std::string backup_path = ResolveHostPath(file_system, kBackupName);
  struct stat catalogue, backup;
  if (file_system.Stat(catalogue_path, &catalogue) != 0) {
    Fail("cannot examine " + catalogue_path + ": " + std::strerror(errno));
  }
  if (file_system.Stat(backup_path, &backup) == 0 && SameFile(catalogue, backup)) {
    Fail("the catalogue file is the backup file volmark.bak under another name");
  }
}

// Raises unless the files at `a` and `b` hold exactly the same bytes.
void CheckSameBytes(FileSystem& file_system, const std::string& a, const std::string& b) {
  const int fd_a = file_system.Open(a, O_RDONLY, 0);
  if (fd_a < 0) Fail("cannot open " + a + ": " + std::strerror(errno));
  const int fd_b = file_system.Open(b, O_RDONLY, 0);
  if (fd_b < 0) {
    const int saved = errno;
    file_system.Close(fd_a);
    Fail("cannot open " + b + ": " + std::strerror(saved));
  }
  std::vector<char> buffer_a(1 << 16), buffer_b(1 << 16);
  bool same = true;
  std::string failure;
  for (off_t offset = 0; same;) {
    const ssize_t got_a = file_system.Pread(fd_a, buffer_a.data(), buffer_a.size(), offset);
    const ssize_t got_b = file_system.Pread(fd_b, buffer_b.data(), buffer_b.size(), offset);
    if (got_a < 0 || got_b < 0) {
      failure = std::strerror(errno);
      break;
    }
    if (got_a != got_b || std::memcmp(buffer_a.data(), buffer_b.data(), got_a) != 0) same = false;
    if (got_a == 0) break;
    offset += got_a;
  }
  file_system.Close(fd_a);
  file_system.Close(fd_b);
  if (!failure.empty()) Fail("cannot compare the backup with the catalogue: " + failure);
  if (!same) Fail("volmark.bak does not hold the catalogue file's bytes");
}

// The new catalogue beside the old one, named for removal by a signal that
// ends the program for as long as it exists: creating it and naming it, and
// removing it and forgetting it, each happen with the ending signals held.
class GuardedReplacement {
 public:
  GuardedReplacement(FileSystem& file_system, const std::string& target) {
    EndingSignalsHeld held;
    replacement_.emplace(file_system, target);
    if (!SetFileToRemoveOnSignal(RemovalSlot::kCatalogue, replacement_->path().c_str())) {
      replacement_.reset();
      Fail("path of the new file too long: " + target);
    }
  }
  ~GuardedReplacement() {
    EndingSignalsHeld held;
    replacement_.reset();
    ClearFileToRemoveOnSignal(RemovalSlot::kCatalogue);
  }
  GuardedReplacement(const GuardedReplacement&) = delete;
  GuardedReplacement& operator=(const GuardedReplacement&) = delete;

  ReplacementFile& file() { return *replacement_; }

 private:
  std::optional<ReplacementFile> replacement_;
};

void ReportDeleted(Console& console, const Text& record_text, float deleted) {
  console.MoveCursor(15, 1);
  console.Print("Record flagged/deleted from Library:", true);
  console.Print(record_text, true);
  console.MoveCursor(18, 1);
  console.Print("Total records deleted: ", false);
  console.Print(PrintedNumber(deleted), true);
}

}  // namespace

Ending RamSortRun(Program& program) {
  Console& console = program.console;
  FileTable& files = program.files;
  FileSystem& file_system = files.file_system();

  IndexTable table;
  const LoadResult loaded = LoadIndexTable(console, files, table, IndexKey::kName,
                                           program.record_estimate, program.step, 5);
  const int count = loaded.count;
  if (count >= 1) {
    console.Print("   Sorting in RAM...", true);
    // The bound stack has room for every level the sort can reach.
    std::vector<std::uint16_t> bound_stack(BoundStackWords(static_cast<std::uint16_t>(count)) + 1);
    PartitionSort(14, 3, 12, bound_stack, table.Block(), 14, static_cast<std::uint16_t>(count));
  }

  console.Print("", true);
  console.Print("Copying ", false);
  console.Print(program.file_name, false);
  console.Print(" to VOLMARK.BAK (for restoration if needed...)", true);

  // Nothing is changed unless the catalogue can be rewritten safely.
  const std::string catalogue_path = files.HostPathOf(1);
  if (files.AccessOf(1) == FileAccess::kReadOnly) Fail("the catalogue file may not be written");
  RefuseBackupAsCatalogue(file_system, program.file_name, catalogue_path);
  files.CloseFile(1);

  console.Flush();
  RunCopyCommand(console, file_system, program.file_name, kBackupName);
  CheckSameBytes(file_system, catalogue_path, ResolveHostPath(file_system, kBackupName));

  files.OpenRecordFile(2, kBackupName, 80);
  GuardedReplacement replacement(file_system, catalogue_path);
  files.OpenRecordFileAtHostPath(1, replacement.file().path(), 80);
  files.WriteRecord(1, 1, PlaceholderHeader());

  console.SetColour(15);
  console.MoveCursor(9, 1);
  console.Print("Now re-writing sorted file...", true);
  float written = 1;
  float position = 1;
  float deleted = 0;
  std::int32_t amount_sum = 0;
  const std::int32_t step = IntegerQuotient(ToInt32(static_cast<float>(count)), 10);
  DrawEmptyMeter(console, 9, kMeterColumn);

  Text record_text;
  std::int32_t in_block = 0;
  for (int entry = 1; entry <= count; ++entry) {
    const std::int16_t record = table.RecordNumber(static_cast<std::size_t>(entry));
    if (record != 0) record_text = files.ReadRecord(2, record);
    if (HasDeleteMark(record_text)) {
      deleted += 1;
      ReportDeleted(console, record_text, deleted);
    } else {
      written += 1;
      files.WriteRecord(1, ToInt32(written), record_text);
      amount_sum = AddToAmountSum(amount_sum, NumericValue(MiddlePart(record_text, 15, 9)));
    }
    position += 1;
    if (step > 0 && ++in_block == step) {
      in_block = 0;
      UpdateMeter(console, 9, kMeterColumn, position, static_cast<float>(count));
    }
  }
  // With nothing loaded there is no share of work to show.
  if (count >= 1) UpdateMeter(console, 9, kMeterColumn, static_cast<float>(count), static_cast<float>(count));

  const float carried_value = ToSingle(ReadCarriedValue(program.header_text));
  files.WriteRecord(1, 1, BuildControlHeader(written, 0, amount_sum, carried_value, " "));
  files.Sync(1);
  files.CloseAll();
  replacement.file().Commit();
  return Ending::kFinished;
}

}  // namespace quiv
