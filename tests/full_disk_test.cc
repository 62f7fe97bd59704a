// A sort on a file system with too little room: the run ends in the error
// handler (exit code 1) with the catalogue file unchanged and no new file
// left. As root the test mounts a small file system of its own (tmpfs of
// 200 KiB) so that the disk fills for real: once with room for the backup
// but not for the rewrite, once with too little room even for the backup.
// Elsewhere the file size limit of the program's process stands in for the
// full disk (writes then fail with EFBIG), which stops the backup copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/quivsort_runner.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

std::string Catalogue(int data_records) {
  std::vector<std::string> records = {MarkedHeader()};
  for (int i = 0; i < data_records; ++i) {
    records.push_back(
        DataRecord("N" + std::to_string((i * 7919) % 100000), std::to_string(i % 50)));
  }
  return CatalogueBytes(records);
}

// A tmpfs of `size` mounted at `path` for the object's life.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, const std::string& size) : path_(path) {
    std::filesystem::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

// The entries of `directory` other than the catalogue and the backup.
std::vector<std::string> Strays(const std::string& directory) {
  std::vector<std::string> strays;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name != "volmark.dat" && name != "volmark.bak") strays.push_back(name);
  }
  return strays;
}

// Prints one summary line of a run's outcome on the full device: `what` names
// the case.
void PrintOutcome(const std::string& what, const RunResult& run, const std::string& directory,
                  const std::string& original) {
  const std::string backup_path = directory + "/volmark.bak";
  const char* backup = !std::filesystem::exists(backup_path) ? "none"
                       : ReadFile(backup_path) == original   ? "the complete copy"
                                                             : "damaged";
  std::cout << "[ disk     ] " << what << ": exit " << run.exit_code << ", catalogue "
            << (ReadFile(directory + "/volmark.dat") == original ? "unchanged" : "changed")
            << ", volmark.bak " << backup << ", " << Strays(directory).size()
            << " new files left\n";
}

void ExpectRefusedUnchanged(const RunResult& run, const std::string& directory,
                            const std::string& original) {
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("The QUIVSORT program could not function...\n"
                         "Press any key to return to QUIV\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFile(directory + "/volmark.dat"), original);
  EXPECT_EQ(Strays(directory), std::vector<std::string>{});
}

TEST(FullDiskTest, ARewriteWithoutRoomLeavesTheCatalogueUnchanged) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  ScratchDir dir;
  SmallFileSystem small(dir / "small", "200k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << small.error();
  const std::string directory = dir / "small";

  // 96,080 bytes: the backup fits in the 204,800 bytes, the rewrite not.
  const std::string original = Catalogue(1200);
  WriteFile(directory + "/volmark.dat", original);
  const RunResult run = RunQuivsort({"volmark.dat"}, directory, "x");
  PrintOutcome("a catalogue of " + std::to_string(original.size()) +
                   " bytes on 200 KiB, room for the backup only",
               run, directory, original);
  ExpectRefusedUnchanged(run, directory, original);
  EXPECT_EQ(ReadFile(directory + "/volmark.bak"), original) << "the backup was made in full";
  // The cause names the catalogue as given, never the run's own new file.
  EXPECT_EQ(run.err, "quivsort: volmark.dat: cannot write to it: " +
                         std::string(std::strerror(ENOSPC)) + "\n");
}

TEST(FullDiskTest, ABackupWithoutRoomLeavesTheCatalogueUnchanged) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  ScratchDir dir;
  SmallFileSystem small(dir / "small", "200k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << small.error();
  const std::string directory = dir / "small";

  // 120,080 bytes: not even the backup fits beside it.
  const std::string original = Catalogue(1500);
  WriteFile(directory + "/volmark.dat", original);
  const RunResult run = RunQuivsort({"volmark.dat"}, directory, "x");
  PrintOutcome("a catalogue of " + std::to_string(original.size()) +
                   " bytes on 200 KiB, no room for the backup",
               run, directory, original);
  ExpectRefusedUnchanged(run, directory, original);
  EXPECT_EQ(run.err, "quivsort: volmark.bak: cannot write to it: " +
                         std::string(std::strerror(ENOSPC)) + "\n");
}

TEST(FullDiskTest, AFileSizeLimitStopsTheBackupAndChangesNothing) {
  ScratchDir dir;
  const std::string original = Catalogue(1200);
  WriteFile(dir / "volmark.dat", original);

  // The limit and the ignored signal pass to the program; this process
  // writes no file meanwhile.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  limit.rlim_cur = original.size() / 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
  const RunResult run = RunQuivsort({"volmark.dat"}, dir.path(), "x");
  ::signal(SIGXFSZ, previous);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

  PrintOutcome(
      "a file size limit of half a catalogue of " + std::to_string(original.size()) + " bytes", run,
      dir.path(), original);
  ExpectRefusedUnchanged(run, dir.path(), original);
  EXPECT_EQ(run.err, "quivsort: volmark.bak: cannot write to it: " +
                         std::string(std::strerror(EFBIG)) + "\n");
}

}  // namespace
}  // namespace quiv::testing
