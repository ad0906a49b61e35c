/*
 * Gives the tests environment variables, TCP sockets and child programs on Windows. The socket
 * functions are thin layers over Winsock, which OpenTcpSocket() starts before its first socket. A
 * StartedProgram quotes its arguments into one command line, starts the child with two files as
 * its output and keeps the process handle in process_. Wait() stores the exit code and sets
 * waited_, after which End() and further waits leave the process alone.
 */
#include <windows.h>

#include <cstdlib>
#include <mutex>

#include "support/system.h"

namespace kelvrane::test {

namespace {

// A handle, closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) {
      ::CloseHandle(handle_);
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// The exit code of a program that End() ended, which Wait() gives as -1 as on Linux.
constexpr UINT kEndedExitCode = 0xC000013A;

// A file that a child process inherits as its stdout or stderr.
HANDLE InheritableOutput(const std::filesystem::path& path) {
  // TRUE makes the handle inheritable; without it the child would get a handle value that means
  // nothing in its own process.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: one backslash and a quote become three
    // backslashes and a quote, while before other characters the run stays as it is.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote follows, so a run at the end is doubled; a single backslash there would turn
  // that quote into part of the argument.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring WideFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

}  // namespace

void SetEnv(const char* name, const char* value) {
  // _putenv_s sets the C library's copy and the process's own, which children inherit; an empty
  // value removes the variable.
  ::_putenv_s(name, value != nullptr ? value : "");
}

NativeSocket OpenTcpSocket() {
  static std::once_flag started;
  // Winsock has to be started before the first socket call; threads that arrive meanwhile wait
  // here until it is.
  std::call_once(started, [] {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
  return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

void CloseSocket(NativeSocket socket) {
  ::closesocket(socket);
}

bool SocketReadable(NativeSocket socket, std::chrono::milliseconds wait) {
  WSAPOLLFD p{socket, POLLRDNORM, 0};
  // Errors and a closed connection count as events too, so true can also mean that Receive() will
  // report the end.
  return ::WSAPoll(&p, 1, static_cast<INT>(wait.count())) > 0;
}

bool SendAll(NativeSocket socket, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int sent = ::send(socket, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
    if (sent <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

long Receive(NativeSocket socket, char* buffer, std::size_t size) {
  return ::recv(socket, buffer, static_cast<int>(size), 0);
}

StartedProgram::StartedProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder,
                               const std::filesystem::path& outPath,
                               const std::filesystem::path& errPath) {
  std::wstring commandLine = Quoted(program.wstring());
  for (const std::string& argument : arguments) {
    commandLine += L" " + Quoted(WideFromUtf8(argument));
  }
  const Handle out(InheritableOutput(outPath));
  const Handle err(InheritableOutput(errPath));
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Reading NUL ends at once, so a child that reads its stdin does not hang.
  const Handle in(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr));
  if (!out.valid() || !err.valid()) {
    return;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  PROCESS_INFORMATION info{};
  if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.c_str(), &startup, &info) == 0) {
    return;
  }
  ::CloseHandle(info.hThread);
  process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
}

StartedProgram::~StartedProgram() {
  // A child nobody waited for is ended with its object. TerminateProcess returns before the child
  // is gone, so Wait() follows.
  if (started() && !waited_) {
    End();
    Wait();
  }
  if (started()) {
    ::CloseHandle(reinterpret_cast<HANDLE>(process_));
  }
}

void StartedProgram::End() {
  if (started() && !waited_) {
    ::TerminateProcess(reinterpret_cast<HANDLE>(process_), kEndedExitCode);
  }
}

int StartedProgram::Wait() {
  if (started() && !waited_) {
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    ::WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    waited_ = true;
    status_ = ::GetExitCodeProcess(process, &status) != 0 && status != kEndedExitCode
                  ? static_cast<int>(status)
                  : -1;
  }
  return status_;
}

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder, const std::filesystem::path& outPath,
               const std::filesystem::path& errPath) {
  // The temporary lives until the end of the statement, so its destructor finds a started program
  // already waited for and only closes the handle.
  return StartedProgram(program, arguments, folder, outPath, errPath).Wait();
}

}  // namespace kelvrane::test
