#include "app/sort_job.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/load_and_sort.h"
#include "catalog/control_header.h"
#include "catalog/marks.h"
#include "catalog/record_fields.h"
#include "catalog/run_files.h"
#include "console/progress_meter.h"
#include "console/screen_layout.h"
#include "index/index_table.h"
#include "services/backup_copy.h"
#include "services/conversions.h"
#include "services/ending_signals.h"
#include "services/file_snapshot.h"
#include "services/host_path.h"
#include "services/loaded_records.h"
#include "services/number_text.h"
#include "services/numeric_value.h"
#include "services/record_slot.h"
#include "services/replacement_file.h"
#include "services/run_lock.h"
#include "services/run_time_error.h"
#include "services/text.h"
#include "services/whole_file.h"
#include "services/write_lease.h"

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

// The cause of a run that another program's open of the catalogue held
// off: that program's open goes on once the run has let the catalogue go.
constexpr const char* kOpenedDuringRun =
    "another program opened it during the run; it stays as that program leaves it";

bool IsBackupName(const Text& name) { return AsciiLower(BaseNameOf(name)) == kBackupName; }

// Raises, with nothing of the run's in place, when another program began to
// open the catalogue while the run held its lease.
void FailIfOpenedMeanwhile(const WriteLease& lease) {
  if (lease.Broken()) Fail(kOpenedDuringRun);
}

// The catalogue as the run loaded it, read once through the locked
// descriptor. The index is loaded from these bytes, the backup is made of
// them, the new catalogue is made of records found in them, and the
// catalogue is replaced only while it still holds them: another program's
// change to the catalogue, or to volmark.bak, is never lost or written.
struct LoadedCatalogue {
  // Reads the whole catalogue through the locked descriptor; raises when it
  // cannot be read or examined.
  LoadedCatalogue(FileSystem& file_system, const RunLock& lock, const std::string& path_in)
      : path(path_in),
        snapshot(file_system, lock.catalogue_fd(), path_in),
        records(snapshot.bytes(), kSlotLength) {
    if (file_system.Fstat(lock.catalogue_fd(), &info) != 0) {
      FailWithErrno("cannot examine it");
    }
  }
  std::string_view bytes() const { return snapshot.bytes(); }

  const std::string path;
  const FileSnapshot snapshot;
  LoadedRecords records;
  struct stat info;
};

// Refuses a catalogue that may not be written, or that is itself the
// backup, under its own name or another one: the copy would overwrite it
// with itself and the rewrite would then lose the only copy.
// `access` is what the catalogue check's open was granted.
void RefuseUnsafeRewrite(FileSystem& file_system, FileAccess access, const Text& given_name,
                         const LoadedCatalogue& loaded) {
  if (access == FileAccess::kReadOnly) {
    Fail("it may not be written, so it cannot be sorted in place");
  }
  if (IsBackupName(given_name)) {
    Fail("it is the backup file " + kBackupName + ", which the sort writes");
  }
  const std::string backup_path = ResolveHostPath(file_system, kBackupName);
  struct stat backup;
  if (file_system.Stat(backup_path, &backup) == 0 && SameFile(loaded.info, backup)) {
    Fail("it is the backup file " + kBackupName + " under another name");
  }
}

// What becomes of the backup when the run fails before it has put its
// result in place: an earlier volmark.bak stays as it was; only where none
// stands may the backup take the name, and only holding the loaded bytes.
class BackupOnFailure {
 public:
  BackupOnFailure(FileSystem& file_system, ReplacementFile& backup, const LoadedCatalogue& loaded)
      : file_system_(file_system), backup_(backup), loaded_(loaded) {}
  ~BackupOnFailure() {
    if (withdrawn_ || std::uncaught_exceptions() == 0) return;
    // A run that fails before the backup's own check makes it here.
    try {
      if (!checked_ && !FileHolds(file_system_, backup_.fd(), loaded_.bytes(), backup_.path())) {
        return;
      }
    } catch (...) {
      return;  // failing already: the backup simply stays unnamed
    }
    backup_.CommitIfNoneQuietly();
  }
  BackupOnFailure(const BackupOnFailure&) = delete;
  BackupOnFailure& operator=(const BackupOnFailure&) = delete;

