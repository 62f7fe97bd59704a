#include "console/terminfo_keys.h"

// The terminfo header defines many short macros; it comes last.
#include <term.h>

namespace quiv {

namespace {

struct Capability {
  const char* name;
  Key key;
};

// Extended capabilities (kLFT5 and so on) are the Ctrl forms.
// clang-format off
constexpr Capability kCapabilities[] = {
    {"kf1", keys::Function(1)},   {"kf2", keys::Function(2)},   {"kf3", keys::Function(3)},
    {"kf4", keys::Function(4)},   {"kf5", keys::Function(5)},   {"kf6", keys::Function(6)},
    {"kf7", keys::Function(7)},   {"kf8", keys::Function(8)},   {"kf9", keys::Function(9)},
    {"kf10", keys::Function(10)}, {"kf11", keys::kF11},         {"kf12", keys::kF12},
    {"khome", keys::kHome},       {"kend", keys::kEnd},         {"kcuu1", keys::kUp},
    {"kcud1", keys::kDown},       {"kcub1", keys::kLeft},       {"kcuf1", keys::kRight},
    {"kpp", keys::kPageUp},       {"knp", keys::kPageDown},     {"kich1", keys::kInsert},
    {"kdch1", keys::kDelete},     {"kcbt", keys::kShiftTab},    {"kLFT5", keys::kCtrlLeft},
    {"kRIT5", keys::kCtrlRight},  {"kEND5", keys::kCtrlEnd},    {"kHOM5", keys::kCtrlHome},
    {"kent", keys::kEnter},
};
// clang-format on

}  // namespace

int TeachTerminfoKeys(KeyDecoder& decoder, int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != 0) return 0;  // 0 is success
  // The decoder keeps its own copy of each sequence: it is taught straight
  // from the description, before that is freed.
  int taught = 0;
  for (const Capability& capability : kCapabilities) {
    const char* sequence = tigetstr(capability.name);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    if (decoder.Teach(sequence, capability.key)) ++taught;
  }
  del_curterm(cur_term);
  return taught;
}

}  // namespace quiv
