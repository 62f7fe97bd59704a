// The options on the program's command line. The only options are --help
// and --version, each as the whole command line; any other first argument
// that begins with "-" is refused before anything else happens, so that a
// mistyped option never becomes the name of a catalogue. A first argument
// "--" ends the options: what follows it is the command line of a run, even
// when it begins with "-".
#ifndef QUIVSORT_APP_COMMAND_OPTIONS_H_
#define QUIVSORT_APP_COMMAND_OPTIONS_H_

#include <string>
#include <vector>

namespace quiv {

struct CommandOptions {
  enum class Action {
    kRun,      // a run on `run_arguments`
    kHelp,     // --help
    kVersion,  // --version
    kRefused,  // an option that is not one: `refusal` says which
  };
  Action action = Action::kRun;
  // The arguments that form the run's command line.
  std::vector<std::string> run_arguments;
  // For kRefused, the line for standard error, without the program's name
  // and the line feed: the option and where to find the options.
  std::string refusal;
};

// What `arguments` (without the program's name) ask for.
CommandOptions ReadCommandOptions(const std::vector<std::string>& arguments);

}  // namespace quiv

#endif  // QUIVSORT_APP_COMMAND_OPTIONS_H_