  // The backup, flushed, holds the loaded bytes.
  void Checked() { checked_ = true; }
  // Its flush, check or close failed: it never takes the name.
  void Withdraw() { withdrawn_ = true; }

 private:
  FileSystem& file_system_;
  ReplacementFile& backup_;
  const LoadedCatalogue& loaded_;
  bool checked_ = false;
  bool withdrawn_ = false;
};

// Gives a file that took its name keeping the one it replaced that one
// back, unless the run got past the point where both are in place.
struct PutBackUnlessDone {
  ReplacementFile& file;
  bool done = false;
  ~PutBackUnlessDone() {
    if (!done) file.PutBack();
  }
};

// Shows the copy's message and writes the new volmark.bak from the loaded
// bytes. Returns it, not yet checked, flushed or under its name.
std::unique_ptr<ReplacementFile> WriteBackup(Console& console, FileSystem& file_system,
                                             const LoadedCatalogue& loaded) {
  console.Flush();
  std::unique_ptr<ReplacementFile> backup =
      CopyToNewFile(file_system, loaded.bytes(), loaded.info.st_mode, kBackupName);
  console.PrintLine(kCopiedLine);
  return backup;
}

// The new catalogue: a link to the catalogue stays a link, and the file
// keeps the catalogue's permission bits (never set-user-ID or
// set-group-ID) and, where allowed, its owner and group.
ReplacementOptions NewCatalogueOptions(const struct stat& catalogue_info) {
  ReplacementOptions options;
  options.follow_links = kNewCatalogueFollowsLinks;
  options.mode = catalogue_info.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX);
  options.keep_owner = true;
  options.owner = catalogue_info.st_uid;
  options.group = catalogue_info.st_gid;
  options.slot = RemovalSlot::kCatalogue;
  return options;
}

// The new catalogue's bytes, as record writes to an empty file would leave
// them: each write puts a length word and its text at the record's slot and
// touches nothing else of it, a gap before a slot holds 00h, and the file
// ends where the furthest write ended. Written to the file in one go.
class CatalogueImage {
 public:
  // The image of a new catalogue of about `expected_size` bytes.
  explicit CatalogueImage(std::size_t expected_size) { bytes_.reserve(expected_size); }

  // Writes record `record` (1 or more); raises, writing nothing, for a text
  // longer than a slot holds.
  void Put(std::int32_t record, const Text& text) {
    if (text.size() > static_cast<std::size_t>(kSlotLength) - kLengthWordSize) {
      Fail("record " + std::to_string(record) + " of " + std::to_string(text.size()) +
           " bytes does not fit its slot");
    }
    const std::size_t offset = static_cast<std::size_t>(record - 1) * kSlotLength;
    const std::size_t end = offset + kLengthWordSize + text.size();
    if (bytes_.size() < end) bytes_.resize(end, '\0');
    EncodeRecordSlot(text, bytes_.data() + offset);
  }

