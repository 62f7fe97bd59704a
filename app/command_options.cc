/*
 * Sorts a command line into a run, help, version or a refusal by the first argument; later
 * arguments matter to that choice only in that --help and --version must stand alone.
 */
#include "app/command_options.h"

namespace quiv {

namespace {

constexpr const char* kHelpOption = "--help";
constexpr const char* kVersionOption = "--version";
constexpr const char* kEndOfOptions = "--";
constexpr const char* kSeeHelp = " (quivsort --help tells how to run quivsort)";

}  // namespace

CommandOptions ReadCommandOptions(const std::vector<std::string>& arguments) {
  CommandOptions options;
  if (arguments.empty() || arguments[0].empty() || arguments[0][0] != '-') {
    options.run_arguments = arguments;
    return options;
  }
  const std::string& first = arguments[0];
  if (first == kEndOfOptions) {
    // The "--" itself is dropped: {"--", "-a.dat"} runs on {"-a.dat"}, and "--" alone runs on an
    // empty list.
    options.run_arguments.assign(arguments.begin() + 1, arguments.end());
    return options;
  }
  const bool alone = arguments.size() == 1;
  if (alone && first == kHelpOption) {
    options.action = CommandOptions::Action::kHelp;
  } else if (alone && first == kVersionOption) {
    options.action = CommandOptions::Action::kVersion;
  } else if (first == kHelpOption || first == kVersionOption) {
    options.action = CommandOptions::Action::kRefused;
    options.refusal = first + ": takes no arguments" + kSeeHelp;
  } else {
    // A lone "-" also ends up here.
    options.action = CommandOptions::Action::kRefused;
    options.refusal = first + ": unknown option" + kSeeHelp;
  }
  return options;
}

}  // namespace quiv
