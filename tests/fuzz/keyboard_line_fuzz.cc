// Fuzz target: whatever a user types. The input is taken three ways:
//   - as a finished line, whose answer is either refused or a part of it;
//   - as key presses for the keyboard line on the scripted backend (a 00h
//     byte and the byte after it make one key with a scan code);
//   - as raw bytes from a terminal, cut into reads at arbitrary points with
//     pauses between some of them, through the key decoder, whose keys then
//     go to the keyboard line.
// Nothing may crash or raise; every key decoded is a key (never no key); the
// answer is at most 255 bytes; the cursor stays on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/key_decoder.h"
#include "services/keyboard_line.h"
#include "services/text.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_backend.h"

namespace {

void CheckLine(quiv::ScriptedBackend& backend) {
  quiv::Console console(backend, backend);
  console.ClearScreen();
  console.MoveCursor(20, 1);
  const std::optional<quiv::Text> answer =
      quiv::ReadKeyboardLine(console, "Enter filename to write disk index to: ");
  if (answer) Check(answer->size() <= quiv::kMaxKeyboardLine);
  Check(console.screen().row() >= 1 && console.screen().row() <= 25);
  Check(console.screen().column() >= 1 && console.screen().column() <= 80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quiv::Text bytes(reinterpret_cast<const char*>(data), size);

  // A finished line.
  if (const std::optional<quiv::Text> answer = quiv::TakeAnswer(bytes)) {
    Check(answer->size() <= bytes.size());
    Check(bytes.find(*answer) != quiv::Text::npos);
  }

  // Key presses.
  {
    quiv::ScriptedBackend backend;
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] == '\0' && i + 1 < size) {
        backend.TypeKey(quiv::Key::Extended(data[i + 1]));
        ++i;
      } else {
        backend.TypeKey(quiv::Key::Character(data[i]));
      }
    }
    CheckLine(backend);
  }

  // Terminal bytes: the first byte sets how the rest is cut into reads.
  if (size > 1) {
    const unsigned cut = static_cast<unsigned char>(bytes[0]);
    const std::string_view stream(bytes.data() + 1, size - 1);
    quiv::KeyDecoder decoder;
    quiv::ScriptedBackend backend;
    auto take_keys = [&] {
      while (std::optional<quiv::Key> key = decoder.Next()) {
        Check(!key->none());
        backend.TypeKey(*key);
      }
    };
    std::size_t at = 0;
    for (unsigned round = 0; at < stream.size(); ++round) {
      const std::size_t length = 1 + ((cut >> (round % 8)) + round) % 7;
      decoder.Feed(stream.substr(at, length));
      at += length;
      take_keys();
      if (((cut + round) & 3) == 0 && decoder.HoldsPartial()) {
        decoder.Expire();
        take_keys();
      }
    }
    decoder.Expire();
    take_keys();
    Check(!decoder.HoldsPartial());
    CheckLine(backend);
  }
  return 0;
}
