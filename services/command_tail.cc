#include "services/command_tail.h"

#include <utility>

#include "services/code_page.h"

namespace quiv {

namespace {

// The width of the catalogue name's field at the start of the tail.
constexpr std::size_t kNameField = 11;

}  // namespace

Text CommandTail(const std::vector<std::string>& arguments) {
  Text tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i == 1 && tail.size() < kNameField) tail.append(kNameField - tail.size(), kBlank);
    if (i >= 1) tail.push_back(kBlank);
    tail += Utf8ToCodePage(arguments[i]);
  }
  // A host command line can be far longer than any text; what lies past the
  // longest text is never looked at.
  if (tail.size() > kMaxTextLength) tail.resize(kMaxTextLength);
  std::size_t first = tail.find_first_not_of(kBlank);
  tail.erase(0, first == Text::npos ? tail.size() : first);
  return AsciiUpper(std::move(tail));
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.tail = CommandTail(arguments);
  if (arguments.empty()) return line;
  Text first = Utf8ToCodePage(arguments[0]);
  if (first.find(kBlank) == Text::npos && first.find(kModeMarker) == Text::npos) {
    line.catalogue_name = std::move(first);
  } else {
    line.catalogue_name = TrimTrailingBlanks(
        TrimLeadingBlanks(LeftPart(line.tail, static_cast<std::int16_t>(kNameField))));
  }
  return line;
}

}  // namespace quiv
