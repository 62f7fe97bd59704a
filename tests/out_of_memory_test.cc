// Memory running out at every allocation of a sort run and of a listing run.
// This test program replaces the global operator new: while armed, the k-th
// allocation fails (alone, or with every one after it), else it is malloc.
// A clean run counts the allocations; then for every k a run in a child
// process (so that an abort cannot take the test program with it) has its
// k-th allocation fail. Every run must end by exit code 0 or 1, never by a
// signal: with 0 the result is complete; with 1 the catalogue is its original
// bytes or the complete sorted result (the failure came after the rename);
// no file but the run's own is left. A real run of the built program under a
// small address-space limit checks the same from outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/program_frame.h"
#include "console/console.h"
#include "services/command_tail.h"
#include "services/file_system.h"
#include "services/file_table.h"
#include "tests/quivsort_runner.h"
#include "tests/support/scripted_backend.h"
#include "tests/test_files.h"

namespace quiv::testing {
namespace {

// The replaced allocator's controls. The allocator is global by nature, so
// its state is too.
struct FailingAllocator {
  static inline std::atomic<bool> armed{false};
  static inline std::atomic<long> count{0};    // allocations since arming
  static inline std::atomic<long> fail_at{0};  // the allocation that fails; 0: none
  static inline std::atomic<bool> fail_rest{false};

  static void Arm(long nth, bool rest) {
    count = 0;
    fail_at = nth;
    fail_rest = rest;
    armed = true;
  }
  static long Disarm() {
    armed = false;
    return count;
  }
  static bool Fails() {
    if (!armed.load(std::memory_order_relaxed)) return false;
    const long nth = ++count;
    const long at = fail_at.load();
    return at > 0 && (nth == at || (fail_rest && nth > at));
  }
};

}  // namespace
}  // namespace quiv::testing

