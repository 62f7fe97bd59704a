#include "console/key_decoder.h"

#include <cstdint>

#include "services/code_page.h"

namespace quiv {

namespace {

// The byte that starts every escape sequence: the code of Esc.
constexpr char kEscByte = static_cast<char>(keys::kEsc.code());
// A key sequence longer than this is not one we know; it is dropped.
constexpr std::size_t kLongestSequence = 32;

Key CharKey(int code) { return Key::Character(static_cast<std::uint8_t>(code)); }

// Numeric parameters of a control sequence: "1;5" gives {1, 5}. Empty
// parameters are 0; sub-parameters (after ':') are ignored.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  int value = 0;
  bool in_sub = false;
  for (char ch : text) {
    if (ch == ';') {
      numbers.push_back(value);
      value = 0;
      in_sub = false;
    } else if (ch == ':') {
      in_sub = true;
    } else if (!in_sub && ch >= '0' && ch <= '9' && value < 100000) {
      value = value * 10 + (ch - '0');
    }
  }
  numbers.push_back(value);
  return numbers;
}

bool HasCtrl(int modifier) { return modifier >= 2 && ((modifier - 1) & 4) != 0; }

// Cursor and editing keys named by a letter (CSI or SS3 final byte), with the
// Ctrl forms that have keys of their own.
std::optional<Key> LetterKey(char final, bool ctrl) {
  switch (final) {
    case 'A':
      return keys::kUp;
    case 'B':
      return keys::kDown;
    case 'C':
      return (ctrl ? keys::kCtrlRight : keys::kRight);
    case 'D':
      return (ctrl ? keys::kCtrlLeft : keys::kLeft);
    case 'H':
      return (ctrl ? keys::kCtrlHome : keys::kHome);
    case 'F':
      return (ctrl ? keys::kCtrlEnd : keys::kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return keys::Function(1 + (final - 'P'));
    default:
      return std::nullopt;
  }
}

// Keys of the VT220 form CSI n ~ (and rxvt's n ^, n @, n $).
std::optional<Key> TildeKey(int number, bool ctrl) {
  switch (number) {
    case 1:
    case 7:
      return (ctrl ? keys::kCtrlHome : keys::kHome);
    case 4:
    case 8:
      return (ctrl ? keys::kCtrlEnd : keys::kEnd);
    case 2:
      return keys::kInsert;
    case 3:
      return keys::kDelete;
    case 5:
      return keys::kPageUp;
    case 6:
      return keys::kPageDown;
    case 23:
      return keys::kF11;
    case 24:
      return keys::kF12;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return keys::Function(1 + (number - 11));
  if (number >= 17 && number <= 21) return keys::Function(6 + (number - 17));
  return std::nullopt;
}

// A character key reported by code (xterm's CSI 27;m;c ~ and CSI c;m u).
std::optional<Key> CodedCharacter(int code, int modifier) {
  if (code <= 0 || code > 0x10FFFF) return std::nullopt;
  if (HasCtrl(modifier)) {
    if (code >= 'a' && code <= 'z') return CharKey(code - 'a' + 1);
    if (code >= '@' && code <= '_') return CharKey(code - '@');
  }
  if (code < 0x80) return ByteKey(static_cast<std::uint8_t>(code));
  if (auto byte = ByteOf(static_cast<char32_t>(code))) return CharKey(*byte);
  return std::nullopt;
}

std::optional<Key> CsiKey(std::string_view parameters, char final) {
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
    return std::nullopt;  // private forms (<, =, >, ?) are replies, not keys
  }
  const std::vector<int> numbers = Parameters(parameters);
  const int first = numbers.empty() ? 1 : numbers[0];
  const int modifier = numbers.size() >= 2 ? numbers[1] : 1;
  switch (final) {
    case '~':
      if (first == 27 && numbers.size() >= 3) return CodedCharacter(numbers[2], modifier);
      return TildeKey(first, HasCtrl(modifier));
    case '^':  // rxvt: Ctrl
    case '@':  // rxvt: Ctrl-Shift
      return TildeKey(first, true);
    case '$':  // rxvt: Shift
      return TildeKey(first, false);
    case 'u':
      return CodedCharacter(first, modifier);
    case 'Z':
      return keys::kShiftTab;
    case 'a':  // rxvt: Shift-arrows
    case 'b':
    case 'c':
    case 'd':
      return LetterKey(static_cast<char>(final - 'a' + 'A'), false);
    default:
      // Old xterm sends the modifier alone: ESC [ 5 D.
      return LetterKey(final, HasCtrl(numbers.size() == 1 ? first : modifier));
  }
}

std::optional<Key> Ss3Key(std::string_view parameters, char final) {
  const std::vector<int> numbers = Parameters(parameters);
  // Old xterm puts the modifier right after O: ESC O 5 C.
  const int modifier = numbers.empty() ? 1 : numbers.back();
  switch (final) {
    case 'a':  // rxvt: Ctrl-arrows
    case 'b':
    case 'c':
    case 'd':
      return LetterKey(static_cast<char>(final - 'a' + 'A'), true);
    case 'M':
      return CharKey(13);
    case 'X':
      return CharKey('=');
    default:
      break;
  }
  // The keypad in application mode: ESC O j to ESC O y are * + , - . / 0-9.
  if (final >= 'j' && final <= 'y') return CharKey("*+,-./0123456789"[final - 'j']);
  return LetterKey(final, HasCtrl(modifier));
}

}  // namespace

bool KeyDecoder::Teach(std::string_view sequence, Key key) {
  if (sequence.size() < 2 || sequence[0] != kEscByte || key.none()) return false;
  for (Taught& known : taught_) {
    if (known.sequence == sequence) {
      known.key = key;
      return true;
    }
  }
  taught_.push_back({std::string(sequence), key});
  return true;
}

void KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  Decode(false);
}

