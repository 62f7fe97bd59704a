// keycodes: shows every key pressed as its codes ("27" for Esc, "0 59" for
// F1, "0 45" for Alt-X), one key a line, through the program's own
// console, display and keys. For checking key decoding and drawing on a real
// terminal.
//
//   keycodes [--count N] [--until "CODES"] [--log FILE] [--fill] [--glyphs]
//
// Ends after N keys, after the key whose codes are given (default "113", the
// letter q), or when the input ends. --log appends each key's line to FILE as
// it arrives. --fill first fills all 25 rows (row r: "row NN " and digits up
// to column 80, in colour (r + 9) mod 16); --glyphs shows bytes 00h-FFh,
// 32 to a row on rows 1-8, the console's control codes as '.'.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/host_io.h"
#include "console/host_session.h"
#include "console/write_fully.h"
#include "services/run_time_error.h"

namespace {

bool IsControlCode(int byte) {
  return byte == 7 || byte == 9 || byte == 10 || byte == 11 || byte == 12 || byte == 13 ||
         (byte >= 28 && byte <= 31);
}

void Fill(quiv::Console& console) {
  for (int row = 1; row <= quiv::Screen::kRows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "row %02d ", row);
    quiv::Text text = label;
    while (text.size() < 80) text += static_cast<char>('0' + text.size() % 10);
    console.SetColour((row + 9) % 16);
    console.MoveCursor(row, 1);
    console.Print(text);
  }
  console.SetColour(7);
}

void Glyphs(quiv::Console& console) {
  for (int row = 0; row < 8; ++row) {
    quiv::Text text;
    for (int byte = row * 32; byte < row * 32 + 32; ++byte) {
      text += IsControlCode(byte) ? '.' : static_cast<char>(byte);
    }
    console.MoveCursor(row + 1, 1);
    console.Print(text);
  }
  console.MoveCursor(10, 1);
}

}  // namespace

int main(int argc, char** argv) {
  long count = -1;
  std::string until = "113";
  const char* log_path = nullptr;
  bool fill = false;
  bool glyphs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--count" && i + 1 < argc) {
      count = std::strtol(argv[++i], nullptr, 10);
    } else if (option == "--until" && i + 1 < argc) {
      until = argv[++i];
    } else if (option == "--log" && i + 1 < argc) {
      log_path = argv[++i];
    } else if (option == "--fill") {
      fill = true;
    } else if (option == "--glyphs") {
      glyphs = true;
    } else if (option == "-h" || option == "--help") {
      std::fputs(
          "usage: keycodes [--count N] [--until CODES] [--log FILE] [--fill] [--glyphs]\n"
          "Shows the codes of each key pressed, one key a line, until N keys, the\n"
          "key of CODES (default \"113\", the letter q) or the end of input.\n",
          stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    } else {
      std::fprintf(
          stderr, "usage: keycodes [--count N] [--until CODES] [--log FILE] [--fill] [--glyphs]\n");
      return 2;
    }
  }
  const int log_fd = log_path ? ::open(log_path, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;

  quiv::InstallSignalHandling();
  quiv::HostIo host(STDIN_FILENO, STDOUT_FILENO);
  quiv::Console console(host.display(), host.keys());
  console.ClearScreen();
  if (fill) {
    Fill(console);
  } else if (glyphs) {
    Glyphs(console);
  } else {
    console.PrintLine("keycodes: waiting for keys");
  }
  for (long seen = 0; count < 0 || seen < count; ++seen) {
    quiv::Key key;
    try {
      key = console.WaitLineKey();
    } catch (const quiv::RunTimeError& error) {
      // A hung-up or unreadable terminal ends the tool like the end of input.
      std::fprintf(stderr, "keycodes: %s\n", error.what());
      break;
    }
    if (key.none()) break;
    const std::string line = quiv::CodesOf(key);
    if (!fill && !glyphs) console.PrintLine(line);
    if (log_fd >= 0) {
      const std::string logged = line + "\n";
      if (quiv::WriteFully(log_fd, logged) != 0) break;  // a short write is carried on
    }
    if (line == until) break;
  }
  console.Finish();
  host.Restore();
  if (log_fd >= 0) ::close(log_fd);
  return 0;
}
