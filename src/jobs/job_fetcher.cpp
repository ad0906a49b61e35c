#include "jobs/job_fetcher.h"

#include <functional>
#include <string>
#include <unordered_map>

#include "base/files.h"

namespace kelvrane {

namespace {

// Page-like texts held for repeats within one job, at most this many bytes in all.
constexpr std::size_t kHeldTextBytes = 16u * 1024 * 1024;

// A picture file this job wrote: enough to tell later whether it still holds those bytes.
struct WrittenFile {
  Text saveFolder;
  Text path;
  std::size_t size = 0;
  std::size_t digest = 0;
  long status = 0;
};

std::size_t Digest(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

SaveResult Store(const FetchResult& answer, std::string_view saveFolder, std::string_view path) {
  if (!answer.complete || answer.status <= 0)
    return {SaveOutcome::NoAnswer, answer.status};
  if (!answer.succeeded())
    return {SaveOutcome::ErrorStatus, answer.status};
  if (const FileError error = WriteWholeFileBelow(saveFolder, path, {answer.body.view()}))
    return {SaveOutcome::WriteFailed, answer.status, error};
  return {SaveOutcome::Written, answer.status};
}

}  // namespace

struct JobFetcher::State {
  JobSettings settings;
  std::unordered_map<std::string, FetchResult> heldTexts;  // address -> a successful answer
  std::size_t heldBytes = 0;
  std::unordered_map<std::string, WrittenFile> writtenFiles;  // address -> its file

  // The bytes of an earlier successful answer to `address` in this job, if still at hand.
  bool Repeat(std::string_view address, FetchResult& answer) {
    const std::string key(address);
    if (const auto held = heldTexts.find(key); held != heldTexts.end()) {
      answer = held->second;
      return true;
    }
    const auto written = writtenFiles.find(key);
    if (written == writtenFiles.end())
      return false;
    Bytes bytes = ReadWholeFileBelow(written->second.saveFolder, written->second.path);
    if (bytes.size() != written->second.size || Digest(bytes.view()) != written->second.digest) {
      writtenFiles.erase(written);  // changed since: fetch again
      return false;
    }
    answer = FetchResult{std::move(bytes), written->second.status, true};
    return true;
  }

  void Hold(std::string_view address, const FetchResult& answer) {
    if (!answer.succeeded() || heldBytes + answer.body.size() > kHeldTextBytes)
      return;
    if (heldTexts.emplace(std::string(address), answer).second)
      heldBytes += answer.body.size();
  }

  void RecordWritten(std::string_view address, std::string_view saveFolder, std::string_view path,
                     const FetchResult& answer) {
    writtenFiles[std::string(address)] =
        WrittenFile{Text(saveFolder), Text(path), answer.body.size(), Digest(answer.body.view()),
                    answer.status};
  }
};

JobFetcher::JobFetcher(const JobSettings& settings) : state_(std::make_unique<State>()) {
  state_->settings = settings;
}

JobFetcher::~JobFetcher() {
  Finish();
}

FetchResult JobFetcher::FetchTextChecked(std::string_view address) {
  FetchResult answer;
  if (state_->Repeat(address, answer))
    return answer;
  answer = JobFetchChecked(state_->settings, address);
  state_->Hold(address, answer);
  return answer;
}

Bytes JobFetcher::FetchText(std::string_view address) {
  return std::move(FetchTextChecked(address).body);
}

void JobFetcher::SavePicture(std::string_view address, std::string_view saveFolder,
                             std::string_view path, SaveReport report) {
  FetchResult answer;
  if (!state_->Repeat(address, answer))
    answer = JobFetchChecked(state_->settings, address);
  const SaveResult result = Store(answer, saveFolder, path);
  if (result.written())
    state_->RecordWritten(address, saveFolder, path, answer);
  if (report)
    report(address, path, result);
}

bool JobFetcher::PathExists(std::string_view saveFolder, std::string_view path) {
  Settle(path);
  return PathExistsBelow(saveFolder, path);
}

void JobFetcher::Settle(std::string_view) {}

void JobFetcher::Finish() {}

}  // namespace kelvrane
