#include "services/replacement_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/forwarding_file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

// A file already at the first new name (here a hard link that someone put
// there to have another file written through) is never opened: the next name is
// taken, and the file behind the link keeps its bytes.
TEST(ReplacementFileTest, ANameAlreadyTakenIsNeverWrittenButPassedOver) {
  testing::ScratchDir dir;
  testing::WriteFile(dir / "victim", "precious");
  HostFileSystem host;
  const std::string stem = dir / (".target.new-" + std::to_string(host.ProcessNumber()) + "-");
  const std::string first = stem + "0";
  std::filesystem::create_hard_link(dir / "victim", first);
  {
    ReplacementFile file(host, dir / "target", ReplacementOptions{});
    EXPECT_EQ(file.path(), stem + "1");
    ASSERT_EQ(host.WriteAt(file.fd(), "new", 3, 0), 3);
    file.TakeNameKeepingReplaced(true);
    ASSERT_TRUE(file.DropReplaced());
  }
  EXPECT_EQ(testing::ReadFile(dir / "target"), "new");
  EXPECT_EQ(testing::ReadFile(dir / "victim"), "precious");
  EXPECT_EQ(testing::ReadFile(first), "precious");
}

// A host that tells no owners (as Windows), in a shared directory.
class WithoutOwners : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int ExaminePath(const std::string& path, FileInfo* info) override {
    return Unowned(ForwardingFileSystem::ExaminePath(path, info), info);
  }
  int ExamineEntry(const std::string& path, FileInfo* info) override {
    return Unowned(ForwardingFileSystem::ExamineEntry(path, info), info);
  }
  std::optional<UserId> CurrentUser() override { return std::nullopt; }

 private:
  static int Unowned(int result, FileInfo* info) {
    info->owner.reset();
    info->group.reset();
    if (info->kind == FileKind::kDirectory) info->permissions |= kSticky;
    return result;
  }
};

// Where no owner is known, a killed run's new file counts as the user's
// own, which the next run removes, and no file is another user's in a
// shared directory.
TEST(ReplacementFileTest, WithoutOwnersLeftoversAreRemovedAndNoFileIsAnotherUsers) {
  testing::ScratchDir dir;
  testing::WriteFile(dir / "target", "the file");
  testing::WriteFile(dir / ".target.new-5-0", "left by a killed run");
  HostFileSystem host;
  WithoutOwners files(host);
  DirectoryListings listings(files);
  RemoveLeftoverReplacements(files, {dir / "target"}, listings);
  EXPECT_EQ(testing::Names(dir.path()), std::vector<std::string>{"target"});
  ReplacementFile file(files, dir / "target", ReplacementOptions{});
  EXPECT_NO_THROW(file.CheckReplaceable());
}

}  // namespace
}  // namespace quiv