  std::string_view bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

void ReportDeleted(Console& console, const Text& record_text, float deleted) {
  console.MoveCursor(kDeletedRecordRow, 1);
  console.PrintLine("Record flagged/deleted from Library:");
  console.PrintLine(record_text);
  console.MoveCursor(kDeletedTotalRow, 1);
  console.Print("Total records deleted: ");
  console.PrintLine(PrintedNumber(deleted));
}

// Puts the entries 1 to `count` of the sorted table, each read from the
// loaded records, into `image` from record 2, leaving out the records
// marked deleted, while the rewrite meter fills.
Rewritten RewriteSorted(Console& console, const IndexTable& table, int count,
                        LoadedRecords& records, CatalogueImage& image) {
  console.SetColour(kRewriteColour);
  console.MoveCursor(kRewriteRow, 1);
  console.PrintLine("Now re-writing sorted file...");
  DrawEmptyMeter(console, kRewriteRow, kMeterColumn);

  Rewritten rewritten;
  // `deleted` is shown, so it stays the single that is printed.
  float deleted = 0;
  std::int32_t position = 1;
  const std::int32_t step = IntegerQuotient(ToInt32(static_cast<float>(count)), kMeterBlocks);
  std::int32_t in_block = 0;
  Text record_text;
  for (int entry = 1; entry <= count; ++entry) {
    const std::int16_t record = table.RecordNumber(static_cast<std::size_t>(entry));
    if (record != 0) records.Read(record, record_text);
    if (HasDeleteMark(record_text)) {
      deleted += 1;
      ReportDeleted(console, record_text, deleted);
    } else {
      rewritten.written += 1;
      image.Put(rewritten.written, record_text);
      rewritten.amount_sum =
          AddToAmountSum(rewritten.amount_sum, NumericValue(FieldOf(record_text, kAmountField)));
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

// Whether the file at `path` is the catalogue loaded and the locked
// descriptor still reads the loaded bytes.
bool HoldsWhatWasLoaded(FileSystem& file_system, const RunLock& lock, const LoadedCatalogue& loaded,
                        const std::string& path) {
  if (!FileHolds(file_system, lock.catalogue_fd(), loaded.bytes(), loaded.path)) return false;
  struct stat named;
  if (file_system.Lstat(path, &named) != 0) FailWithErrno("cannot examine it");
  return SameFile(named, loaded.info);
}

// Puts both new files in place, in the order that keeps every moment
// sound, also across a power loss: both flushed to disk; the backup takes
// its name, keeping the earlier one aside, and that reaches the disk; the
// catalogue, still the file loaded, is swapped with the new one; the file
// swapped out, looked at once more through the locked descriptor, must
// still be the one loaded; then the files set aside go and the directory
// is flushed. Raises, leaving the catalogue and an earlier volmark.bak as
// they were (or as another program made them), when any step fails, the
// catalogue changed or another program began to open it (`lease` broken);
// raises with the sorted result in place only when the last flush fails or
// an open of the old catalogue that began before the swap is seen only
// after its removal.
void PutInPlace(FileSystem& file_system, ReplacementFile& replacement, ReplacementFile& backup,
                BackupOnFailure& keep_backup, const RunLock& lock, const LoadedCatalogue& loaded,
                const WriteLease& lease) {
  FailIfOpenedMeanwhile(lease);
  // The new catalogue goes out to disk while the backup is flushed and
  // checked, once: its bytes as they lie in the file, after anyone could
  // have written into it, are the loaded ones. A backup whose flush failed
  // never takes its name.
  replacement.StartWriteback();
  try {
    backup.Sync();
    if (!FileHolds(file_system, backup.fd(), loaded.bytes(), backup.path())) {
      Fail(kBackupName, "the copy does not hold the catalogue's bytes");
    }
    keep_backup.Checked();
    backup.Close();
  } catch (...) {
    keep_backup.Withdraw();
    throw;
  }
  replacement.Sync();
  replacement.Close();
  FailIfOpenedMeanwhile(lease);

  // From the backup's taking its name to the catalogue's, no signal may end
  // the run between the two: the earlier backup would be lost.
  EndingSignalsHeld held;
  backup.TakeNameKeepingReplaced(true);
  PutBackUnlessDone restore_backup{backup};
  backup.FlushDirectory();

  const std::string& target = replacement.target();
  FailIfOpenedMeanwhile(lease);
  if (!HoldsWhatWasLoaded(file_system, lock, loaded, target)) {
    Fail(
        "another program changed or replaced it during the run; it stays as that program "
        "left it");
  }
  replacement.TakeNameKeepingReplaced(false);
  PutBackUnlessDone restore_catalogue{replacement};
  // A change that another program made before the swap is in the file
  // swapped out, and an open of it that began before the swap waits on the
  // lease: it goes back under its name.
  if (!replacement.KeepsReplaced()) {
    if (!FileHolds(file_system, lock.catalogue_fd(), loaded.bytes(), loaded.path)) {
      Fail(
          "another program changed it as it was replaced; the sorted catalogue is in place "
          "without that change");
    }
    if (lease.Broken()) {
      Fail(
          "another program opened it as it was replaced; the sorted catalogue is in place "
          "without what that program writes to it");
    }
  } else if (const bool opened = lease.Broken();
             opened || !HoldsWhatWasLoaded(file_system, lock, loaded, replacement.path())) {
    const std::string what = opened ? "opened" : "changed";
    if (!replacement.PutBack()) {
      FailWithErrno("another program " + what +
                    " it as it was replaced, and it could not be put back; it is kept as " +
                    replacement.path());
    }
    Fail(opened ? kOpenedDuringRun
                : "another program changed it as it was replaced; it stays as that program left "
                  "it");
  }
  restore_catalogue.done = true;
  restore_backup.done = true;
  backup.DropReplaced();
  replacement.DropReplaced();
  replacement.FlushDirectory();
  // An open of the old catalogue whose look-up of the name came before the
  // swap and whose lease break came after the last look: the file it opened
  // is gone, and nothing can bring it back.
  if (lease.Broken()) {
    Fail(
        "another program opened it as it was replaced; the catalogue was sorted and "
        "volmark.bak holds it as it was, but what that program writes to the file it opened "
        "is lost");
  }
}

}  // namespace

Ending RunSort(Console& console, FileTable& files, const AcceptedCatalogue& catalogue) {
  FileSystem& file_system = files.file_system();
  const std::string catalogue_path = files.HostPathOf(kCatalogueFile);

  // From here to the end no other run copies or rewrites this catalogue or
  // writes this directory's volmark.bak; what killed runs left is cleared.
  const RunLock lock(file_system, files.DescriptorOf(kCatalogueFile), catalogue_path);
  // From here the run holds the catalogue by the lock's descriptor alone,
  // and leases it where it can: another program that begins to open it
  // waits until the run has let it go, and the run learns of that.
  const FileAccess access = files.AccessOf(kCatalogueFile);
  files.CloseFile(kCatalogueFile);
  const WriteLease lease(file_system, lock.catalogue_fd());
  RemoveLeftoverReplacements(file_system, catalogue_path, kNewCatalogueFollowsLinks);
  RemoveLeftoverCopies(file_system, kBackupName);
  LoadedCatalogue loaded(file_system, lock, catalogue_path);

  IndexTable table;
  const int count = LoadAndSort(console, loaded.records, catalogue, IndexKey::kName, table).count;

  console.PrintLine("");
  console.Print("Copying ");
  console.Print(catalogue.ShownName());
  console.PrintLine(" to VOLMARK.BAK (for restoration if needed...)");

  // Nothing is changed unless the catalogue can be rewritten safely.
  RefuseUnsafeRewrite(file_system, access, catalogue.given_name, loaded);
  FailIfOpenedMeanwhile(lease);

  std::unique_ptr<ReplacementFile> backup = WriteBackup(console, file_system, loaded);
  BackupOnFailure keep_backup(file_system, *backup, loaded);

  ReplacementFile replacement(file_system, catalogue_path, NewCatalogueOptions(loaded.info));
  // A name that the backup could not take is refused now, before the
  // rewrite.
  backup->CheckReplaceable();

  CatalogueImage image(loaded.bytes().size() + kSlotLength);
  image.Put(1, PlaceholderHeader());
  const Rewritten rewritten = RewriteSorted(console, table, count, loaded.records, image);
  const float carried_value = ToSingle(ReadCarriedValue(catalogue.header_text));
  image.Put(1, BuildControlHeader(static_cast<float>(rewritten.written), 0, rewritten.amount_sum,
                                  carried_value, " "));
  WriteWholeAt(file_system, replacement.fd(), image.bytes(), 0, replacement.path());

  PutInPlace(file_system, replacement, *backup, keep_backup, lock, loaded, lease);
  return Ending::kFinished;
}

}  // namespace quiv
