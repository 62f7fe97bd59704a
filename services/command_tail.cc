#include "services/command_tail.h"

#include <string_view>
#include <utility>

#include "services/code_page.h"
#include "services/host_path.h"

namespace quiv {

namespace {

// The width of the catalogue name's field at the start of the tail.
constexpr std::size_t kNameField = 11;

// The mode marker as typed on a UTF-8 host: light shade, hyphen, light shade.
constexpr std::string_view kTypedModeMarker = "\u2591-\u2591";

// An argument as code page 437: UTF-8 decoded, and the marker's own bytes
// taken as the marker.
Text ArgumentText(std::string_view argument) {
  Text text;
  for (;;) {
    const std::size_t marker = argument.find(kModeMarker);
    text += Utf8ToCodePage(argument.substr(0, marker));
    if (marker == std::string_view::npos) return text;
    text += kModeMarker;
    argument.remove_prefix(marker + kModeMarker.size());
  }
}

// `argument` without leading and trailing blanks. A host argument can be
// longer than any text, so the text's own trimming, which checks that
// length, is not used.
std::string TrimBlanks(const std::string& argument) {
  const std::size_t first = argument.find_first_not_of(kBlank);
  if (first == std::string::npos) return std::string();
  return argument.substr(first, argument.find_last_not_of(kBlank) - first + 1);
}

}  // namespace

Text CommandTail(const std::vector<std::string>& arguments) {
  Text tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i == 1 && tail.size() < kNameField) tail.append(kNameField - tail.size(), kBlank);
    if (i >= 1) tail.push_back(kBlank);
    tail += ArgumentText(arguments[i]);
  }
  // A host command line can be far longer than any text; what lies past the
  // longest text is never looked at.
  if (tail.size() > kMaxTextLength) tail.resize(kMaxTextLength);
  std::size_t first = tail.find_first_not_of(kBlank);
  tail.erase(0, first == Text::npos ? tail.size() : first);
  return AsciiUpper(std::move(tail));
}

bool IsModeMarkerArgument(const std::string& argument) {
  return argument == kTypedModeMarker || argument == kModeMarker;
}

CommandLine ReadCommandLine(FileSystem& file_system, const std::vector<std::string>& arguments,
                            bool options_ended) {
  CommandLine line;
  line.tail = CommandTail(arguments);
  if (arguments.empty()) return line;
  const std::string& first = arguments[0];
  if (ArgumentText(first).find(kModeMarker) == Text::npos) {
    if (first.find(kBlank) == std::string::npos) {
      line.whole_name = true;
      line.catalogue_name = first;
    } else {
      std::string trimmed = TrimBlanks(first);
      if (options_ended || TypedNameMayNameAFile(file_system, trimmed)) {
        line.whole_name = true;
        line.catalogue_name = std::move(trimmed);
      }
    }
  }
  if (line.whole_name) {
    line.shown_name = AsciiUpper(ArgumentText(line.catalogue_name));
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      if (!IsModeMarkerArgument(arguments[i])) {
        line.stray_argument = i;
        break;
      }
    }
  } else {
    line.shown_name = TrimTrailingBlanks(
        TrimLeadingBlanks(LeftPart(line.tail, static_cast<std::int16_t>(kNameField))));
    line.catalogue_name = NameToUtf8(line.shown_name);
  }
  return line;
}

}  // namespace quiv
