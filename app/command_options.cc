/*
 * Decides between a run, help, version and a refusal from the first argument, and for the two
 * options also from its being the only one. Both ways to a run meet in one last test for a missing
 * catalogue name. Refusals are returned as values, not raised, and end in the same hint.
 */
#include "app/command_options.h"

#include <string>
#include <utility>

namespace quiv {

namespace {

constexpr const char* kHelpOption = "--help";
constexpr const char* kVersionOption = "--version";
constexpr const char* kEndOfOptions = "--";
constexpr const char* kSeeHelp = " (quivsort --help tells how to run quivsort)";
// How a refusal shows an empty argument, which would otherwise leave
// nothing before the colon.
constexpr const char* kEmptyArgument = "\"\"";

// Whether `arguments` name no catalogue: none, or a first one that is
// empty or holds only blanks.
bool NamesNoCatalogue(const std::vector<std::string>& arguments) {
  // An empty string also gives npos, so one search covers "" and "  "; a tab counts as a name.
  return arguments.empty() || arguments[0].find_first_not_of(' ') == std::string::npos;
}

CommandOptions Refused(std::string refusal) {
  CommandOptions options;
  options.action = CommandOptions::Action::kRefused;
  options.refusal = std::move(refusal) + kSeeHelp;
  return options;
}

}  // namespace

CommandOptions ReadCommandOptions(const std::vector<std::string>& arguments) {
  CommandOptions options;
  // The order matters: [0][0] is read only once the argument is known to be non-empty.
  if (arguments.empty() || arguments[0].empty() || arguments[0][0] != '-') {
    options.run_arguments = arguments;
  } else if (arguments[0] == kEndOfOptions) {
    // "-- -a.dat" runs on "-a.dat"; "--" alone leaves no arguments and is refused below.
    options.run_arguments.assign(arguments.begin() + 1, arguments.end());
    options.options_ended = true;
  } else {
    const std::string& first = arguments[0];
    const bool alone = arguments.size() == 1;
    if (alone && first == kHelpOption) {
      options.action = CommandOptions::Action::kHelp;
      return options;
    }
    if (alone && first == kVersionOption) {
      options.action = CommandOptions::Action::kVersion;
      return options;
    }
    // Reached only when more arguments follow, as in "--help cat.dat".
    if (first == kHelpOption || first == kVersionOption) {
      return Refused(first + ": takes no arguments");
    }
    return Refused(first + ": unknown option");
  }
  if (NamesNoCatalogue(options.run_arguments)) return Refused("no catalogue file was named");
  return options;
}

std::string StrayArgumentRefusal(const std::string& argument) {
  return (argument.empty() ? kEmptyArgument : argument) +
         std::string(": only the mode marker \u2591-\u2591 may follow the catalogue file's name") +
         kSeeHelp;
}

}  // namespace quiv
