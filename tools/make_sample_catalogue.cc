// Writes a sample catalogue file: a control header and a few hundred entries
// with realistic names (some of them equal), amounts, band codes and a few
// records marked deleted. Every record text is 78 bytes long, so that each
// fills its slot and the file is exactly 80 bytes a record. The file is
// written as a record file of the program's own.
//
//   make_sample_catalogue PATH [ENTRIES [SEED [NAMES]]]
//
// NAMES chooses the names: "sample" (the default, realistic and some of
// them equal), "distinct" (every name different) or "equal" (all the same).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "catalog/run_files.h"
#include "services/file_system.h"
#include "services/file_table.h"
#include "services/run_time_error.h"

namespace {

const std::vector<std::string> kFirst = {
    "ATLAS",    "BIRDS",    "CASTLES",  "DELTA",    "ECHOES",  "FERNS",   "GLACIER",   "HARBOUR",
    "ISLANDS",  "JOURNEYS", "KINGDOMS", "LANTERNS", "MAPS",    "NORTH",   "ORCHIDS",   "PLANETS",
    "QUARRIES", "RIVERS",   "STARS",    "TIDES",    "UPLANDS", "VALLEYS", "WINDMILLS", "YACHTS",
    "ZEPHYRS",  "apples",   "Bridges",  "Canals",   "Dunes"};
const std::vector<std::string> kSecond = {"OF EUROPE", "VOL 1", "VOL 2", "AND SEAS", "GUIDE",
                                          "1987",      "1990",  "NOTES", "INDEX",    ""};
const std::vector<std::string> kWords = {
    "first edition", "hardback",   "paperback", "signed",    "maps and plates", "reprint",
    "library copy",  "with index", "annotated", "boxed set", "illustrated",     "damaged spine"};

constexpr const char* kUsage =
    "usage: make_sample_catalogue PATH [ENTRIES [SEED [NAMES]]]\n"
    "Writes a sample catalogue file at PATH: a control header and ENTRIES\n"
    "entries (9 to 4500, default 300) drawn from SEED (default 1987).\n"
    "NAMES: sample (the default, some names equal), distinct or equal.\n";

// Whether an argument asks for the usage text.
bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") return true;
  }
  return false;
}

std::string Fit(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const int entries = argc > 2 ? std::atoi(argv[2]) : 300;
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1987;
  const std::string names = argc > 4 ? argv[4] : "sample";
  if (names != "sample" && names != "distinct" && names != "equal") {
    std::fprintf(stderr, "NAMES must be sample, distinct or equal\n");
    return 2;
  }
  if (entries < 9 || entries > 4500) {
    std::fprintf(stderr, "ENTRIES must be 9 to 4500\n");
    return 2;
  }
  std::mt19937 random(seed);
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
  };

  quiv::HostFileSystem file_system;
  quiv::FileTable files(file_system);
  const int fd = file_system.Open(
      argv[1], {.access = quiv::Access::kWrite, .creation = quiv::Creation::kEmptied});
  if (fd < 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  constexpr int kFile = quiv::kCatalogueFile;
  std::int32_t written = 0;
  auto write_record = [&](const std::string& text) { files.WriteRecord(kFile, ++written, text); };
  try {
    files.AdoptRecordFile(kFile, fd, argv[1], quiv::kSlotLength, quiv::FileAccess::kWriteOnly);
    // The control header: mark, record count, second count, amount total,
    // carried value and the reference text.
    std::string header(78, ' ');
    header.replace(0, 3, "\xB0\xB0\xB0");
    header.replace(3, 5, Fit(" " + std::to_string(entries + 1), 5));
    header.replace(9, 5, " 0   ");
    header.replace(17, 1, "0");
    header.replace(28, 4, " 12 ");
    header.replace(32, 44, "<-----QUIV Control Header - Reference only..");
    write_record(header);

    for (int i = 0; i < entries; ++i) {
      std::string name = pick(kFirst);
      const std::string second = pick(kSecond);
      if (!second.empty()) name += " " + second;
      if (names == "equal") name = "ATLAS VOL 1";
      // A number in base 26 behind a letter of the sample's name: distinct.
      if (names == "distinct") {
        name = name.substr(0, 1);
        for (int n = i, digits = 0; digits < 4; n /= 26, ++digits) {
          name += static_cast<char>('A' + n % 26);
        }
        std::shuffle(name.begin() + 1, name.end(), random);
        name += std::to_string(i);
      }
      const int amount = std::uniform_int_distribution<int>(0, 4)(random) == 0
                             ? 0
                             : std::uniform_int_distribution<int>(1, 25000)(random);
      const int band = std::uniform_int_distribution<int>(0, 9)(random) < 6
                           ? std::uniform_int_distribution<int>(1, 9)(random)
                           : std::uniform_int_distribution<int>(10, 999)(random);
      std::string record = Fit(name, 12);                      // columns 1-12: the name
      record += "  ";                                          // columns 13-14
      record += Fit(amount ? std::to_string(amount) : "", 9);  // 15-23: amount
      record += Fit(std::to_string(band), 3);                  // 24-26: band code
      record += " " + pick(kWords) + ", " + pick(kWords);
      record = Fit(record, 75);
      const bool deleted = std::uniform_int_distribution<int>(0, 24)(random) == 0;
      record += deleted ? "\xB1\xB1\xB1" : "   ";  // 76-78: the delete mark
      write_record(record);
    }
    files.CloseFile(kFile);
  } catch (const quiv::RunTimeError&) {
    return 1;
  }
  return 0;
}