// The replacements pair malloc with free; the compiler cannot see that they
// are the allocator itself.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (quiv::testing::FailingAllocator::Fails()) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace quiv::testing {
namespace {

const std::string kMarker = "\u2591-\u2591";

std::string Original() { return MixedCatalogue(24, 3, 24, "3"); }

enum class Job { kSort, kListing };

// One run of `job` in `directory`, in-process on the scripted backend, with
// the allocator armed (`nth`, `rest`) for the program frame's run only; the
// allocation count of the run. Returns the exit code, or 3 when
// std::bad_alloc escaped the frame, or -1 when the directory cannot be
// entered.
int RunJob(Job job, const std::string& directory, long nth, bool rest,
           long* allocations = nullptr) {
  ScriptedBackend backend;
  if (job == Job::kListing) backend.Pipe("list.txt\r");
  Console console(backend, backend);
  HostFileSystem file_system;
  FileTable files(file_system);
  std::vector<std::string> arguments = {"volmark.dat"};
  if (job == Job::kListing) arguments.push_back(kMarker);
  Program program(console, files, ReadCommandLine(file_system, arguments, false));
  char previous[4096];
  if (::getcwd(previous, sizeof previous) == nullptr || ::chdir(directory.c_str()) != 0) return -1;
  int exit_code = 3;
  FailingAllocator::Arm(nth, rest);
  try {
    exit_code = RunProgram(program);
  } catch (const std::bad_alloc&) {
  }
  const long count = FailingAllocator::Disarm();
  if (allocations != nullptr) *allocations = count;
  if (::chdir(previous) != 0) return -1;
  if (files.IsOpen(1) || files.IsOpen(2)) return 4;
  return exit_code;
}

// The run in a child process, so that an abort or a crash cannot end the
// test program; the child's wait status.
int RunFailing(Job job, const std::string& directory, long nth, bool rest) {
  const pid_t child = ::fork();
  if (child == 0) {
    int exit_code = 5;
    try {
      exit_code = RunJob(job, directory, nth, rest);
    } catch (...) {
    }
    ::_exit(exit_code < 0 ? 6 : exit_code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

struct Tally {
  int runs = 0, failed = 0, finished = 0, failed_after_rename = 0;
};

TEST(OutOfMemoryTest, EveryFailingAllocationEndsTheRunCleanly) {
  const std::string original = Original();
  for (Job job : {Job::kSort, Job::kListing}) {
    const char* job_name = job == Job::kSort ? "sort" : "listing";
    SCOPED_TRACE(job_name);
    std::string result;  // the sorted catalogue, or the listing
    long allocations = 0;
    {
      ScratchDir dir;
      WriteFile(dir / "volmark.dat", original);
      const int exit_code = RunJob(job, dir.path(), 0, false, &allocations);
      ASSERT_EQ(exit_code, 0);
      result = ReadFile(dir / (job == Job::kSort ? "volmark.dat" : "list.txt"));
      ASSERT_FALSE(result.empty());
    }
    ASSERT_GT(allocations, 0);

    Tally tally;
    for (long nth = 1; nth <= allocations + 1; ++nth) {
      for (bool rest : {false, true}) {
        const std::string label =
            "allocation " + std::to_string(nth) + (rest ? " and all after it" : " alone");
        SCOPED_TRACE(label);
        ScratchDir dir;
        WriteFile(dir / "volmark.dat", original);
        const int status = RunFailing(job, dir.path(), nth, rest);
        ++tally.runs;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const int exit_code = WEXITSTATUS(status);
        EXPECT_TRUE(exit_code == 0 || exit_code == 1) << "exit code " << exit_code;
        exit_code == 0 ? ++tally.finished : ++tally.failed;
        const std::string catalogue = ReadFile(dir / "volmark.dat");
        if (job == Job::kSort) {
          if (exit_code == 0) {
            EXPECT_EQ(catalogue, result);
          } else if (catalogue == result) {
            ++tally.failed_after_rename;
          } else {
            EXPECT_EQ(catalogue, original) << "neither the original nor sorted";
          }
          if (catalogue == result) {
            EXPECT_EQ(ReadFile(dir / "volmark.bak"), original);
          }
          for (const std::string& name : Names(dir.path())) {
            EXPECT_TRUE(name == "volmark.dat" || name == "volmark.bak") << "left behind: " << name;
          }
        } else {
          EXPECT_EQ(catalogue, original);
          if (exit_code == 0) {
            EXPECT_EQ(ReadFile(dir / "list.txt"), result);
          }
          for (const std::string& name : Names(dir.path())) {
            EXPECT_TRUE(name == "volmark.dat" || name == "list.txt") << "left behind: " << name;
          }
        }
      }
    }
    std::cout << "[ memory   ] " << job_name << ": " << allocations << " allocations, "
              << tally.runs << " runs with one failing: " << tally.failed
              << " ended in the error handler (" << tally.failed_after_rename
              << " after the rename), " << tally.finished << " finished\n";
    EXPECT_GT(tally.failed, 0);
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define QUIV_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIV_TEST_UNDER_ASAN 1
#endif
#endif

// The built program on 4500 records under address-space limits rising in
// small steps. Below some limit the system cannot even start it (exec fails
// or the kernel ends it before it runs: the catalogue is untouched). From the
// first limit at which it runs, every run must end by exit code 0 with the
// sorted result, or 1 with the cause on standard error. The one exception is
// a stack that cannot grow under the limit: that ends the program by SIGSEGV,
// after its handler has removed the new files, the catalogue whole.
TEST(OutOfMemoryTest, TheBuiltProgramUnderSmallAddressSpaceLimits) {
#ifdef QUIV_TEST_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit tried";
#else
  std::vector<std::string> records = {MarkedHeader("9")};
  unsigned state = 777;
  for (int i = 0; i < 4500; ++i) {
    state = state * 1103515245u + 12345u;
    std::string name;
    for (int c = 0; c < 8; ++c)
      name.push_back(static_cast<char>('A' + (state >> (c * 3 + 5)) % 26));
    records.push_back(DataRecord(name, std::to_string(i % 1000), std::to_string(i % 150)));
  }
  const std::string original = CatalogueBytes(records);
  std::string sorted;
  {
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", original);
    ASSERT_EQ(RunQuivsort({"volmark.dat"}, dir.path()).exit_code, 0);
    sorted = ReadFile(dir / "volmark.dat");
  }

  int not_started = 0, failed = 0, finished = 0, stack_ran_out = 0;
  long first_run_kb = 0;
  for (long kb = 512; kb <= 16384 && finished < 3; kb += kb < 4096 ? 32 : 512) {
    SCOPED_TRACE("limit " + std::to_string(kb) + " KiB");
    ScratchDir dir;
    WriteFile(dir / "volmark.dat", original);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(err[1], 2);
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      const rlimit limit{static_cast<rlim_t>(kb) * 1024, static_cast<rlim_t>(kb) * 1024};
      ::setrlimit(RLIMIT_AS, &limit);
      ::execl(QUIV_PROGRAM, QUIV_PROGRAM, "volmark.dat", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(err[1]);
    std::string cause;
    char buffer[512];
    for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;) cause.append(buffer, got);
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string catalogue = ReadFile(dir / "volmark.dat");
    const bool ran = WIFEXITED(status) && WEXITSTATUS(status) != 127;
    if (!ran && first_run_kb == 0) {
      ++not_started;
      EXPECT_EQ(catalogue, original);
      continue;
    }
    if (first_run_kb == 0) first_run_kb = kb;
    const bool stack_fault = WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
    ASSERT_TRUE(WIFEXITED(status) || stack_fault) << "ended by signal " << WTERMSIG(status);
    const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + SIGSEGV;
    if (stack_fault) {
      ++stack_ran_out;
      EXPECT_TRUE(catalogue == original || catalogue == sorted);
    } else if (exit_code == 0) {
      ++finished;
      EXPECT_EQ(catalogue, sorted);
      EXPECT_EQ(ReadFile(dir / "volmark.bak"), original);
    } else {
      ++failed;
      EXPECT_EQ(exit_code, 1) << cause;
      EXPECT_EQ(cause.rfind("quivsort: ", 0), 0u) << cause;
      EXPECT_TRUE(catalogue == original || catalogue == sorted);
    }
    for (const std::string& name : Names(dir.path())) {
      EXPECT_TRUE(name == "volmark.dat" || name == "volmark.bak") << "left behind: " << name;
    }
  }
  std::cout << "[ memory   ] address-space limits: " << not_started
            << " too small to start the program, then from " << first_run_kb << " KiB " << failed
            << " runs ended in exit code 1, " << stack_ran_out
            << " by SIGSEGV when the stack could not grow, " << finished << " finished\n";
  EXPECT_GT(failed, 0);
  EXPECT_EQ(finished, 3);
#endif
}

}  // namespace
}  // namespace quiv::testing
