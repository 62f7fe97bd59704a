#include "app/sort_job.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue_check.h"
#include "app/load_and_sort.h"
#include "catalog/catalogue_image.h"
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
#include "services/directory_listings.h"
#include "services/error_text.h"
#include "services/file_snapshot.h"
#include "services/host_path.h"
#include "services/loaded_records.h"
#include "services/number_text.h"
#include "services/numeric_value.h"
#include "services/put_in_place.h"
#include "services/replacement_file.h"
#include "services/run_lock.h"
#include "services/run_time_error.h"
#include "services/text.h"
#include "services/whole_file.h"
#include "services/write_lease.h"

namespace quiv {

namespace {

// What the rewrite wrote, for the final control header.
struct Rewritten {
  std::int32_t written = 1;  // the last record written; record 1 is the header
  std::int32_t amount_sum = 0;
};

bool IsBackupName(const Text& name) { return AsciiLower(BaseNameOf(name)) == kBackupName; }

// The catalogue as the run loaded it, read once through the locked
// descriptor. The judgement of the file, the index, the backup, the new
// catalogue's records and its header all come from these bytes, and the
// catalogue is replaced only while it still holds them: another program's
// change to the catalogue, or to volmark.bak, is never lost or written.
struct LoadedCatalogue {
  // Reads the whole catalogue through the locked descriptor; raises when it
  // cannot be read or examined.
  // `name` is what causes call it, the name the user gave.
  LoadedCatalogue(FileSystem& file_system, const RunLock& lock, const std::string& name)
      : snapshot(file_system, lock.catalogue_fd(), name), records(snapshot.bytes(), kSlotLength) {
    file.fd = lock.catalogue_fd();
    file.bytes = snapshot.bytes();
    if (file_system.Examine(file.fd, &file.info) != 0) FailWithErrno("cannot examine it");
  }

