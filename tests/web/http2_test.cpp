// HTTP/2 over TLS: where a secure server offers it, the fetches of a transfer group travel
// together over one connection. The server is nghttpd (Debian package nghttp2-server) serving a
// temporary folder with the loopback test certificate.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/system.h"
#include "support/test_environment.h"
#include "web/transfer_group.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace kelvrane {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32

// nghttpd from PATH or from /usr/sbin, which is not on every user's PATH; empty when missing.
fs::path FindNghttpd() {
  std::vector<fs::path> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    for (std::string folder; std::getline(list, folder, ':');) {
      folders.emplace_back(folder);
    }
  }
  folders.emplace_back("/usr/sbin");
  for (const fs::path& folder : folders) {
    const fs::path program = folder / "nghttpd";
    if (access(program.c_str(), X_OK) == 0) {
      return program;
    }
  }
  return {};
}

// nghttpd serving `folder` on 127.0.0.1:`port` with the loopback certificate, its frame log
// (one line per frame, each starting with the connection's "[id=N]") going to `logPath`. Ends
// with the object.
class Http2Server {
 public:
  Http2Server(const fs::path& program, const fs::path& folder, int port, const fs::path& logPath)
      : logPath_(logPath) {
    const std::vector<std::string> arguments = {program.string(),
                                                "--address=127.0.0.1",
                                                "--htdocs=" + folder.string(),
                                                "--verbose",
                                                std::to_string(port),
                                                KELVRANE_TEST_DATA "/loopback-key.pem",
                                                KELVRANE_TEST_DATA "/loopback-cert.pem"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Http2Server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Http2Server(const Http2Server&) = delete;
  Http2Server& operator=(const Http2Server&) = delete;

  // Waits until the server says that it listens.
  bool Listening() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if (Log().find("listen 127.0.0.1:") != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string Log() const {
    std::ifstream in(logPath_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The connections that carried a frame, by the ids of the log.
  std::set<std::string> Connections() const {
    std::set<std::string> ids;
    std::stringstream lines(Log());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("[id=", 0) == 0) {
        ids.insert(line.substr(0, line.find(']') + 1));
      }
    }
    return ids;
  }

  // The most requests that the server held at once: a request counts from its HEADERS frame
  // until the DATA frame that ends its answer.
  int MostRequestsAtOnce() const {
    int open = 0;
    int most = 0;
    bool dataFrame = false;
    std::stringstream lines(Log());
    for (std::string line; std::getline(lines, line);) {
      if (line.find("recv HEADERS frame") != std::string::npos) {
        most = std::max(most, ++open);
      }
      if (dataFrame && line.find("END_STREAM") != std::string::npos) {
        --open;
      }
      dataFrame = line.find("send DATA frame") != std::string::npos;
    }
    return most;
  }

  int Count(std::string_view text) const {
    const std::string log = Log();
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      ++count;
    }
    return count;
  }

 private:
  fs::path logPath_;
  pid_t pid_ = -1;
};

#endif

// Two dozen fetches asked for at once would take six connections over HTTP/1.1; over HTTP/2
// they share the one connection that the first of them opens.
TEST(Http2Test, FetchesAskedForTogetherShareOneConnection) {
#ifdef _WIN32
  GTEST_SKIP() << "the HTTP/2 test server (nghttpd) is a Debian program; the Windows build is "
                  "tested under wine without it";
#else
  const fs::path program = FindNghttpd();
  if (program.empty()) {
    GTEST_SKIP() << "nghttpd is not installed (Debian package nghttp2-server)";
  }
  const fs::path root = test::MakeTempFolder("http2");
  const fs::path served = root / "www";
  fs::create_directories(served);
  constexpr int kFiles = 24;
  std::map<std::string, std::string> bodies;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "/p" + std::to_string(i) + ".jpg";
    // Distinct bytes, some NUL and high ones. Each answer is many frames long, so that it is
    // still being sent when the other requests arrive, however the machine is loaded.
    std::string body(1000000 + i * 700, static_cast<char>(i));
    body[0] = '\xff';
    body[1] = '\0';
    std::ofstream(served / name.substr(1), std::ios::binary) << body;
    bodies[name] = body;
  }
  const int port = test::UnusedLoopbackPort();
  const Http2Server server(program, served, port, root / "server.log");
  ASSERT_TRUE(server.Listening()) << server.Log();

  FetchLimits limits;  // the program's own time limits: a loaded machine never reaches them
  limits.extraTrustedCertificates = KELVRANE_TEST_DATA "/loopback-cert.pem";
  TransferGroup group(nullptr, limits);
  std::map<TransferGroup::Ticket, std::string> names;
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  for (const auto& [name, body] : bodies) {
    names[group.Add(base + name)] = name;
  }
  std::map<std::string, FetchResult> results;
  while (group.Pending() > 0) {
    for (TransferGroup::Ended& ended : group.Wait()) {
      results[names.at(ended.ticket)] = std::move(ended.result);
    }
  }

  ASSERT_EQ(results.size(), bodies.size());
  for (const auto& [name, result] : results) {
    EXPECT_TRUE(result.succeeded()) << name << " status " << result.status;
    EXPECT_TRUE(result.body.str() == bodies.at(name)) << name;
  }
  EXPECT_EQ(server.Count("SSL/TLS handshake completed"), 1);
  EXPECT_EQ(server.Count("The negotiated protocol: h2"), 1);
  EXPECT_EQ(server.Connections().size(), 1u);
  EXPECT_GT(server.MostRequestsAtOnce(), 1) << "the requests travel side by side";
#endif
}

}  // namespace
}  // namespace kelvrane
