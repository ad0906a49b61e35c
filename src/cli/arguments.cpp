// Linux hands over the arguments in the locale's encoding, UTF-8 on every current system, and
// terminals show UTF-8.
#include "cli/arguments.h"

#include <unistd.h>

namespace kelvrane::cli {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool StdoutIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool StderrIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

ConsoleOutput::ConsoleOutput() = default;
ConsoleOutput::~ConsoleOutput() = default;

}  // namespace kelvrane::cli
