#include "services/replacement_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace quiv