std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Expire() { Decode(true); }

void KeyDecoder::Decode(bool final) {
  std::size_t start = 0;
  while (start < buffer_.size()) {
    const Step step = DecodeFront(std::string_view(buffer_).substr(start), final);
    if (step.kind == Step::kIncomplete) break;
    if (step.kind == Step::kKey) keys_.push_back(step.key);
    start += step.length;
  }
  buffer_.erase(0, start);
}

KeyDecoder::Step KeyDecoder::DecodeFront(std::string_view bytes, bool final) const {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == kEscByte) return DecodeEscape(bytes, final);
  if (first < 0x80) return {Step::kKey, 1, ByteKey(first)};
  return DecodeCharacter(bytes, final);
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes, bool final) const {
  // Taught sequences first: the longest one that the bytes start with.
  const Taught* best = nullptr;
  bool longer_possible = false;
  for (const Taught& known : taught_) {
    if (bytes.substr(0, known.sequence.size()) == known.sequence) {
      if (best == nullptr || known.sequence.size() > best->sequence.size()) best = &known;
    } else if (known.sequence.size() > bytes.size() &&
               std::string_view(known.sequence).substr(0, bytes.size()) == bytes) {
      longer_possible = true;
    }
  }
  if (longer_possible && !final) return {Step::kIncomplete};
  if (best != nullptr) return {Step::kKey, best->sequence.size(), best->key};

  if (bytes.size() == 1) {
    if (final) return {Step::kKey, 1, keys::kEsc};
    return {Step::kIncomplete};
  }
  const char introducer = bytes[1];
  if (introducer != '[' && introducer != 'O') {
    // Esc and a letter together is what a terminal sends for Alt and that
    // letter; Esc followed by anything else stands alone.
    if (std::optional<Key> alt = AltKey(introducer)) return {Step::kKey, 2, *alt};
    return {Step::kKey, 1, keys::kEsc};
  }
  if (introducer == 'O' && bytes.size() == 2 && final) return {Step::kKey, 2, *AltKey('O')};

  // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (introducer == '[' && bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return final ? Step{Step::kDrop, bytes.size()} : Step{Step::kIncomplete};
    const char letter = bytes[3];
    if (letter >= 'A' && letter <= 'E') return {Step::kKey, 4, keys::Function(1 + (letter - 'A'))};
    return {Step::kDrop, 4};
  }

  // ESC [ or ESC O, parameter bytes 30h-3Fh, then one final byte: 40h-7Eh,
  // or 20h-2Fh (rxvt ends Shift keys with '$').
  std::size_t at = 2;
  while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
  if (at >= bytes.size()) {
    if (at > kLongestSequence) return {Step::kDrop, at};
    return final ? Step{Step::kDrop, bytes.size()} : Step{Step::kIncomplete};
  }
  const char final_byte = bytes[at];
  const bool is_final =
      (final_byte >= 0x40 && final_byte <= 0x7E) || (final_byte >= 0x20 && final_byte <= 0x2F);
  if (!is_final) return {Step::kDrop, at};  // broken off: the byte starts anew
  const std::size_t length = at + 1;
  const std::string_view parameters = bytes.substr(2, at - 2);
  std::optional<Key> key =
      introducer == '[' ? CsiKey(parameters, final_byte) : Ss3Key(parameters, final_byte);
  if (!key) return {Step::kDrop, length};
  return {Step::kKey, length, *key};
}

KeyDecoder::Step KeyDecoder::DecodeCharacter(std::string_view bytes, bool final) {
  const Utf8Front front = DecodeUtf8Front(bytes, !final);
  if (front.kind == Utf8Front::kIncomplete) return {Step::kIncomplete};
  if (front.kind == Utf8Front::kCharacter) {
    if (auto byte = ByteOf(front.code_point)) return {Step::kKey, front.length, CharKey(*byte)};
  }
  return {Step::kDrop, front.length};
}

}  // namespace quiv
