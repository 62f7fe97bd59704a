// The options on the program's command line. The only options are --help
// and --version, each as the whole command line; any other first argument
// that begins with "-" is refused before anything else happens, so that a
// mistyped option never becomes the name of a catalogue. A first argument
// "--" ends the options: what follows it is the command line of a run, even
// when it begins with "-". A command line that names no catalogue (no
// argument, "--" alone, a first argument that is empty or all blanks) is
// refused the same way, and so is an argument after a whole name that is
// not the mode marker.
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
    kRefused,  // an option that is not one, or no catalogue: `refusal` says which
  };
  Action action = Action::kRun;
  // The arguments that form the run's command line.
  std::vector<std::string> run_arguments;
  // Whether they followed "--".
  bool options_ended = false;
  // For kRefused, the line for standard error, without the program's name
  // and the line feed: what is wrong and where to find the options.
  std::string refusal;
};

// What `arguments` (without the program's name) ask for.
CommandOptions ReadCommandOptions(const std::vector<std::string>& arguments);

// The refusal line (as CommandOptions::refusal) for `argument`, which
// follows a whole name but is not the mode marker.
std::string StrayArgumentRefusal(const std::string& argument);

}  // namespace quiv

#endif  // QUIVSORT_APP_COMMAND_OPTIONS_H_
