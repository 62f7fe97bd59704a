#include "app/sort_job.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/load_and_sort.h"
#include "catalog/control_header.h"
#include "catalog/marks.h"
#include "catalog/run_files.h"
#include "console/host_session.h"
#include "console/progress_meter.h"
#include "console/screen_layout.h"
#include "index/index_table.h"
#include "services/backup_copy.h"
#include "services/conversions.h"
#include "services/file_snapshot.h"
#include "services/host_path.h"
#include "services/number_text.h"
#include "services/numeric_value.h"
#include "services/record_slot.h"
#include "services/replacement_file.h"
#include "services/run_lock.h"
#include "services/run_time_error.h"
#include "services/text.h"
#include "services/whole_file.h"

namespace quiv {

namespace {

// The new catalogue is written beside the file that a link at the
// catalogue's name leads to, so that the link stays a link.
constexpr bool kNewCatalogueFollowsLinks = true;

// What the rewrite wrote, for the final control header.
struct Rewritten {
  std::int32_t written = 1;  // the last record written; record 1 is the header
  std::int32_t amount_sum = 0;
};

bool IsBackupName(const Text& name) { return AsciiLower(BaseNameOf(name)) == kBackupName; }

// The catalogue as the run loaded it, through the locked descriptor. The
// backup is made of exactly these bytes, the rewrite writes only records
// found in them, and the catalogue is replaced only while it still holds
// them: another program's change to the catalogue, or to volmark.bak, is
// never lost or written.
struct LoadedCatalogue {
  // Reads the whole catalogue through the locked descriptor; raises when it
  // cannot be read or examined.
  LoadedCatalogue(FileSystem& file_system, const RunLock& lock, const std::string& path_in)
      : path(path_in), snapshot(file_system, lock.catalogue_fd(), path_in) {
    if (file_system.Fstat(lock.catalogue_fd(), &info) != 0) FailWithErrno("cannot examine it");
  }
  std::string_view bytes() const { return snapshot.bytes(); }

