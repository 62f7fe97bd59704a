/*
 * Writes bytes already in memory to a new replacement file and hands that back uncommitted, so the
 * caller still has to sync it and give it the target's name.
 */
#include "services/backup_copy.h"

#include "services/whole_file.h"

namespace quiv {

std::unique_ptr<ReplacementFile> CopyToNewFile(FileSystem& file_system,
                                               std::string_view source_bytes,
                                               Permissions permissions,
                                               const std::string& target_path,
                                               const std::string& name) {
  ReplacementOptions options;
  // Bits outside the access permissions are dropped: a mode of 04750 becomes 0750.
  options.permissions = permissions & kAccessPermissions;
  options.slot = RemovalSlot::kBackup;
  options.name = name;
  auto copy = std::make_unique<ReplacementFile>(file_system, target_path, options);
  WriteWholeAt(file_system, copy->fd(), source_bytes, 0, copy->name());
  copy->StartWriteback();
  return copy;
}

}  // namespace quiv
