/*
 * The POSIX side of the helpers: thin wrappers over environment and socket calls, and a child
 * process run through posix_spawn. StartedProgram moves from started to waited for, and process_,
 * waited_ and status_ hold that state. Once waitpid has collected the child, its id may belong to
 * another process, so no signal is sent after that.
 */
#include "support/system.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;

namespace kelvrane::test {

void SetEnv(const char* name, const char* value) {
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

NativeSocket OpenTcpSocket() {
  return ::socket(AF_INET, SOCK_STREAM, 0);
}

void CloseSocket(NativeSocket socket) {
  ::close(socket);
}

bool SocketReadable(NativeSocket socket, std::chrono::milliseconds wait) {
  pollfd p{socket, POLLIN, 0};
  // A hang-up or socket error also counts as readable, since poll reports those unasked; a timeout
  // (0) and a failed poll (-1) give false.
  return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

bool SendAll(NativeSocket socket, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part: if 6 of 10 bytes go, the next round sends 4 from offset 6. Without
    // MSG_NOSIGNAL a closed peer would raise SIGPIPE and end the test process.
    const ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

long Receive(NativeSocket socket, char* buffer, std::size_t size) {
  return static_cast<long>(::recv(socket, buffer, size, 0));
}

StartedProgram::StartedProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder,
                               const std::filesystem::path& outPath,
                               const std::filesystem::path& errPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // Actions run in the order added, so relative output paths are opened from the caller's folder
  // before the child changes to its own.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words = {program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, which must stay unchanged until the spawn; the list has to end with a
  // null pointer.
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    process_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
}

StartedProgram::~StartedProgram() {
  if (started() && !waited_) {
    // Kill first, or Wait() would last as long as the program does; waiting then leaves no zombie.
    End();
    Wait();
  }
}

void StartedProgram::End() {
  if (started() && !waited_) {
    ::kill(static_cast<pid_t>(process_), SIGKILL);
  }
}

void StartedProgram::Interrupt() {
  if (started() && !waited_) {
    ::kill(static_cast<pid_t>(process_), SIGINT);
  }
}

int StartedProgram::Wait() {
  if (started() && !waited_) {
    int status = 0;
    pid_t got = 0;
    // A signal to this process can interrupt waitpid, so it tries again.
    do {
      got = ::waitpid(static_cast<pid_t>(process_), &status, 0);
    } while (got < 0 && errno == EINTR);
    waited_ = true;
    // Exit code 3 gives 3; a child ended by a signal, as after End(), gives -1. Later calls return
    // the stored value.
    status_ = got == static_cast<pid_t>(process_) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return status_;
}

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder, const std::filesystem::path& outPath,
               const std::filesystem::path& errPath) {
  return StartedProgram(program, arguments, folder, outPath, errPath).Wait();
}

}  // namespace kelvrane::test
