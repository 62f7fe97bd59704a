#include "app/ram_sort_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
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
#include "services/run_lock.h"
#include "services/whole_file.h"
#include "services/run_time_error.h"
#include "services/text.h"

namespace quiv {

namespace {

const Text kBackupName = "volmark.bak";
constexpr std::int32_t kSlotLength = 80;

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

// A second descriptor of `fd`, which the file table then owns; raises when
// none can be had.
int DuplicateOrFail(FileSystem& file_system, int fd, const std::string& path) {
  const int copy = file_system.Dup(fd);
  if (copy < 0) Fail("cannot keep " + path + " open: " + std::strerror(errno));
  return copy;
}

// Whether `record_text` is what slot `record` of a record file holding
// `file_bytes` reads as: its length word's count of bytes, 00h past the end
// of the file.
bool IsRecordIn(const std::string& file_bytes, std::int32_t record, const Text& record_text) {
  const std::size_t offset = static_cast<std::size_t>(record - 1) * kSlotLength;
  const std::size_t length = record_text.size();
  if (offset + 2 + length <= file_bytes.size()) {
    return static_cast<unsigned char>(file_bytes[offset]) == (length & 0xFF) &&
           static_cast<unsigned char>(file_bytes[offset + 1]) == (length >> 8) &&
           std::memcmp(file_bytes.data() + offset + 2, record_text.data(), length) == 0;
  }
  // A slot that reaches past the end of the file.
  auto byte_at = [&](std::size_t at) -> unsigned char {
    return at < file_bytes.size() ? static_cast<unsigned char>(file_bytes[at]) : 0;
  };
  if (static_cast<std::size_t>(byte_at(offset) | (byte_at(offset + 1) << 8)) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (byte_at(offset + 2 + i) != static_cast<unsigned char>(record_text[i])) return false;
  }
  return true;
}

// Puts the checked backup in place if the run fails before it does so
// itself: a run that could not rewrite the catalogue still leaves
// volmark.bak holding it, as one that had copied it before the rewrite.
class BackupOnFailure {
 public:
  explicit BackupOnFailure(ReplacementFile& backup) : backup_(backup) {}
  ~BackupOnFailure() {
    if (trusted_ && std::uncaught_exceptions() > 0) backup_.CommitQuietly();
  }
  BackupOnFailure(const BackupOnFailure&) = delete;
  BackupOnFailure& operator=(const BackupOnFailure&) = delete;

  // The backup no longer holds what was checked: it must not take the name.
  void Withdraw() { trusted_ = false; }

