// Prints the records of a catalogue file, one line each, with their record
// numbers: a quick look at what a sort run left behind.
//
//   show_catalogue PATH [FIRST [LAST]]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "services/code_page.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [FIRST [LAST]]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const long first = argc > 2 ? std::atol(argv[2]) : 1;
  const long last = argc > 3 ? std::atol(argv[3]) : 1L << 30;
  for (long record = first; record <= last; ++record) {
    const std::size_t offset = static_cast<std::size_t>(record - 1) * 80;
    if (offset + 2 > bytes.size()) break;
    const unsigned length = static_cast<unsigned char>(bytes[offset]) |
                            (static_cast<unsigned char>(bytes[offset + 1]) << 8);
    std::string text = bytes.substr(offset + 2, length > 78 ? 78 : length);
    std::printf("%5ld  %s\n", record, quiv::GlyphsToUtf8(text).c_str());
  }
  return 0;
}
