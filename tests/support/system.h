// What the tests need from the system, in one form for every platform: environment variables,
// loopback sockets and running a program.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace kelvrane::test {

// Sets (or with nullptr removes) an environment variable of this process and its children.
void SetEnv(const char* name, const char* value);

// Sets or removes an environment variable for the life of the object.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, const char* value);
  ~EnvironmentChange();
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Changes the working folder for the life of the object.
class WorkingFolderChange {
 public:
  explicit WorkingFolderChange(const std::filesystem::path& folder)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolderChange() { std::filesystem::current_path(old_); }
  WorkingFolderChange(const WorkingFolderChange&) = delete;
  WorkingFolderChange& operator=(const WorkingFolderChange&) = delete;

 private:
  std::filesystem::path old_;
};

#ifdef _WIN32
using NativeSocket = SOCKET;
inline constexpr NativeSocket kNoSocket = INVALID_SOCKET;
#else
using NativeSocket = int;
inline constexpr NativeSocket kNoSocket = -1;
#endif

// A TCP socket (the system's socket layer started on first use).
NativeSocket OpenTcpSocket();
void CloseSocket(NativeSocket socket);
// Waits up to `wait` for the socket to become readable (or a listening one to have a caller).
bool SocketReadable(NativeSocket socket, std::chrono::milliseconds wait);
// Sends all of `bytes`; false when the peer stopped taking them.
bool SendAll(NativeSocket socket, const std::string& bytes);
// Receives what is there, up to `size` bytes; 0 at the end, negative on an error.
long Receive(NativeSocket socket, char* buffer, std::size_t size);

// A program started with `arguments` in `folder`, its stdout and stderr sent to the two files.
// It can be ended at once, as the system ends a process that is killed; it is ended and waited
// for when the object goes.
class StartedProgram {
 public:
  StartedProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder, const std::filesystem::path& outPath,
                 const std::filesystem::path& errPath);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool started() const { return process_ != kNoProcess; }
  // Ends the program at once (SIGKILL, TerminateProcess).
  void End();
  // Sends SIGINT, as Ctrl-C at a terminal does. Linux only: Windows has no way to send it to
  // one program.
  void Interrupt();
  // Waits for the program; its exit status, or -1 when it did not start or end normally.
  int Wait();

 private:
  static constexpr std::intptr_t kNoProcess = -1;
  std::intptr_t process_ = kNoProcess;  // a process id, or a Windows process HANDLE
  bool waited_ = false;
  int status_ = -1;
};

// Runs `program` with `arguments` in `folder` with stdout and stderr sent to the two files and
// waits for it; the exit status, or -1 when it did not start or end normally.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder, const std::filesystem::path& outPath,
               const std::filesystem::path& errPath);

}  // namespace kelvrane::test
