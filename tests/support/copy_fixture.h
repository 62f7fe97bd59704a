// The scratch directory and the steps that the backup copy's tests share on
// every host: files written and read by name in a directory of their own,
// and the copy made, flushed and put in place as the sort does it.
#ifndef QUIVSORT_TESTS_SUPPORT_COPY_FIXTURE_H_
#define QUIVSORT_TESTS_SUPPORT_COPY_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "services/backup_copy.h"
#include "services/file_system.h"
#include "tests/test_files.h"

namespace quiv::testing {

class CopyFixture : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) {
    testing::WriteFile(Path(name), bytes);
  }
  std::string ReadFile(const std::string& name) const { return testing::ReadFile(Path(name)); }
  std::ptrdiff_t EntryCount() const {
    return std::distance(std::filesystem::directory_iterator(dir_), {});
  }

  // The copy as the sort makes it: written, flushed, then put in place.
  void CopyAndCommit(FileSystem& file_system, const std::string& bytes, Permissions mode,
                     const std::string& target) {
    std::unique_ptr<ReplacementFile> copy = CopyToNewFile(file_system, bytes, mode, Path(target));
    copy->Sync();
    copy->TakeNameKeepingReplaced(true);
    copy->DropReplaced();
    copy->FlushDirectory();
  }

  const ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
  HostFileSystem host_;
};

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_SUPPORT_COPY_FIXTURE_H_
