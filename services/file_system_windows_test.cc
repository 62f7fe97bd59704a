// The Windows file system's own tests: they reach the host through the wide
// calls, in a scratch directory of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "services/file_system.h"
#include "tests/test_files.h"

namespace quiv {
namespace {

constexpr mode_t kMode = 0644;

class FileSystemWindowsTest : public ::testing::Test {
 protected:
  // Opens `name` in the scratch directory; the descriptor or -1.
  int OpenIn(const std::string& name, int flags) { return files_.Open(dir_ / name, flags, kMode); }

  std::string ReadWhole(int fd) {
    std::string bytes(256, '\0');
    const ssize_t got = files_.Pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }

  PosixFileSystem files_;
  testing::ScratchDir dir_;
};

// A new file is made only where none stands, written at an offset and read
// back; its identity is that of its name and no other file's.
TEST_F(FileSystemWindowsTest, ExclusiveCreateWriteAtAnOffsetAndIdentity) {
  const int fd = OpenIn("new.dat", O_RDWR | O_CREAT | O_EXCL);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenIn("new.dat", O_RDWR | O_CREAT | O_EXCL), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(files_.Pwrite(fd, "tail", 4, 6), 4);
  ASSERT_EQ(files_.Pwrite(fd, "head", 4, 0), 4);
  EXPECT_EQ(files_.Fsync(fd), 0);
  EXPECT_EQ(ReadWhole(fd), std::string("head\0\0tail", 10));

  testing::WriteFile(dir_ / "other.dat", "other");
  struct stat opened, named, other;
  ASSERT_EQ(files_.Fstat(fd, &opened), 0);
  ASSERT_EQ(files_.Stat(dir_ / "new.dat", &named), 0);
  ASSERT_EQ(files_.Lstat(dir_ / "other.dat", &other), 0);
  EXPECT_EQ(opened.st_size, 10);
  EXPECT_TRUE(S_ISREG(opened.st_mode));
  EXPECT_TRUE(SameFile(opened, named));
  EXPECT_FALSE(SameFile(opened, other));
  EXPECT_EQ(files_.Close(fd), 0);

  EXPECT_EQ(OpenIn("missing.dat", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(OpenIn("new.dat", O_RDONLY | O_DIRECTORY), -1);
  EXPECT_EQ(errno, ENOTDIR);
}

// The run lock of a file or a directory is held by one descriptor and
// refused to every other one until that is closed; a locked
// file is still read and written through other descriptors.
TEST_F(FileSystemWindowsTest, TheRunLockHoldsOffEveryOtherDescriptor) {
  testing::WriteFile(dir_ / "cat.dat", "catalogue");
  for (const int flags : {O_RDONLY, O_RDONLY | O_DIRECTORY}) {
    SCOPED_TRACE(flags);
    const std::string name = (flags & O_DIRECTORY) != 0 ? "." : "cat.dat";
    const int first = OpenIn(name, flags);
    const int second = OpenIn(name, flags);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(files_.Flock(first, LOCK_EX | LOCK_NB), 0);
    const int copy = files_.Dup(first);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(files_.Flock(second, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    if ((flags & O_DIRECTORY) == 0) {
      EXPECT_EQ(ReadWhole(second), "catalogue");
      const int writer = OpenIn(name, O_RDWR);
      EXPECT_EQ(files_.Pwrite(writer, "C", 1, 0), 1);
      files_.Close(writer);
    }
    EXPECT_EQ(files_.Close(first), 0);
    EXPECT_EQ(files_.Close(copy), 0);
    EXPECT_EQ(files_.Flock(second, LOCK_EX | LOCK_NB), 0);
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
  const int held = OpenIn("volmark.dat", O_RDWR);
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
  EXPECT_EQ(OpenIn("held.dat", O_RDWR), -1);
  EXPECT_EQ(errno, EBUSY);
  CloseHandle(other);

  ASSERT_TRUE(SetFileAttributesW(read_only_name.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(OpenIn("read-only.dat", O_RDWR), -1);
  EXPECT_EQ(errno, EACCES);
  const int fd = OpenIn("read-only.dat", O_RDONLY);
  ASSERT_GE(fd, 0);
  struct stat info;
  ASSERT_EQ(files_.Fstat(fd, &info), 0);
  EXPECT_EQ(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0);
  files_.Close(fd);
  SetFileAttributesW(read_only_name.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(testing::ReadFile(dir_ / "held.dat"), "held");
  EXPECT_EQ(testing::ReadFile(dir_ / "read-only.dat"), "read only");
}

// Names go to Windows as UTF-16 and come back from a listing as UTF-8, by
// `/` or `\`.
TEST_F(FileSystemWindowsTest, NamesAreUnicodeEitherWayOfSlash) {
  const std::string name = "\xC3\x84rger \xE2\x96\x91.dat";  // "Ärger ░.dat"
  const int fd = files_.Open(dir_.path() + "\\" + name, O_RDWR | O_CREAT | O_EXCL, kMode);
  ASSERT_GE(fd, 0);
  files_.Close(fd);
  struct stat info;
  EXPECT_EQ(files_.Stat(dir_ / name, &info), 0);
  const auto names = files_.ListDirectory(dir_.path());
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, std::vector<std::string>{name});
  EXPECT_EQ(files_.Unlink(dir_ / name), 0);
  EXPECT_FALSE(files_.ListDirectory(dir_ / "missing").has_value());
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace quiv
