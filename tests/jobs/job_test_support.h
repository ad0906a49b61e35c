// Helpers shared by the job tests: fixtures, a recording view of the window state, and a
// listing of the files a job left behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/text.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream all;
  all << file.rdbuf();
  return all.str();
}

inline std::string Fixture(const std::string& name) {
  const std::string bytes = ReadFileBytes(std::filesystem::path(KELVRANE_TEST_DATA) / name);
  EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
  return bytes;
}

// A GBK fixture with "{{BASE}}" (and "{{LINK}}") filled in.
inline std::string FillTemplate(const std::string& bytes, const std::string& base,
                                const std::string& link = {}) {
  return TextReplace(TextReplace(bytes, "{{BASE}}", base), "{{LINK}}", link);
}

// Every file and folder below `root`: "a/b.jpg" -> its bytes, folders as "a/" -> "".
// Names are UTF-8.
inline std::map<std::string, std::string> FileTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string relative = Utf8Of(std::filesystem::relative(it->path(), root));
    if (it->is_directory()) {
      tree[relative + "/"] = "";
    } else {
      tree[relative] = ReadFileBytes(it->path());
    }
  }
  return tree;
}

// Settings that fail fast: nothing in the tests waits long for a loopback answer.
// Serves what the 淘宝 item fixture names besides its page: the description document, the style
// sheet and every picture of the page, the description and the sheet.
inline void ServeTaobaoItemParts(MockMarketplace& shop) {
  shop.Serve("/desc/tb.js", FillTemplate(Fixture("taobao_desc.js"), shop.Base()));
  shop.Serve("/css/item.css", FillTemplate(Fixture("item.css"), shop.Base()), 200, "text/css");
  for (const char* picture :
       {"/img/main1.jpg", "/img/main2.jpg", "/img/icon.png", "/img/bg.jpg", "/d/a.jpg", "/d/b.gif",
        "/d/c.png", "/s/x1.png", "/s/x2.jpg", "/s/x3.gif", "/s/font.woff"}) {
    shop.ServePicture(picture);
  }
}

inline JobSettings QuickSettings() {
  JobSettings settings = DefaultJobSettings();
  settings.fetchLimits.connectSeconds = 2;
  settings.fetchLimits.stallSeconds = 2;
  return settings;
}

// Records what a job writes into the window state, in order.
class StateRecorder {
 public:
  explicit StateRecorder(WindowState& state) {
    state.AddListener([this](const StateChange& change) { Record(change); });
  }

  std::vector<int> progress() const { return Copy(progress_); }
  std::vector<bool> buttonEnabled() const { return Copy(buttonEnabled_); }
  std::vector<std::string> captions() const { return Copy(captions_); }       // UTF-8
  std::vector<std::string> counterLabels() const { return Copy(counters_); }  // UTF-8
  // "address -> path (reason)" for each failure a job reported, UTF-8 and as the job wrote them.
  std::vector<std::string> failures() const { return Copy(failures_); }
  // For each job that ended, the failures it listed at its end, as failures() gives them.
  std::vector<std::vector<std::string>> jobEnds() const { return Copy(jobEnds_); }
  // For each job that ended, the number of files it said it wrote.
  std::vector<int> filesWritten() const { return Copy(filesWritten_); }

  static std::string FailureText(const SaveFailure& failure) {
    return GbkToUtf8(failure.address) + " -> " + GbkToUtf8(failure.path) + " (" +
           GbkToUtf8(failure.reason) + ")";
  }

 private:
  template <class T>
  std::vector<T> Copy(const std::vector<T>& values) const {
    std::lock_guard lock(mutex_);
    return values;
  }

  void Record(const StateChange& change) {
    std::lock_guard lock(mutex_);
    switch (change.what) {
      case Changed::Progress:
        progress_.push_back(change.progress);
        break;
      case Changed::ButtonEnabled:
        buttonEnabled_.push_back(change.flag);
        break;
      case Changed::Text:
        if (change.isAppend) {
          break;
        }
        if (change.text == TextControl::按钮2) {
          captions_.push_back(GbkToUtf8(change.value));
        }
        if (change.text == TextControl::透明标签4) {
          counters_.push_back(GbkToUtf8(change.value));
        }
        break;
      case Changed::Tick:
        break;
      case Changed::Failure:
        failures_.push_back(FailureText(change.failure));
        break;
      case Changed::JobEnd: {
        std::vector<std::string> failures;
        for (const SaveFailure& failure : change.failures) {
          failures.push_back(FailureText(failure));
        }
        jobEnds_.push_back(std::move(failures));
        filesWritten_.push_back(change.filesWritten);
        break;
      }
    }
  }

  mutable std::mutex mutex_;
  std::vector<int> progress_;
  std::vector<bool> buttonEnabled_;
  std::vector<std::string> captions_;
  std::vector<std::string> counters_;
  std::vector<std::string> failures_;
  std::vector<std::vector<std::string>> jobEnds_;
  std::vector<int> filesWritten_;
};

// "新下载：1个文件", "新下载：2个文件" … up to `count`, after the empty label of a job start.
inline std::vector<std::string> CounterSequence(int count, bool startsEmpty = true) {
  std::vector<std::string> labels;
  if (startsEmpty) {
    labels.push_back("");
  }
  for (int i = 1; i <= count; ++i) {
    labels.push_back("新下载：" + std::to_string(i) + "个文件");
  }
  return labels;
}

}  // namespace kelvrane::test
