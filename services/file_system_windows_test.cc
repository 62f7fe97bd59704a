// The Windows file system's own tests: they reach the host through the wide
// calls, in a scratch directory of their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "services/error_text.h"
#include "services/file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

class FileSystemWindowsTest : public ::testing::Test {
 protected:
  // Opens `name` in the scratch directory; the descriptor or -1.
  int OpenIn(const std::string& name, const OpenOptions& options) {
    return files_.Open(dir_ / name, options);
  }

  std::string ReadWhole(int fd) {
    std::string bytes(256, '\0');
    const std::ptrdiff_t got = files_.ReadAt(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }

  HostFileSystem files_;
  testing::ScratchDir dir_;
};

// A new file is made only where none stands, written at an offset and read
// back; its identity is that of its name and no other file's. A directory
// opened as a file is refused as a directory, not for want of access.
TEST_F(FileSystemWindowsTest, ExclusiveCreateWriteAtAnOffsetAndIdentity) {
  const OpenOptions exclusive{.access = Access::kReadWrite, .creation = Creation::kExclusive};
  const int fd = OpenIn("new.dat", exclusive);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenIn("new.dat", exclusive), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(files_.WriteAt(fd, "tail", 4, 6), 4);
  ASSERT_EQ(files_.WriteAt(fd, "head", 4, 0), 4);
  EXPECT_EQ(files_.Flush(fd), 0);
  EXPECT_EQ(ReadWhole(fd), std::string("head\0\0tail", 10));

  testing::WriteFile(dir_ / "other.dat", "other");
  FileInfo opened, named, other;
  ASSERT_EQ(files_.Examine(fd, &opened), 0);
  ASSERT_EQ(files_.ExaminePath(dir_ / "new.dat", &named), 0);
  ASSERT_EQ(files_.ExamineEntry(dir_ / "other.dat", &other), 0);
  EXPECT_EQ(opened.size, 10);
  EXPECT_EQ(opened.kind, FileKind::kRegular);
  EXPECT_EQ(opened.owner, std::nullopt);
  EXPECT_TRUE(SameFile(opened, named));
  EXPECT_FALSE(SameFile(opened, other));
  EXPECT_EQ(files_.Close(fd), 0);

  EXPECT_EQ(OpenIn("missing.dat", {}), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(OpenIn("new.dat", {.must_be_directory = true}), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(OpenIn(".", {.access = Access::kReadWrite}), -1);
  EXPECT_EQ(errno, EISDIR);
}

// The run lock of a file or a directory is held by one descriptor and
// refused to every other one until that is closed; a locked
// file is still read and written through other descriptors.
TEST_F(FileSystemWindowsTest, TheRunLockHoldsOffEveryOtherDescriptor) {
  testing::WriteFile(dir_ / "cat.dat", "catalogue");
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory);
    const std::string name = directory ? "." : "cat.dat";
    const OpenOptions options{.must_be_directory = directory};
    const int first = OpenIn(name, options);
    const int second = OpenIn(name, options);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(files_.LockForRun(first, RunLockRequest::kTryExclusive), 0);
    const int copy = files_.Duplicate(first);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(files_.LockForRun(second, RunLockRequest::kTryExclusive), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    if (!directory) {
      EXPECT_EQ(ReadWhole(second), "catalogue");
      const int writer = OpenIn(name, {.access = Access::kReadWrite});
      EXPECT_EQ(files_.WriteAt(writer, "C", 1, 0), 1);
      files_.Close(writer);
    }
    EXPECT_EQ(files_.Close(first), 0);
    EXPECT_EQ(files_.Close(copy), 0);
    EXPECT_EQ(files_.LockForRun(second, RunLockRequest::kTryExclusive), 0);
    files_.Close(second);
  }
  EXPECT_EQ(testing::ReadFile(dir_ / "cat.dat"), "Catalogue");
}

// A new file takes the name of one this program holds open (as the sort's
// new catalogue takes the catalogue's), with or without a file there before,
// and the open file still reads as it was; a name that differs from the
// replaced one only in case keeps the replaced one's spelling; a swap of two names is not there,
// and a rename that must not replace refuses to.
TEST_F(FileSystemWindowsTest, ANewFileTakesTheNameOfAnOpenOne) {
  testing::WriteFile(dir_ / "volmark.dat", "old catalogue");
  testing::WriteFile(dir_ / "new.tmp", "new catalogue");
  testing::WriteFile(dir_ / "backup.tmp", "backup");
  const int held = OpenIn("volmark.dat", {.access = Access::kReadWrite});
  ASSERT_GE(held, 0);

  EXPECT_EQ(files_.Exchange(dir_ / "new.tmp", dir_ / "volmark.dat"), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(files_.RenameNoReplace(dir_ / "new.tmp", dir_ / "volmark.dat"), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(files_.Rename(dir_ / "new.tmp", dir_ / "VOLMARK.DAT"), 0);
  EXPECT_EQ(testing::ReadFile(dir_ / "volmark.dat"), "new catalogue");
  EXPECT_EQ(ReadWhole(held), "old catalogue");
  EXPECT_EQ(files_.Close(held), 0);

  ASSERT_EQ(files_.RenameNoReplace(dir_ / "backup.tmp", dir_ / "volmark.bak"), 0);
  testing::WriteFile(dir_ / "backup.tmp", "second backup");
  ASSERT_EQ(files_.Rename(dir_ / "backup.tmp", dir_ / "volmark.bak"), 0);
  EXPECT_EQ(testing::ReadFile(dir_ / "volmark.bak"), "second backup");

  auto names = files_.ListDirectory(dir_.path());
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
}

// A file another program holds open without sharing, or a read-only one,
// is refused for writing and left as it was.
TEST_F(FileSystemWindowsTest, AFileHeldWithoutSharingOrReadOnlyIsRefused) {
  testing::WriteFile(dir_ / "held.dat", "held");
  testing::WriteFile(dir_ / "read-only.dat", "read only");
  std::wstring held_name(dir_.path().begin(), dir_.path().end());
  std::wstring read_only_name = held_name + L"\\read-only.dat";
  held_name += L"\\held.dat";
  HANDLE other = CreateFileW(held_name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenIn("held.dat", {.access = Access::kReadWrite}), -1);
  EXPECT_EQ(errno, kHeldByAnotherProgram);
  EXPECT_EQ(files_.Rename(dir_ / "read-only.dat", dir_ / "held.dat"), -1);
  EXPECT_EQ(errno, kHeldByAnotherProgram);
  CloseHandle(other);

  ASSERT_TRUE(SetFileAttributesW(read_only_name.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(OpenIn("read-only.dat", {.access = Access::kReadWrite}), -1);
  EXPECT_EQ(errno, EACCES);
  const int fd = OpenIn("read-only.dat", {});
  ASSERT_GE(fd, 0);
  FileInfo info;
  ASSERT_EQ(files_.Examine(fd, &info), 0);
  EXPECT_EQ(info.permissions & kAnyoneWrites, 0u);
  files_.Close(fd);
  SetFileAttributesW(read_only_name.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(testing::ReadFile(dir_ / "held.dat"), "held");
  EXPECT_EQ(testing::ReadFile(dir_ / "read-only.dat"), "read only");
}

// Names go to Windows as UTF-16 and come back from a listing as UTF-8, by
// `/` or `\`.
TEST_F(FileSystemWindowsTest, NamesAreUnicodeEitherWayOfSlash) {
  const std::string name = "\xC3\x84rger \xE2\x96\x91.dat";  // "Ärger ░.dat"
  const int fd = files_.Open(dir_.path() + "\\" + name,
                             {.access = Access::kReadWrite, .creation = Creation::kExclusive});
  ASSERT_GE(fd, 0);
  files_.Close(fd);
  FileInfo info;
  EXPECT_EQ(files_.ExaminePath(dir_ / name, &info), 0);
  const auto names = files_.ListDirectory(dir_.path());
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, std::vector<std::string>{name});
  EXPECT_EQ(files_.Remove(dir_ / name), 0);
  EXPECT_FALSE(files_.ListDirectory(dir_ / "missing").has_value());
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace quiv
