// The sort's cases that need what only a POSIX host has: a catalogue
// reached through a symbolic link, and its permission bits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/sort_job.h"
#include "tests/in_process_program.h"
#include "tests/support/forwarding_file_system.h"

namespace quiv::testing {
namespace {

TEST(RamSortRunLinkTest, CatalogueReachedThroughALinkIsRewrittenWhereItPoints) {
  InProcessProgram program;
  std::filesystem::create_directory(program.dir() / "store");
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 10; i > 0; --i) records.push_back(DataRecord("K" + std::to_string(i + 10)));
  WriteFile(program.dir() / "store/real.dat", CatalogueBytes(records));
  ASSERT_EQ(::chmod((program.dir() / "store/real.dat").c_str(), 0640), 0);
  std::filesystem::create_symlink("store/real.dat", program.dir() / "LINK.DAT");
  ASSERT_EQ(program.Run({"link.dat"}), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(program.dir() / "LINK.DAT"));
  const auto result = RecordTexts(ReadFile(program.dir() / "store/real.dat"));
  EXPECT_EQ(result[1].substr(0, 3), "K11");
  struct stat info;
  ASSERT_EQ(::stat((program.dir() / "store/real.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(NameSet(program.dir() / "store"), (std::set<std::string>{"real.dat"}));
}

// Notes the directories listed and the links read, by the paths asked for.
class NameLookups : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    listed.push_back(path.empty() ? "." : path);
    return ForwardingFileSystem::ListDirectory(path);
  }
  std::optional<std::string> ReadLink(const std::string& path) override {
    links_read.push_back(path);
    return ForwardingFileSystem::ReadLink(path);
  }
  std::vector<std::string> listed;
  std::vector<std::string> links_read;
};

// The catalogue typed in another case and reached through a link, an
// earlier backup as VOLMARK.BAK, a killed run's leftover beside each: every
// name is resolved once, and no directory is listed more than twice (the
// check's case-blind lookup of the catalogue, and once under the lock).
TEST(RamSortRunLinkTest, EachNameIsResolvedOnceAndNoDirectoryListedMoreThanTwice) {
  InProcessProgram program;
  std::filesystem::create_directory(program.dir() / "store");
  std::vector<std::string> records{MarkedHeader()};
  for (int i = 10; i > 0; --i) records.push_back(DataRecord("K" + std::to_string(i + 10)));
  const std::string bytes = CatalogueBytes(records);
  WriteFile(program.dir() / "store/real.dat", bytes);
  std::filesystem::create_symlink("store/real.dat", program.dir() / "LINK.DAT");
  WriteFile(program.dir() / "VOLMARK.BAK", "the backup of an earlier run");
  WriteFile(program.dir() / ".VOLMARK.BAK.new-1-0", "left by a killed run");
  WriteFile(program.dir() / "store/.real.dat.new-1-0", "left by a killed run");
  HostFileSystem real;
  NameLookups lookups(real);
  ASSERT_EQ(program.Run({"link.dat"}, lookups), 0);
  EXPECT_EQ(ReadFile(program.dir() / "VOLMARK.BAK"), bytes);
  EXPECT_EQ(NameSet(program.dir().path()),
            (std::set<std::string>{"LINK.DAT", "VOLMARK.BAK", "store"}));
  EXPECT_EQ(NameSet(program.dir() / "store"), (std::set<std::string>{"real.dat"}));
  EXPECT_EQ(lookups.links_read, std::vector<std::string>{"LINK.DAT"});
  for (const std::string& directory : {std::string("."), std::string("store")}) {
    EXPECT_LE(std::count(lookups.listed.begin(), lookups.listed.end(), directory), 2) << directory;
  }
}

}  // namespace
}  // namespace quiv::testing