  const FileSnapshot snapshot;
  LoadedRecords records;
  LoadedFile file;
};

// The names the sort writes, each resolved once: every later step uses what
// was found here.
struct SortNames {
  // The catalogue's name with the links at it followed: the new catalogue
  // is made beside the file they lead to, so that a link stays a link.
  std::string catalogue;
  // volmark.bak in the current directory, as found (a link there is
  // replaced, not followed).
  std::string backup;
};

// Resolves the sort's names, listing a directory through `listings` where
// a name must be matched ignoring case.
SortNames ResolveSortNames(FileSystem& file_system, const std::string& catalogue_path,
                           DirectoryListings& listings) {
  return {FollowLinks(file_system, catalogue_path),
          ResolveHostPath(file_system, kBackupName, &listings)};
}

// The catalogue judged again from the loaded bytes, whose record 1 is the
// header from now on. Raises, with nothing changed, when that judgement is
// not the one that the check made and the loading display shows: the file
// changed in between.
AcceptedCatalogue JudgedFromLoaded(const AcceptedCatalogue& checked, LoadedCatalogue& loaded) {
  AcceptedCatalogue catalogue = checked;
  catalogue.header_text = Text(loaded.records.Read(1));
  const std::size_t length = loaded.snapshot.bytes().size();
  const Judgement shown{Acceptance::kAccepted, checked.record_estimate, checked.step};
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
      JudgeCatalogue(static_cast<std::int32_t>(length), catalogue.header_text) != shown) {
    Fail(
        "another program changed it as the sort began, so that it is no longer the file shown; "
        "nothing was changed");
  }
  return catalogue;
}

// Refuses a catalogue that may not be written (`access` is what the
// catalogue check's open was granted), or that is itself the backup at
// `backup_path`, under its own name or another one: the copy would
// overwrite it with itself and the rewrite would then lose the only copy.
void RefuseUnsafeRewrite(FileSystem& file_system, FileAccess access, const std::string& given_name,
                         const std::string& backup_path, const LoadedCatalogue& loaded) {
  if (access == FileAccess::kReadOnly) {
    Fail("it may not be written, so it cannot be sorted in place");
  }
  if (IsBackupName(given_name)) {
    Fail("it is the backup file " + kBackupName + ", which the sort writes");
  }
  FileInfo backup;
  if (file_system.ExaminePath(backup_path, &backup) == 0 && SameFile(loaded.file.info, backup)) {
    Fail("it is the backup file " + kBackupName + " under another name");
  }
}

void ShowCopying(Console& console, const AcceptedCatalogue& catalogue) {
  console.PrintLine("");
  console.Print("Copying ");
  console.Print(catalogue.shown_name);
  console.PrintLine(" to VOLMARK.BAK (for restoration if needed...)");
}

// Shows the copy's message and writes the new volmark.bak from the loaded
// bytes. Returns it, not yet checked, flushed or under its name.
std::unique_ptr<ReplacementFile> WriteBackup(Console& console, FileSystem& file_system,
                                             const LoadedCatalogue& loaded,
                                             const std::string& backup_path) {
  console.Flush();
  std::unique_ptr<ReplacementFile> backup =
      CopyToNewFile(file_system, loaded.file.bytes, loaded.file.info.permissions, backup_path,
                    NameToUtf8(kBackupName));
  console.PrintLine(kCopiedLine);
  return backup;
}

// The new catalogue: the file keeps the catalogue's permission bits (never
// set-user-ID or set-group-ID) and, where allowed, its owner and group;
// causes call it `name`.
ReplacementOptions NewCatalogueOptions(const FileInfo& catalogue_info, const std::string& name) {
  ReplacementOptions options;
  options.name = name;
  options.permissions = catalogue_info.permissions & kAllPermissions;
  options.keep_owner = true;
  options.owner = catalogue_info.owner;
  options.group = catalogue_info.group;
  options.slot = RemovalSlot::kCatalogue;
  return options;
}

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
// marked deleted and reporting each on the screen, while the rewrite meter
// fills.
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

// The part of the new catalogue's image held in memory while it is built;
// the rest is in the new file already. A window instead of the whole image
// spares the fresh pages of a second copy of the catalogue.
constexpr std::size_t kImageWindow = std::size_t{1} << 16;

// Writes the new catalogue's image to `new_catalogue` as it is built: the
// sorted table's records from record 2 (see RewriteSorted), then the
// control header rebuilt with the carried value of `header_text`. Raises
// for a write that fails.
void WriteSortedImage(Console& console, FileSystem& file_system,
                      const ReplacementFile& new_catalogue, const IndexTable& table, int count,
                      LoadedRecords& records, const Text& header_text) {
  CatalogueImage image(kImageWindow, [&](std::string_view bytes, std::size_t offset) {
    WriteWholeAt(file_system, new_catalogue.fd(), bytes, static_cast<FileOffset>(offset),
                 new_catalogue.name());
  });
  image.Put(1, PlaceholderHeader());
  const Rewritten rewritten = RewriteSorted(console, table, count, records, image);
  const float carried_value =
      ToSingle(ReadCarriedValue(header_text), PlaceOf(kCarriedValueField, kHeaderRecord));
  image.Put(1, BuildControlHeader(static_cast<float>(rewritten.written), 0, rewritten.amount_sum,
                                  carried_value, " "));
  image.Finish();
}

// The line on standard error for a file set aside that could not be
// removed: what it holds, and who removes it.
std::string LeftoverLine(const Leftover& leftover) {
  const char* holds = leftover.holds == Leftover::Holds::kEarlierBackup
                          ? "the earlier volmark.bak"
                          : "the catalogue as it was before the sort, as volmark.bak does";
  return leftover.path + ": left behind, as it could not be removed (" + ErrorText(leftover.error) +
         "); it holds " + holds +
         (leftover.next_run_removes ? ", and the next sort here removes it"
                                    : "; it may be removed by hand");
}

// Puts the backup and `new_catalogue` in place and notes that they are; a
// file set aside that stays is noted for standard error, also when the run
// fails after the result was in place. Raises as PutInPlace::Put.
void PutBothInPlace(PutInPlace& put_in_place, ReplacementFile& new_catalogue, RunNotes& notes) {
  std::vector<Leftover> leftovers;
  const auto tell = [&] {
    for (const Leftover& leftover : leftovers) notes.lines.push_back(LeftoverLine(leftover));
  };
  try {
    put_in_place.Put(new_catalogue, leftovers);
  } catch (...) {
    tell();
    throw;
  }
  tell();
  notes.catalogue_sorted = true;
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

Ending RunSort(Console& console, FileTable& files, const AcceptedCatalogue& checked,
               RunNotes& notes) {
  FileSystem& file_system = files.file_system();
  const std::string catalogue_path = files.HostPathOf(kCatalogueFile);

  // From here to the end no other run copies or rewrites this catalogue or
  // writes this directory's volmark.bak; the file is read once, and judged
  // again from what was read; what killed runs left is cleared.
  const RunLock lock(file_system, files.DescriptorOf(kCatalogueFile), catalogue_path);
  // From here the run holds the catalogue by the lock's descriptor alone,
  // and leases it where it can: another program that begins to open it
  // waits until the run has let it go, and the run learns of that.
  const FileAccess access = files.AccessOf(kCatalogueFile);
  files.CloseFile(kCatalogueFile);
  const WriteLease lease(file_system, lock.catalogue_fd());
  LoadedCatalogue loaded(file_system, lock, checked.given_name);
  const AcceptedCatalogue catalogue = JudgedFromLoaded(checked, loaded);
  DirectoryListings listings(file_system);
  const SortNames names = ResolveSortNames(file_system, catalogue_path, listings);
  RemoveLeftoverReplacements(file_system, {names.catalogue, names.backup}, listings);

  IndexTable table;
  const LoadResult load = LoadAndSort(console, loaded.records, catalogue, IndexKey::kName, table);
  const int count = load.count;
  const RecordsLeftOut left_out = LeftOutOf(load, loaded.records);

  // Nothing is changed unless the catalogue can be rewritten safely.
  ShowCopying(console, catalogue);
  RefuseUnsafeRewrite(file_system, access, catalogue.given_name, names.backup, loaded);
  lease.FailIfBroken();

  std::unique_ptr<ReplacementFile> backup = WriteBackup(console, file_system, loaded, names.backup);
  PutInPlace put_in_place(file_system, loaded.file, lease, *backup);
  ReplacementFile new_catalogue(file_system, names.catalogue,
                                NewCatalogueOptions(loaded.file.info, catalogue.given_name));
  // A name that the backup could not take is refused now, before the
  // rewrite.
  backup->CheckReplaceable();

  WriteSortedImage(console, file_system, new_catalogue, table, count, loaded.records,
                   catalogue.header_text);

  PutBothInPlace(put_in_place, new_catalogue, notes);
  if (left_out.hold_text) notes.lines.push_back(LeftOutNotice(catalogue.given_name, left_out));
  return Ending::kFinished;
}

}  // namespace quiv
