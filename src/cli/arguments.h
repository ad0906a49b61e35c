// The command line and the console, as the system hands them over.
#pragma once

#include <string>
#include <vector>

namespace kelvrane::cli {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Whether stdout and stderr go to a terminal (a console window), not to a file or a pipe.
bool StdoutIsTerminal();
bool StderrIsTerminal();

// Makes the console show the program's UTF-8 output for as long as the object lives.
class ConsoleOutput {
 public:
  ConsoleOutput();
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

 private:
  unsigned previousCodePage_ = 0;
};

}  // namespace kelvrane::cli
