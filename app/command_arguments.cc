/*
 * Copies the arguments, skipping argv[0]; argc must be at least 1.
 */
#include "app/command_arguments.h"

namespace quiv {

std::vector<std::string> CommandArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace quiv
