// Files for tests: a scratch directory of a test's own, whole-file reads
// and writes, and catalogue files built from record texts.
#ifndef QUIVSORT_TESTS_TEST_FILES_H_
#define QUIVSORT_TESTS_TEST_FILES_H_

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quiv::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < kAttempts && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          base / ("quivsort-test." + std::to_string(random()) + std::to_string(random()));
      std::error_code failed;
      if (std::filesystem::create_directory(candidate, failed)) {
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, failed);
        path_ = candidate.string();
      }
    }
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  static constexpr int kAttempts = 100;
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One record slot: the length word and the text, padded to 80 bytes unless
// `pad` is false.
inline std::string Slot(const std::string& text, bool pad = true) {
  std::string slot;
  slot.push_back(static_cast<char>(text.size() & 0xFF));
  slot.push_back(static_cast<char>(text.size() >> 8));
  slot += text;
  if (pad && slot.size() < 80) slot.append(80 - slot.size(), '\0');
  return slot;
}

// The control mark and a header text holding it and nothing else.
inline const std::string kControlMark = "\xB0\xB0\xB0";
inline std::string MarkedHeader(const std::string& carried = "") {
  std::string header(78, ' ');
  header.replace(0, 3, kControlMark);
  if (!carried.empty()) header.replace(28, carried.size(), carried);
  return header;
}

// A catalogue file's bytes: one slot per record text, each filled out to 80
// bytes but the last when `pad_last` is false.
inline std::string CatalogueBytes(const std::vector<std::string>& records, bool pad_last = true) {
  std::string bytes;
  for (std::size_t i = 0; i < records.size(); ++i) {
    bytes += Slot(records[i], pad_last || i + 1 < records.size());
  }
  return bytes;
}

// A 78-byte data record: name in columns 1-12, amount in 15-23, band code
// in 24-26, filler after.
inline std::string DataRecord(const std::string& name, const std::string& amount = "",
                              const std::string& band = "", char filler = '.') {
  std::string text(78, filler);
  text.replace(0, 12, (name + std::string(12, ' ')).substr(0, 12));
  text.replace(12, 2, "  ");
  text.replace(14, 9, (amount + std::string(9, ' ')).substr(0, 9));
  text.replace(23, 3, (band + std::string(3, ' ')).substr(0, 3));
  return text;
}

// A catalogue of `count` data records after a header carrying `carried`:
// names of eight letters in no order (drawn from `seed`), amounts and band
// codes that vary, and every `deleted_every`th record, the first among
// them, marked deleted (`count` marks only the first). The last slot is
// filled out unless `pad_last` is false.
inline std::string MixedCatalogue(int count, unsigned seed, int deleted_every,
                                  const std::string& carried, bool pad_last = true) {
  std::vector<std::string> records = {MarkedHeader(carried)};
  unsigned state = seed;
  for (int i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    std::string name;
    for (int c = 0; c < 8; ++c)
      name.push_back(static_cast<char>('A' + (state >> (c * 3 + 5)) % 26));
    records.push_back(DataRecord(name, std::to_string(i % 1000), std::to_string(i % 150),
                                 i % deleted_every == 0 ? '\xB1' : '.'));
  }
  return CatalogueBytes(records, pad_last);
}

// The names in `directory` (without "." and ".."), sorted.
inline std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names in `directory` (without "." and ".."), as a set.
inline std::set<std::string> NameSet(const std::string& directory) {
  const std::vector<std::string> names = Names(directory);
  return {names.begin(), names.end()};
}

// The record texts of a catalogue file's bytes: each slot's text, as long
// as its length word says.
inline std::vector<std::string> RecordTexts(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t offset = 0; offset + 2 <= bytes.size(); offset += 80) {
    const std::size_t length = static_cast<unsigned char>(bytes[offset]) |
                               (static_cast<unsigned char>(bytes[offset + 1]) << 8);
    records.push_back(bytes.substr(offset + 2, length));
  }
  return records;
}

}  // namespace quiv::testing

#endif  // QUIVSORT_TESTS_TEST_FILES_H_