 private:
  ReplacementFile& backup_;
  bool trusted_ = true;
};

void ReportDeleted(Console& console, const Text& record_text, float deleted) {
  console.MoveCursor(15, 1);
  console.PrintLine("Record flagged/deleted from Library:");
  console.PrintLine(record_text);
  console.MoveCursor(18, 1);
  console.Print("Total records deleted: ");
  console.PrintLine(PrintedNumber(deleted));
}

}  // namespace

Ending RamSortRun(Program& program) {
  Console& console = program.console;
  FileTable& files = program.files;
  FileSystem& file_system = files.file_system();
  const std::string catalogue_path = files.HostPathOf(1);

  // From here to the end no other run copies or rewrites this catalogue or
  // writes this directory's volmark.bak; what killed runs left is cleared.
  const RunLock lock(file_system, files.DescriptorOf(1), catalogue_path);
  RemoveLeftoverReplacements(file_system, catalogue_path);
  RemoveLeftoverReplacements(file_system, ResolveHostPath(file_system, kBackupName));
  // The catalogue as loaded. The backup is made of exactly these bytes, the
  // rewrite writes only records found in them, and the catalogue is
  // replaced only while it still holds them: another program's change to
  // the catalogue, or to volmark.bak, is never lost or written.
  const std::string loaded_bytes = ReadWholeFile(file_system, lock.catalogue_fd(), catalogue_path);
  struct stat catalogue_info;
  if (file_system.Fstat(lock.catalogue_fd(), &catalogue_info) != 0) {
    Fail("cannot examine " + catalogue_path + ": " + std::strerror(errno));
  }

  IndexTable table;
  const LoadResult loaded = LoadIndexTable(console, files, table, IndexKey::kName,
                                           program.record_estimate, program.step, 5);
  const int count = loaded.count;
  if (count >= 1) {
    console.PrintLine("   Sorting in RAM...");
    // The bound stack has room for every level the sort can reach.
    std::vector<std::uint16_t> bound_stack(BoundStackWords(static_cast<std::uint16_t>(count)) + 1);
    PartitionSort(14, 3, 12, bound_stack, table.Block(), 14, static_cast<std::uint16_t>(count));
  }

  console.PrintLine("");
  console.Print("Copying ");
  console.Print(program.file_name);
  console.PrintLine(" to VOLMARK.BAK (for restoration if needed...)");

  // Nothing is changed unless the catalogue can be rewritten safely.
  if (files.AccessOf(1) == FileAccess::kReadOnly) Fail("the catalogue file may not be written");
  RefuseBackupAsCatalogue(file_system, program.file_name, catalogue_path);
  files.CloseFile(1);

  console.Flush();
  std::unique_ptr<ReplacementFile> backup = CopyToNewFile(
      file_system, program.file_name, loaded_bytes, catalogue_info.st_mode, kBackupName);
  // The backup as it lies on disk must hold exactly the catalogue's bytes
  // before the catalogue may be replaced.
  if (!FileHolds(file_system, backup->fd(), loaded_bytes, backup->path())) {
    Fail("volmark.bak does not hold the catalogue file's bytes");
  }
  console.PrintLine(kCopiedLine);
  BackupOnFailure keep_backup(*backup);
  files.AdoptRecordFile(2, DuplicateOrFail(file_system, backup->fd(), backup->path()),
                        backup->target(), kSlotLength, FileAccess::kReadOnly);

  ReplacementOptions options;
  options.follow_links = true;  // a link to the catalogue stays a link
  options.mode = catalogue_info.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  options.keep_owner = true;
  options.owner = catalogue_info.st_uid;
  options.group = catalogue_info.st_gid;
  options.slot = RemovalSlot::kCatalogue;
  ReplacementFile replacement(file_system, catalogue_path, options);
  // The new backup takes its name at the end, right before the catalogue
  // takes its own (or when the run fails), so that its flush to disk
  // overlaps the rewrite; a name that it could not take is refused now,
  // before the rewrite.
  backup->CheckReplaceable();
  files.AdoptRecordFile(1, DuplicateOrFail(file_system, replacement.fd(), replacement.path()),
                        replacement.path(), kSlotLength, FileAccess::kReadWrite);
  files.WriteRecord(1, 1, PlaceholderHeader());

  console.SetColour(15);
  console.MoveCursor(9, 1);
  console.PrintLine("Now re-writing sorted file...");
  // Counts of records, at most 4501: whole numbers that a single holds
  // exactly. `deleted` is shown, so it stays the single that is printed.
  std::int32_t written = 1;
  std::int32_t position = 1;
  float deleted = 0;
  std::int32_t amount_sum = 0;
  const std::int32_t step = IntegerQuotient(ToInt32(static_cast<float>(count)), 10);
  DrawEmptyMeter(console, 9, kMeterColumn);

  Text record_text;
  std::int32_t in_block = 0;
  for (int entry = 1; entry <= count; ++entry) {
    const std::int16_t record = table.RecordNumber(static_cast<std::size_t>(entry));
    if (record != 0) {
      files.ReadRecord(2, record, record_text);
      if (!IsRecordIn(loaded_bytes, record, record_text)) {
        keep_backup.Withdraw();
        Fail("volmark.bak changed during the rewrite");
      }
    }
    if (HasDeleteMark(record_text)) {
      deleted += 1;
      ReportDeleted(console, record_text, deleted);
    } else {
      written += 1;
      files.WriteRecord(1, written, record_text);
      amount_sum = AddToAmountSum(amount_sum, NumericValue(MiddlePart(record_text, 15, 9)));
    }
    position += 1;
    if (step > 0 && ++in_block == step) {
      in_block = 0;
      UpdateMeter(console, 9, kMeterColumn, static_cast<float>(position), static_cast<float>(count));
    }
  }
  // With nothing loaded there is no share of work to show.
  if (count >= 1) UpdateMeter(console, 9, kMeterColumn, static_cast<float>(count), static_cast<float>(count));

  const float carried_value = ToSingle(ReadCarriedValue(program.header_text));
  files.WriteRecord(1, 1,
                    BuildControlHeader(static_cast<float>(written), 0, amount_sum, carried_value, " "));
  // Both new files on disk, the backup's already mostly written out.
  replacement.StartWriteback();
  backup->Sync();
  // Nobody has written into the backup meanwhile: it takes the name only
  // holding exactly what was checked.
  if (!FileHolds(file_system, backup->fd(), loaded_bytes, backup->path())) {
    keep_backup.Withdraw();
    Fail("the new volmark.bak changed during the rewrite");
  }
  files.Sync(1);
  files.CloseAll();
  replacement.Close();
  // The backup is complete and on disk: it takes its name. Its directory is
  // flushed with the catalogue's below when the two share one.
  backup->Commit(DirectoryOf(backup->target()) != DirectoryOf(replacement.target()));

  // Last, the catalogue must still be the file that was loaded, holding the
  // same bytes: a record that the catalogue's own program added or changed
  // meanwhile would otherwise be lost. The name is looked at after the
  // bytes, right before the rename, so that a file put at the name while
  // the bytes are read is seen too.
  if (!FileHolds(file_system, lock.catalogue_fd(), loaded_bytes, catalogue_path)) {
    Fail(replacement.target() + " was changed during the run");
  }
  struct stat named;
  if (file_system.Stat(replacement.target(), &named) != 0) {
    Fail("cannot examine " + replacement.target() + ": " + std::strerror(errno));
  }
  if (!SameFile(named, catalogue_info)) {
    Fail(replacement.target() + " was replaced during the run");
  }
  replacement.Commit(true);
  return Ending::kFinished;
}

}  // namespace quiv