  const std::string path;
  const FileSnapshot snapshot;
  struct stat info;
};

// Refuses a catalogue that may not be written, or that is itself the
// backup, under its own name or another one: the copy would overwrite it
// with itself and the rewrite would then lose the only copy.
void RefuseUnsafeRewrite(FileTable& files, const Text& file_name, const LoadedCatalogue& loaded) {
  if (files.AccessOf(kCatalogueFile) == FileAccess::kReadOnly) {
    Fail("it may not be written, so it cannot be sorted in place");
  }
  FileSystem& file_system = files.file_system();
  if (IsBackupName(file_name))
    Fail("it is the backup file " + kBackupName + ", which the sort writes");
  const std::string backup_path = ResolveHostPath(file_system, kBackupName);
  struct stat backup;
  if (file_system.Stat(backup_path, &backup) == 0 && SameFile(loaded.info, backup)) {
    Fail("it is the backup file " + kBackupName + " under another name");
  }
}

// A second descriptor of `fd`, which the file table then owns; raises when
// none can be had.
int DuplicateOrFail(FileSystem& file_system, int fd, const std::string& path) {
  const int copy = file_system.Dup(fd);
  if (copy < 0) FailWithErrno(path, "cannot keep it open");
  return copy;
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

// Shows the copy's message, writes the new volmark.bak from the loaded
// bytes and checks it as it lies on disk. Returns it, not yet under its
// name.
std::unique_ptr<ReplacementFile> WriteCheckedBackup(Console& console, FileSystem& file_system,
                                                    const LoadedCatalogue& loaded) {
  console.Flush();
  std::unique_ptr<ReplacementFile> backup =
      CopyToNewFile(file_system, loaded.bytes(), loaded.info.st_mode, kBackupName);
  if (!FileHolds(file_system, backup->fd(), loaded.bytes(), backup->target())) {
    Fail(kBackupName, "the copy does not hold the catalogue's bytes");
  }
  console.PrintLine(kCopiedLine);
  return backup;
}

// The new catalogue: a link to the catalogue stays a link, and the file
// keeps the catalogue's permission bits (never set-user-ID or
// set-group-ID) and, where allowed, its owner and group.
ReplacementOptions NewCatalogueOptions(const struct stat& catalogue_info) {
  ReplacementOptions options;
  options.follow_links = kNewCatalogueFollowsLinks;
  options.mode = catalogue_info.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  options.keep_owner = true;
  options.owner = catalogue_info.st_uid;
  options.group = catalogue_info.st_gid;
  options.slot = RemovalSlot::kCatalogue;
  return options;
}

void ReportDeleted(Console& console, const Text& record_text, float deleted) {
  console.MoveCursor(kDeletedRecordRow, 1);
  console.PrintLine("Record flagged/deleted from Library:");
  console.PrintLine(record_text);
  console.MoveCursor(kDeletedTotalRow, 1);
  console.Print("Total records deleted: ");
  console.PrintLine(PrintedNumber(deleted));
}

// Writes the entries 1 to `count` of the sorted table, each read back from
// the backup and checked against the loaded bytes, to the new catalogue
// from record 2, leaving out the records marked deleted, while the rewrite
// meter fills. Raises, withdrawing the backup, when a record read from it
// is not the one loaded.
Rewritten RewriteSorted(Console& console, FileTable& files, const IndexTable& table, int count,
                        std::string_view loaded_bytes, BackupOnFailure& keep_backup) {
  console.SetColour(kRewriteColour);
  console.MoveCursor(kRewriteRow, 1);
  console.PrintLine("Now re-writing sorted file...");
  DrawEmptyMeter(console, kRewriteRow, kMeterColumn);

  Rewritten rewritten;
  // `deleted` is shown, so it stays the single that is printed.
  float deleted = 0;
  std::int32_t position = 1;
  const std::int32_t step = IntegerQuotient(ToInt32(static_cast<float>(count)), 10);
  std::int32_t in_block = 0;
  Text record_text;
  for (int entry = 1; entry <= count; ++entry) {
    const std::int16_t record = table.RecordNumber(static_cast<std::size_t>(entry));
    if (record != 0) {
      // The loaded slot is fetched into the cache while the read runs: the
      // slots are visited in sorted order, all over the loaded bytes.
      const std::size_t slot = static_cast<std::size_t>(record - 1) * kSlotLength;
      if (slot < loaded_bytes.size()) __builtin_prefetch(loaded_bytes.data() + slot);
      files.ReadRecord(kBackupFile, record, record_text);
      if (!RecordSlotReadsAs(loaded_bytes, record, kSlotLength, record_text)) {
        keep_backup.Withdraw();
        Fail(kBackupName, "changed during the rewrite");
      }
    }
    if (HasDeleteMark(record_text)) {
      deleted += 1;
      ReportDeleted(console, record_text, deleted);
    } else {
      rewritten.written += 1;
      files.WriteRecord(kNewCatalogueFile, rewritten.written, record_text);
      rewritten.amount_sum =
          AddToAmountSum(rewritten.amount_sum, NumericValue(MiddlePart(record_text, 15, 9)));
    }
    position += 1;
    if (step > 0 && ++in_block == step) {
      in_block = 0;
      UpdateMeter(console, kRewriteRow, kMeterColumn, static_cast<float>(position),
                  static_cast<float>(count));
    }
  }
  // With nothing loaded there is no share of work to show.
  if (count >= 1) {
    UpdateMeter(console, kRewriteRow, kMeterColumn, static_cast<float>(count),
                static_cast<float>(count));
  }
  return rewritten;
}

// Puts both new files in place: each flushed to disk, then the backup and
// last the catalogue take their names. Raises, leaving the catalogue as it
// was, when the backup or the catalogue changed meanwhile or the catalogue's
// name no longer refers to the file loaded.
void PutInPlace(FileTable& files, ReplacementFile& replacement, ReplacementFile& backup,
                BackupOnFailure& keep_backup, const RunLock& lock, const LoadedCatalogue& loaded) {
  FileSystem& file_system = files.file_system();
  // Both new files on disk, the backup's already mostly written out.
  replacement.StartWriteback();
  backup.Sync();
  // Nobody has written into the backup meanwhile: it takes the name only
  // holding exactly what was checked.
  if (!FileHolds(file_system, backup.fd(), loaded.bytes(), backup.target())) {
    keep_backup.Withdraw();
    Fail(kBackupName, "the new copy changed during the rewrite");
  }
  files.Sync(kNewCatalogueFile);
  files.CloseAll();
  replacement.Close();
  // The backup is complete and on disk: it takes its name. Its directory is
  // flushed with the catalogue's below when the two share one.
  backup.Commit(DirectoryOf(backup.target()) != DirectoryOf(replacement.target()));

  // Last, the catalogue must still be the file that was loaded, holding the
  // same bytes: a record that the catalogue's own program added or changed
  // meanwhile would otherwise be lost. The name is looked at after the
  // bytes, right before the rename, so that a file put at the name while
  // the bytes are read is seen too.
  if (!FileHolds(file_system, lock.catalogue_fd(), loaded.bytes(), loaded.path)) {
    Fail("another program changed it during the run; it stays as that program left it");
  }
  struct stat named;
  if (file_system.Stat(replacement.target(), &named) != 0) FailWithErrno("cannot examine it");
  if (!SameFile(named, loaded.info)) {
    Fail("another program replaced it during the run; it stays as that program left it");
  }
  replacement.Commit(true);
}

}  // namespace

Ending RunSort(Console& console, FileTable& files, const AcceptedCatalogue& catalogue) {
  FileSystem& file_system = files.file_system();
  const std::string catalogue_path = files.HostPathOf(kCatalogueFile);

  // From here to the end no other run copies or rewrites this catalogue or
  // writes this directory's volmark.bak; what killed runs left is cleared.
  const RunLock lock(file_system, files.DescriptorOf(kCatalogueFile), catalogue_path);
  RemoveLeftoverReplacements(file_system, catalogue_path, kNewCatalogueFollowsLinks);
  RemoveLeftoverCopies(file_system, kBackupName);
  const LoadedCatalogue loaded(file_system, lock, catalogue_path);

  IndexTable table;
  const int count = LoadAndSort(console, files, catalogue, IndexKey::kName, table).count;

  console.PrintLine("");
  console.Print("Copying ");
  console.Print(catalogue.file_name);
  console.PrintLine(" to VOLMARK.BAK (for restoration if needed...)");

  // Nothing is changed unless the catalogue can be rewritten safely.
  RefuseUnsafeRewrite(files, catalogue.file_name, loaded);
  files.CloseFile(kCatalogueFile);

  std::unique_ptr<ReplacementFile> backup = WriteCheckedBackup(console, file_system, loaded);
  BackupOnFailure keep_backup(*backup);
  files.AdoptRecordFile(kBackupFile, DuplicateOrFail(file_system, backup->fd(), backup->path()),
                        backup->target(), kSlotLength, FileAccess::kReadOnly);

  ReplacementFile replacement(file_system, catalogue_path, NewCatalogueOptions(loaded.info));
  // The new backup takes its name at the end, right before the catalogue
  // takes its own (or when the run fails), so that its flush to disk
  // overlaps the rewrite; a name that it could not take is refused now,
  // before the rewrite.
  backup->CheckReplaceable();
  files.AdoptRecordFile(kNewCatalogueFile,
                        DuplicateOrFail(file_system, replacement.fd(), replacement.path()),
                        replacement.path(), kSlotLength, FileAccess::kReadWrite);
  files.WriteRecord(kNewCatalogueFile, 1, PlaceholderHeader());

  const Rewritten rewritten =
      RewriteSorted(console, files, table, count, loaded.bytes(), keep_backup);

  const float carried_value = ToSingle(ReadCarriedValue(catalogue.header_text));
  files.WriteRecord(kNewCatalogueFile, 1,
                    BuildControlHeader(static_cast<float>(rewritten.written), 0,
                                       rewritten.amount_sum, carried_value, " "));
  PutInPlace(files, replacement, *backup, keep_backup, lock, loaded);
  return Ending::kFinished;
}

}  // namespace quiv
