#include "app/sort_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
#include "services/code_page.h"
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

bool IsBackupName(const std::string& name) { return AsciiLower(BaseNameOf(name)) == kBackupName; }

// The catalogue as the run loaded it, read once through the locked
// descriptor. The index is loaded from these bytes, the backup is made of
// them, the new catalogue is made of records found in them, and the
// catalogue is replaced only while it still holds them: another program's
// change to the catalogue, or to volmark.bak, is never lost or written.
struct LoadedCatalogue {
  // Reads the whole catalogue through the locked descriptor; raises when it
  // cannot be read or examined.
  // `name` is what causes call it, the name the user gave.
  LoadedCatalogue(FileSystem& file_system, const RunLock& lock, const std::string& path_in,
                  const std::string& name_in)
      : path(path_in),
        name(name_in),
        snapshot(file_system, lock.catalogue_fd(), name_in),
        records(snapshot.bytes(), kSlotLength) {
    if (file_system.Fstat(lock.catalogue_fd(), &info) != 0) {
      FailWithErrno("cannot examine it");
    }
  }
  std::string_view bytes() const { return snapshot.bytes(); }

  const std::string path;
  const std::string name;
  const FileSnapshot snapshot;
  LoadedRecords records;
  struct stat info;
};

// Refuses a catalogue that may not be written, or that is itself the
// backup, under its own name or another one: the copy would overwrite it
// with itself and the rewrite would then lose the only copy.
void RefuseUnsafeRewrite(FileTable& files, const std::string& given_name,
                         const LoadedCatalogue& loaded) {
  if (files.AccessOf(kCatalogueFile) == FileAccess::kReadOnly) {
    Fail("it may not be written, so it cannot be sorted in place");
  }
  FileSystem& file_system = files.file_system();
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
      if (!checked_ && !FileHolds(file_system_, backup_.fd(), loaded_.bytes(), backup_.name())) {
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
ReplacementOptions NewCatalogueOptions(const struct stat& catalogue_info, const std::string& name) {
  ReplacementOptions options;
  options.name = name;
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
  explicit CatalogueImage(std::size_t expected_size)
      : bytes_(new char[expected_size]), capacity_(expected_size) {}

  // Writes record `record` (1 or more); raises, writing nothing, for a text
  // longer than a slot holds.
  void Put(std::int32_t record, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(kSlotLength) - kLengthWordSize) {
      Fail("record " + std::to_string(record) + " of " + std::to_string(text.size()) +
           " bytes does not fit its slot");
    }
    const std::size_t offset = static_cast<std::size_t>(record - 1) * kSlotLength;
    const std::size_t end = offset + kLengthWordSize + text.size();
    if (end > capacity_) Grow(std::max(end, 2 * capacity_));
    if (offset > size_) std::memset(bytes_.get() + size_, 0, offset - size_);
    EncodeRecordSlot(text, bytes_.get() + offset);
    size_ = std::max(size_, end);
  }

  std::string_view bytes() const { return {bytes_.get(), size_}; }

 private:
  // Room for `capacity` bytes, keeping those of the image.
  void Grow(std::size_t capacity) {
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ != 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
  }

  // The image is the first size_ bytes; the rest are left uninitialised
  // (filling them costs as much as the whole rewrite) and become the gap
  // before a slot, 00h, only when a later slot is written.
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

void ReportDeleted(Console& console, std::string_view record_text, float deleted) {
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
  // A record's text is a view of the loaded bytes, copied only into the
  // image.
  std::string_view record_text;
  for (int entry = 1; entry <= count; ++entry) {
    const std::int16_t record = table.RecordNumber(static_cast<std::size_t>(entry));
    if (record != 0) record_text = records.Read(record);
    if (HasDeleteMark(record_text)) {
      deleted += 1;
      ReportDeleted(console, record_text, deleted);
    } else {
      rewritten.written += 1;
      image.Put(rewritten.written, record_text);
      const FieldPlace amount = PlaceOf(kAmountField, record);
      rewritten.amount_sum = AddToAmountSum(
          rewritten.amount_sum, NumericValue(FieldOf(record_text, kAmountField), amount), amount);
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
  if (!FileHolds(file_system, lock.catalogue_fd(), loaded.bytes(), loaded.name)) return false;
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
// they were (or as another program made them), when any step fails or the
// catalogue changed; raises with the sorted result in place only when the
// last flush fails.
void PutInPlace(FileSystem& file_system, ReplacementFile& replacement, ReplacementFile& backup,
                BackupOnFailure& keep_backup, const RunLock& lock, const LoadedCatalogue& loaded) {
  // The new catalogue goes out to disk while the backup is flushed and
  // checked, once: its bytes as they lie in the file, after anyone could
  // have written into it, are the loaded ones. A backup whose flush failed
  // never takes its name.
  replacement.StartWriteback();
  try {
    backup.Sync();
    if (!FileHolds(file_system, backup.fd(), loaded.bytes(), backup.name())) {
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

  // From the backup's taking its name to the catalogue's, no signal may end
  // the run between the two: the earlier backup would be lost.
  EndingSignalsHeld held;
  backup.TakeNameKeepingReplaced(true);
  PutBackUnlessDone restore_backup{backup};
  backup.FlushDirectory();

  const std::string& target = replacement.target();
  if (!HoldsWhatWasLoaded(file_system, lock, loaded, target)) {
    Fail(
        "another program changed or replaced it during the run; it stays as that program "
        "left it");
  }
  replacement.TakeNameKeepingReplaced(false);
  PutBackUnlessDone restore_catalogue{replacement};
  // A change that another program made before the swap is in the file
  // swapped out: it goes back under its name.
  if (!replacement.KeepsReplaced()) {
    if (!FileHolds(file_system, lock.catalogue_fd(), loaded.bytes(), loaded.name)) {
      Fail(
          "another program changed it as it was replaced; the sorted catalogue is in place "
          "without that change");
    }
  } else if (!HoldsWhatWasLoaded(file_system, lock, loaded, replacement.path())) {
    if (!replacement.PutBack()) {
      FailWithErrno(
          "another program changed it as it was replaced, and it could not be put "
          "back; it is kept as " +
          replacement.path());
    }
    Fail("another program changed it as it was replaced; it stays as that program left it");
  }
  restore_catalogue.done = true;
  restore_backup.done = true;
  backup.DropReplaced();
  replacement.DropReplaced();
  replacement.FlushDirectory();
}

// What the user is told of records that the sort left out, which only the
// backup still holds.
std::string LeftOutNotice(const Text& given_name, const RecordsLeftOut& left_out) {
  const std::int32_t count = left_out.last - left_out.first + 1;
  const std::string first = std::to_string(left_out.first);
  std::string notice = NameToUtf8(given_name) + ": ";
  if (count == 1) {
    notice += "1 record was left out, record " + first + ": it starts with a blank";
  } else {
    notice += std::to_string(count) + " records were left out, records " + first + " to " +
              std::to_string(left_out.last) + ": record " + first + " starts with a blank";
  }
  return notice + ", which ends the catalogue's data; " + kBackupName + " keeps " +
         (count == 1 ? "it" : "them");
}

}  // namespace

Ending RunSort(Console& console, FileTable& files, const AcceptedCatalogue& catalogue,
               std::string& notice) {
  FileSystem& file_system = files.file_system();
  const std::string catalogue_path = files.HostPathOf(kCatalogueFile);

  // From here to the end no other run copies or rewrites this catalogue or
  // writes this directory's volmark.bak; what killed runs left is cleared.
  const RunLock lock(file_system, files.DescriptorOf(kCatalogueFile), catalogue_path);
  RemoveLeftoverReplacements(file_system, catalogue_path, kNewCatalogueFollowsLinks);
  RemoveLeftoverCopies(file_system, kBackupName);
  LoadedCatalogue loaded(file_system, lock, catalogue_path, catalogue.given_name);

  IndexTable table;
  const LoadResult load = LoadAndSort(console, loaded.records, catalogue, IndexKey::kName, table);
  const int count = load.count;
  const RecordsLeftOut left_out = LeftOutOf(load, loaded.records);

  console.PrintLine("");
  console.Print("Copying ");
  console.Print(catalogue.shown_name);
  console.PrintLine(" to VOLMARK.BAK (for restoration if needed...)");

  // Nothing is changed unless the catalogue can be rewritten safely.
  RefuseUnsafeRewrite(files, catalogue.given_name, loaded);
  files.CloseFile(kCatalogueFile);

  std::unique_ptr<ReplacementFile> backup = WriteBackup(console, file_system, loaded);
  BackupOnFailure keep_backup(file_system, *backup, loaded);

  ReplacementFile replacement(file_system, catalogue_path,
                              NewCatalogueOptions(loaded.info, catalogue.given_name));
  // A name that the backup could not take is refused now, before the
  // rewrite.
  backup->CheckReplaceable();

  CatalogueImage image(loaded.bytes().size() + kSlotLength);
  image.Put(1, PlaceholderHeader());
  const Rewritten rewritten = RewriteSorted(console, table, count, loaded.records, image);
  const float carried_value =
      ToSingle(ReadCarriedValue(catalogue.header_text), PlaceOf(kCarriedValueField, kHeaderRecord));
  image.Put(1, BuildControlHeader(static_cast<float>(rewritten.written), 0, rewritten.amount_sum,
                                  carried_value, " "));
  WriteWholeAt(file_system, replacement.fd(), image.bytes(), 0, replacement.name());

  PutInPlace(file_system, replacement, *backup, keep_backup, lock, loaded);
  if (left_out.hold_text) notice = LeftOutNotice(catalogue.given_name, left_out);
  return Ending::kFinished;
}

}  // namespace quiv
