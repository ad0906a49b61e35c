// Windows hands over narrow arguments in the ANSI code page, which garbles what it cannot hold
// (a Chinese folder name on a Western system): the arguments come from the wide command line.
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>

#include "base/wide_text.h"
#include "cli/arguments.h"

namespace kelvrane::cli {

namespace {

struct LocalFree {
  void operator()(wchar_t** memory) const { ::LocalFree(memory); }
};

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFree> wide(
      ::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!wide) {
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(Utf8FromWide(wide.get()[i]));
  }
  return arguments;
}

namespace {

// A console, not a file, a pipe or the NUL device (which _isatty takes for a terminal).
bool IsConsole(DWORD stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(stream), &mode) != 0;
}

}  // namespace

bool StdoutIsTerminal() {
  return IsConsole(STD_OUTPUT_HANDLE);
}

bool StderrIsTerminal() {
  return IsConsole(STD_ERROR_HANDLE);
}

// The output is written as it is, without "\n" becoming "\r\n": the log lines end in "\r\n"
// already. Output to a file or a pipe stays UTF-8; a console is switched to UTF-8 and back at
// the end.
ConsoleOutput::ConsoleOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (::GetConsoleWindow() != nullptr) {
    previousCodePage_ = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
  }
}

ConsoleOutput::~ConsoleOutput() {
  if (previousCodePage_ != 0) {
    ::SetConsoleOutputCP(previousCodePage_);
  }
}

}  // namespace kelvrane::cli
