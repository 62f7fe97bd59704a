#include "console/terminfo_keys.h"

#include <string>
#include <utility>
#include <vector>

// The terminfo header defines many short macros; it comes last.
#include <term.h>

namespace quiv {

namespace {

struct Capability {
  const char* name;
  int scan_code;
};

// Extended capabilities (kLFT5 and so on) are the Ctrl forms.
constexpr Capability kCapabilities[] = {
    {"kf1", scan::kF1},          {"kf2", scan::kF1 + 1},    {"kf3", scan::kF1 + 2},
    {"kf4", scan::kF1 + 3},      {"kf5", scan::kF1 + 4},    {"kf6", scan::kF1 + 5},
    {"kf7", scan::kF1 + 6},      {"kf8", scan::kF1 + 7},    {"kf9", scan::kF1 + 8},
    {"kf10", scan::kF1 + 9},     {"kf11", scan::kF11},      {"kf12", scan::kF12},
    {"khome", scan::kHome},      {"kend", scan::kEnd},      {"kcuu1", scan::kUp},
    {"kcud1", scan::kDown},      {"kcub1", scan::kLeft},    {"kcuf1", scan::kRight},
    {"kpp", scan::kPageUp},      {"knp", scan::kPageDown},  {"kich1", scan::kInsert},
    {"kdch1", scan::kDelete},    {"kcbt", scan::kShiftTab}, {"kLFT5", scan::kCtrlLeft},
    {"kRIT5", scan::kCtrlRight}, {"kEND5", scan::kCtrlEnd}, {"kHOM5", scan::kCtrlHome},
};

}  // namespace

int TeachTerminfoKeys(KeyDecoder& decoder, int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != 0) return 0;  // 0 is success
  std::vector<std::pair<std::string, int>> found;
  for (const Capability& capability : kCapabilities) {
    const char* sequence = tigetstr(capability.name);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    found.emplace_back(sequence, capability.scan_code);
  }
  const char* enter = tigetstr("kent");
  std::string keypad_enter;
  if (enter != nullptr && enter != reinterpret_cast<char*>(-1)) keypad_enter = enter;
  del_curterm(cur_term);

  int taught = 0;
  for (const auto& [sequence, scan_code] : found) {
    if (sequence.size() < 2 || sequence[0] != '\x1b') continue;
    decoder.Teach(sequence, ScanKey(scan_code));
    ++taught;
  }
  if (keypad_enter.size() >= 2 && keypad_enter[0] == '\x1b') {
    decoder.Teach(keypad_enter, Text(1, '\r'));
    ++taught;
  }
  return taught;
}

}  // namespace quiv
