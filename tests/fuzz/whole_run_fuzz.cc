// Fuzz target: the whole program, both jobs, on an arbitrary catalogue file,
// on the scripted backend in a directory of its own. Each input is first
// listed (the answer to the listing prompt is list.txt) and then sorted.
// Neither run may crash or let anything but the error handler end it: the
// exit code is 0, 1 or 2. The listing leaves the catalogue as it was; the
// sort leaves it as it was or replaces it, and then volmark.bak holds the
// original; no other file is left behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/program_frame.h"
#include "console/console.h"
#include "services/command_tail.h"
#include "services/file_system.h"
#include "services/file_table.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/in_process_program.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/scripted_backend.h"

namespace {

using quiv::fuzzing::Directory;

namespace fs = std::filesystem;

// The real file system without the flushes to disk, which only slow the
// fuzzing down and change nothing that a run can see.
class UnflushedFileSystem : public quiv::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int Flush(int) override { return 0; }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Clean() {
  for (const fs::directory_entry& entry : fs::directory_iterator(Directory())) {
    fs::remove_all(entry.path());
  }
}

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(Directory())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

int RunIn(const std::vector<std::string>& arguments, const quiv::Text& keys) {
  quiv::ScriptedBackend backend;
  backend.Pipe(keys);
  quiv::Console console(backend, backend);
  quiv::HostFileSystem posix;
  UnflushedFileSystem file_system(posix);
  const int exit_code = quiv::testing::RunProgramIn(Directory(), console, file_system, arguments);
  console.Finish();
  Check(exit_code >= 0);  // entered and left the directory, every file closed
  return exit_code;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  const std::string catalogue = Directory() + "/volmark.dat";

  // The listing.
  Clean();
  Write(catalogue, original);
  const int listed = RunIn({"volmark.dat", "\u2591-\u2591"}, "list.txt\r");
  Check(listed == 0 || listed == 1 || listed == 2);
  Check(ReadAll(catalogue) == original);
  if (listed == 0) Check(fs::exists(Directory() + "/list.txt"));
  for (const std::string& name : Entries()) Check(name == "volmark.dat" || name == "list.txt");

  // The sort.
  Clean();
  Write(catalogue, original);
  const int sorted = RunIn({"volmark.dat"}, "");
  Check(sorted == 0 || sorted == 1 || sorted == 2);
  const std::string after = ReadAll(catalogue);
  if (sorted != 0) Check(after == original);
  if (after != original || sorted == 0) Check(ReadAll(Directory() + "/volmark.bak") == original);
  for (const std::string& name : Entries()) Check(name == "volmark.dat" || name == "volmark.bak");
  Clean();
  return 0;
}
