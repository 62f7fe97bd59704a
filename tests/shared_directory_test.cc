// The built program sorting in a directory that other files and other users
// share. Whatever stands at volmark.bak before the run (a link to a file
// elsewhere, a dangling link, a FIFO, a directory, an empty file, another
// user's file) is never opened for writing or written through: it stays
// byte for byte, and is either replaced by the complete backup or, where it
// cannot be replaced, the run fails before the rewrite with nothing
// changed. The backup and the new catalogue get the catalogue's permission
// bits whatever the umask (never set-user-ID or set-group-ID), and the new
// catalogue its owner. The unfinished new files that killed runs left are
// removed by the next run, and nothing else is.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_files.h"

namespace quiv::testing {
namespace {

constexpr uid_t kNobody = 65534;

struct Options {
  std::optional<uid_t> user;  // run as this user (and group) instead
  mode_t umask = 022;
};

struct Outcome {
  int exit_code = -1;  // the exit status, 128 + signal, or -1 after the time-out
  std::string err;
};

// Runs the program on volmark.dat in `directory` with standard input and
// output /dev/null and standard error captured; a run still going after 10
// seconds is killed.
Outcome RunSort(const std::string& directory, const Options& options = {}) {
  ScratchDir logs;
  const std::string err_path = logs / "err";
  if (options.user) ::chmod(logs.path().c_str(), 0777);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    ::umask(options.umask);
    if (options.user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
          ::setuid(*options.user) != 0) {
        ::_exit(125);
      }
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(QUIV_PROGRAM, QUIV_PROGRAM, "volmark.dat", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  outcome.err = ReadFile(err_path);
  return outcome;
}

std::string Original() { return MixedCatalogue(40, 4, 40, "4"); }

// The sorted result of the original, from a run alone.
const std::string& Sorted() {
  static const std::string sorted = [] {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Original());
    EXPECT_EQ(RunSort(dir.path()).exit_code, 0);
    return ReadFile(dir / "volmark.dat");
  }();
  return sorted;
}

struct stat LinkInfo(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// Whether the program can be run by user nobody here.
bool NobodyCanRun() {
  if (::geteuid() != 0) return false;
  ScratchDir dir;
  ::chmod(dir.path().c_str(), 0777);
  return RunSort(dir.path(), {kNobody}).exit_code == 2;  // the missing catalogue, made empty
}

TEST(SharedDirectoryTest, WhatStoodAtVolmarkBakIsNeverWrittenThrough) {
  ScratchDir elsewhere;
  const std::string target = elsewhere / "someone's file";
  WriteFile(target, "a file outside the directory");

  struct Case {
    const char* name;
    std::function<void(const ScratchDir& dir)> plant;
    bool replaced;  // volmark.bak becomes the backup; otherwise the run fails before the rewrite
  };
  const std::vector<Case> cases = {
      {"a symbolic link to a file elsewhere",
       [&](const ScratchDir& dir) {
         ASSERT_EQ(::symlink(target.c_str(), (dir / "volmark.bak").c_str()), 0);
       },
       true},
      {"a dangling symbolic link",
       [&](const ScratchDir& dir) {
         ASSERT_EQ(::symlink((elsewhere / "not there").c_str(), (dir / "volmark.bak").c_str()), 0);
       },
       true},
      {"a FIFO", [](const ScratchDir& dir) { ::mkfifo((dir / "volmark.bak").c_str(), 0644); },
       true},
      {"an empty file", [](const ScratchDir& dir) { WriteFile(dir / "volmark.bak", ""); }, true},
      {"a second name of a file elsewhere",
       [&](const ScratchDir& dir) {
         ASSERT_EQ(::link(target.c_str(), (dir / "volmark.bak").c_str()), 0);
       },
       true},
      {"a directory holding a file",
       [](const ScratchDir& dir) {
         std::filesystem::create_directory(dir / "volmark.bak");
         WriteFile(dir / "volmark.bak/inside", "kept");
       },
       false},
  };
  std::string figures;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("volmark.bak is ") + c.name);
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", Original());
    c.plant(dir);
    const Outcome outcome = RunSort(dir.path());
    ASSERT_NE(outcome.exit_code, -1) << "the run hung";
    const struct stat backup = LinkInfo(dir / "volmark.bak");
    if (c.replaced) {
      EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
      EXPECT_EQ(ReadFile(dir / "volmark.dat"), Sorted());
      // Only a file of its own is read: what stood there (a FIFO) would hold
      // the read until a writer came.
      const bool own_file = S_ISREG(backup.st_mode) && backup.st_nlink == 1;
      EXPECT_TRUE(own_file) << "volmark.bak is not a file of its own";
      if (own_file) {
        EXPECT_EQ(ReadFile(dir / "volmark.bak"), Original());
      }
    } else {
      EXPECT_EQ(outcome.exit_code, 1);
      EXPECT_NE(outcome.err.find("volmark.bak"), std::string::npos) << outcome.err;
      EXPECT_EQ(ReadFile(dir / "volmark.dat"), Original());
      EXPECT_TRUE(S_ISDIR(backup.st_mode));
      EXPECT_EQ(ReadFile(dir / "volmark.bak/inside"), "kept");
      EXPECT_EQ(Names(dir / "volmark.bak"), std::vector<std::string>{"inside"});
    }
    EXPECT_EQ(ReadFile(target), "a file outside the directory");
    EXPECT_EQ(Names(elsewhere.path()), std::vector<std::string>{"someone's file"});
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
    figures += std::string("\n[ at bak   ] ") + c.name + ": exit " +
               std::to_string(outcome.exit_code) +
               (c.replaced ? ", replaced by the backup" : ", nothing changed") +
               ", what it led to unchanged";
  }
  std::cout << figures.substr(1) << "\n";
}

TEST(SharedDirectoryTest, AnotherUsersFileAtVolmarkBakInAStickyDirectoryStays) {
  if (!NobodyCanRun()) GTEST_SKIP() << "needs root and a program that user nobody may run";
  ScratchDir dir;
  ::chmod(dir.path().c_str(), 01777);  // like /tmp: anyone may add files, only owners remove them
  WriteFile(dir / "volmark.dat", Original());
  ASSERT_EQ(::chown((dir / "volmark.dat").c_str(), kNobody, kNobody), 0);
  ::chmod((dir / "volmark.dat").c_str(), 0600);
  WriteFile(dir / "volmark.bak", "root's own file");
  ::chmod((dir / "volmark.bak").c_str(), 0666);  // anyone may write it; the program must not
  const struct stat before = LinkInfo(dir / "volmark.bak");

  const Outcome outcome = RunSort(dir.path(), {kNobody});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_NE(outcome.err.find("volmark.bak"), std::string::npos) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "volmark.dat"), Original());
  EXPECT_EQ(ReadFile(dir / "volmark.bak"), "root's own file");
  const struct stat after = LinkInfo(dir / "volmark.bak");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"volmark.bak", "volmark.dat"}));
  std::cout << "[ at bak   ] root's file in a sticky directory, run as nobody: exit "
            << outcome.exit_code << ", nothing changed\n";
}

