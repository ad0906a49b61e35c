// kelvrane-cli: runs the download button's work for addresses given on the command line,
// against a console view of the window state.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/codepage.h"
#include "base/files.h"
#include "cli/arguments.h"
#include "cli/console_view.h"
#include "cli/options.h"
#include "jobs/address_box.h"
#include "jobs/job_settings.h"
#include "jobs/launcher.h"
#include "jobs/window_state.h"
#include "web/fetch.h"

namespace {

using namespace kelvrane;

constexpr int kAllTaken = 0;
constexpr int kRejected = 1;
constexpr int kUsageError = 2;
constexpr int kSavedWithFailures = 3;

int UsageError(const std::string& message) {
  std::fprintf(stderr, "kelvrane-cli: %s\n\n%s", message.c_str(), cli::kUsage);
  return kUsageError;
}

// The save folder as an absolute path; relative ones are taken from the current directory
// without resolving symbolic links. Empty when the folder is not there.
std::string SaveFolder(const std::string& given, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  // Paths go through UTF-8 both ways, which every system's paths take.
  fs::path folder =
      given.empty() ? fs::current_path(code) : fs::path(std::u8string(given.begin(), given.end()));
  if (code) {
    error = "cannot read the current directory";
    return {};
  }
  if (folder.is_relative())
    folder = fs::current_path(code) / folder;
  if (code || !fs::is_directory(folder, code)) {
    error = "the save folder " + given + " is not a folder";
    return {};
  }
  const std::u8string utf8 = folder.u8string();
  const std::string name(utf8.begin(), utf8.end());
  // The jobs name files in GBK; a folder that GBK cannot name would swallow every write.
  if (GbkToUtf8(Utf8ToGbk(name)) != name) {
    error = "the save folder " + name + " has characters that GBK cannot hold";
    return {};
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::ConsoleOutput console;
  const std::vector<std::string> arguments = cli::CommandLineArguments(argc, argv);
  const cli::ParseResult parsed = cli::ParseCommandLine(arguments);
  if (!parsed.error.empty())
    return UsageError(parsed.error);
  const cli::Options& options = parsed.options;
  if (options.help) {
    std::fputs(cli::kUsage, stdout);
    return kAllTaken;
  }
  std::string error;
  const std::string saveFolder = SaveFolder(options.saveFolder, error);
  if (saveFolder.empty())
    return UsageError(error);

  if (!options.cookiesFile.empty()) {
    const int cookies = ImportCookies(options.cookies);
    if (cookies == 0) {
      return UsageError("the cookies file " + options.cookiesFile +
                        " holds no cookie in the Netscape format");
    }
    std::fprintf(stderr, "kelvrane-cli: %d cookies from %s\n", cookies,
                 options.cookiesFile.c_str());
  }

  // Lives until the process ends, as in the window program.
  static WindowState state;
  state.SetText(TextControl::编辑框2, Utf8ToGbk(saveFolder));
  state.SetTicked(TickControl::选择框1, options.pagePictures);
  state.SetTicked(TickControl::选择框2, options.classify);
  state.SetTicked(TickControl::选择框3, options.csv);
  state.SetTicked(TickControl::选择框4, options.removeLinks);
  cli::AttachConsoleView(state);
  // Shared with the listener, which the state keeps after main returns.
  const auto anyFailure = std::make_shared<std::atomic<bool>>(false);
  state.AddListener([anyFailure](const StateChange& change) {
    if (change.what == Changed::Failure)
      *anyFailure = true;
  });

  // Each job runs to its end before the next address is taken.
  DownloadLauncher launcher(state, DefaultJobSettings(), {}, [](std::function<void()> routine) {
    routine();
    return true;
  });
  bool rejected = false;
  for (const std::string& address : options.addresses) {
    state.SetText(TextControl::编辑框4, AddressAfterLeave(Utf8ToGbk(address)));
    if (!launcher.Press())
      rejected = true;
  }
  if (rejected)
    return kRejected;
  return *anyFailure ? kSavedWithFailures : kAllTaken;
}
