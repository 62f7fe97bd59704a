// The small tools as a newcomer meets them: each prints its usage for -h or
// --help instead of taking it for a file name, and show_catalogue's lines
// fit an 80-column terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/quivsort_runner.h"

namespace quiv::testing {
namespace {

namespace fs = std::filesystem;

// The number of columns `line` takes: one per UTF-8 character.
std::size_t Columns(const std::string& line) {
  std::size_t columns = 0;
  for (const char byte : line) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return columns;
}

// -h and --help, wherever they stand, print the usage on standard output and
// exit 0; nothing is written in the current directory (make_sample_catalogue
// used to write a catalogue named --help).
TEST(ToolsTest, HelpPrintsTheUsageAndWritesNoFile) {
  struct Tool {
    std::string program;
    std::vector<std::string> before;  // arguments before the help option
    std::string usage_starts;
  };
  const std::string tools = QUIV_TOOLS_DIR;
  const std::string scripts = std::string(QUIV_SOURCE_DIR) + "/tools/";
  const Tool cases[] = {
      {tools + "/make_sample_catalogue", {}, "usage: make_sample_catalogue PATH"},
      {tools + "/make_sample_catalogue", {"out.dat"}, "usage: make_sample_catalogue PATH"},
      {tools + "/show_catalogue", {}, "usage: show_catalogue PATH"},
      {tools + "/keycodes", {}, "usage: keycodes"},
      {tools + "/check_number_texts", {}, "usage: check_number_texts"},
      {"/bin/bash", {scripts + "demo.sh"}, "Builds quivsort"},
      {"/bin/bash", {scripts + "run_fuzzers.sh"}, "Builds the fuzz targets"},
      {"/bin/bash", {scripts + "install_dependencies.sh"}, "Installs, with apt-get"},
      {"/bin/bash", {scripts + "check_tidy.sh"}, "Runs clang-tidy"},
      {"/bin/bash", {scripts + "check_format.sh"}, "Checks that every C++ source"},
      {"/bin/bash", {scripts + "check_layers.sh"}, "Checks the include rules"},
      {"/bin/bash", {scripts + "reliability_figures.sh"}, "Usage: bash tools/reliability"},
      {"/bin/bash", {scripts + "differential_run.sh"}, "Runs two builds of quivsort"},
      {"/bin/bash", {scripts + "wine_run.sh"}, "Runs a cross-built Windows program"},
      {"/bin/bash",
       {std::string(QUIV_SOURCE_DIR) + "/bench/whole_run.sh"},
       "Whole runs on catalogues"},
  };
  for (const Tool& tool : cases) {
    for (const char* help : {"-h", "--help"}) {
      ScratchDir dir;
      std::vector<std::string> arguments = tool.before;
      arguments.push_back(help);
      const RunResult run = testing::Run(tool.program, arguments, dir.path(), "");
      const std::string label = tool.program + " " + arguments.front() + " " + help;
      EXPECT_EQ(run.exit_code, 0) << label << "\n" << run.err;
      EXPECT_EQ(run.out.rfind(tool.usage_starts, 0), 0u) << label << "\n" << run.out;
      EXPECT_EQ(run.err, "") << label;
      EXPECT_TRUE(fs::is_empty(dir.path())) << label;
    }
  }
}

// Every line of show_catalogue fits 80 columns, and what a record holds is
// all shown: a 78-character record goes on in a second line.
TEST(ToolsTest, ShowCatalogueLinesFitEightyColumns) {
  ScratchDir dir;
  const std::string full = DataRecord("ROBIN", "42", "7", 'x');
  const std::string blank_tail = DataRecord("WREN", "", "", ' ');  // no continuation
  WriteFile(dir / "cat.dat", CatalogueBytes({MarkedHeader(), full, blank_tail}));
  const RunResult run =
      testing::Run(std::string(QUIV_TOOLS_DIR) + "/show_catalogue", {"cat.dat"}, dir.path(), "");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string shown;
  for (std::size_t at = 0; at < run.out.size();) {
    const std::size_t end = run.out.find('\n', at);
    const std::string line = run.out.substr(at, end - at);
    EXPECT_LE(Columns(line), 80u) << line;
    shown += line + "|";
    at = end + 1;
  }
  EXPECT_NE(shown.find("    2  " + full.substr(0, 73) + "|       " + full.substr(73) + "|"),
            std::string::npos)
      << run.out;
  const std::string last = "    3  " + blank_tail.substr(0, 73) + "|";
  EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), last.size())), last) << run.out;
}

}  // namespace
}  // namespace quiv::testing