TEST(SharedDirectoryTest, TheBackupAndTheNewCatalogueHaveTheCataloguesPermissions) {
  for (const mode_t mode : {0600, 0640, 0644, 02640, 04750}) {
    for (const mode_t mask : {022, 077}) {
      SCOPED_TRACE("catalogue mode " + std::to_string(mode) + " (octal " + ([&] {
                     char b[8];
                     std::snprintf(b, sizeof b, "%o", mode);
                     return std::string(b);
                   })() +
                   "), umask " + std::to_string(mask));
      ScratchDir dir;
      WriteFile(dir / "volmark.dat", Original());
      ::chmod((dir / "volmark.dat").c_str(), mode);
      const Outcome outcome = RunSort(dir.path(), {std::nullopt, mask});
      ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
      EXPECT_EQ(LinkInfo(dir / "volmark.bak").st_mode & 07777, mode & 0777);
      EXPECT_EQ(LinkInfo(dir / "volmark.dat").st_mode & 07777, mode & 0777);
    }
  }
}

TEST(SharedDirectoryTest, TheNewCatalogueKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ScratchDir dir;
  WriteFile(dir / "volmark.dat", Original());
  ASSERT_EQ(::chown((dir / "volmark.dat").c_str(), kNobody, kNobody), 0);
  ::chmod((dir / "volmark.dat").c_str(), 0640);
  const Outcome outcome = RunSort(dir.path());
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "volmark.dat"), Sorted());
  const struct stat info = LinkInfo(dir / "volmark.dat");
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The leftovers a killed run leaves, planted before a run: those of the
// catalogue's name and of volmark.bak are removed; names of another form,
// files of other kinds and another user's files stay.
TEST(SharedDirectoryTest, ARunRemovesTheLeftoversOfKilledRunsAndNothingElse) {
  ScratchDir elsewhere;
  WriteFile(elsewhere / "target", "a file outside");
  const std::vector<std::string> removed = {".VOLMARK.DAT.new-123-0", ".VOLMARK.DAT.new-4194304-17",
                                            ".volmark.bak.new-123-0", ".volmark.bak.new-9-999"};
  const std::vector<std::string> kept = {
      ".VOLMARK.DAT.new-123-", ".VOLMARK.DAT.new--0",    ".VOLMARK.DAT.new-12a-0",
      ".VOLMARK.DAT.new-1-0~", "VOLMARK.DAT.new-123-0",  ".volmark.dat.new-123-0",
      ".OTHER.DAT.new-123-0",  ".VOLMARK.DAT.old-123-0", ".volmark.bak.new-1-2.tmp"};

  ScratchDir dir;
  WriteFile(dir / "VOLMARK.DAT", Original());
  for (const std::string& name : removed) WriteFile(dir / name, "left by a killed run");
  for (const std::string& name : kept) WriteFile(dir / name, "not a leftover");
  // Of the right form but not this user's regular files.
  std::vector<std::string> other_kinds = {".VOLMARK.DAT.new-5-0", ".volmark.bak.new-6-0"};
  std::filesystem::create_directory(dir / other_kinds[0]);
  ASSERT_EQ(::symlink((elsewhere / "target").c_str(), (dir / other_kinds[1]).c_str()), 0);
  if (::geteuid() == 0) {
    other_kinds.push_back(".VOLMARK.DAT.new-7-0");
    WriteFile(dir / other_kinds.back(), "another user's file");
    ASSERT_EQ(::chown((dir / other_kinds.back()).c_str(), kNobody, kNobody), 0);
  }

  // A run that meets another one in progress (the test holds the
  // directory's lock here) removes nothing.
  {
    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const Outcome outcome = RunSort(dir.path());
    ::close(held);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_NE(outcome.err.find("another run"), std::string::npos) << outcome.err;
    for (const std::string& name : removed)
      EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(ReadFile(dir / "VOLMARK.DAT"), Original());
  }

  const Outcome outcome = RunSort(dir.path());
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "VOLMARK.DAT"), Sorted());
  for (const std::string& name : removed) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(dir / name), "not a leftover") << name;
  for (const std::string& name : other_kinds) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / name))) << name;
  }
  EXPECT_EQ(ReadFile(elsewhere / "target"), "a file outside");
  std::cout << "[ leftover ] " << removed.size()
            << " leftovers of the catalogue and volmark.bak removed; " << kept.size()
            << " names of another form and " << other_kinds.size()
            << " files of another kind or user kept\n";
}

}  // namespace
}  // namespace quiv::testing
