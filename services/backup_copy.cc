#include "services/backup_copy.h"

#include <string>

#include "services/code_page.h"
#include "services/host_path.h"
#include "services/whole_file.h"

namespace quiv {

namespace {

// A link at the target is replaced, never written through.
constexpr bool kCopyFollowsLinks = false;

}  // namespace

std::unique_ptr<ReplacementFile> CopyToNewFile(FileSystem& file_system,
                                               std::string_view source_bytes, mode_t mode,
                                               const Text& target) {
  const std::string target_path = ResolveHostPath(file_system, target);
  ReplacementOptions options;
  options.follow_links = kCopyFollowsLinks;
  options.mode = mode & 0777;
  options.slot = RemovalSlot::kBackup;
  options.name = NameToUtf8(target);
  auto copy = std::make_unique<ReplacementFile>(file_system, target_path, options);
  WriteWholeAt(file_system, copy->fd(), source_bytes, 0, copy->name());
  copy->StartWriteback();
  return copy;
}

void RemoveLeftoverCopies(FileSystem& file_system, const Text& target) {
  RemoveLeftoverReplacements(file_system, ResolveHostPath(file_system, target), kCopyFollowsLinks);
}

}  // namespace quiv
