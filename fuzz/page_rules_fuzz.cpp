// The page rules on any page. A whole harvest job runs on it, the page standing for every
// document and picture the job fetches. Then every address the job took, every name it saved
// under and the data package's row are checked: nothing lies outside the save folder, no name
// holds a separator or is a dot folder, the CSV file reads back as its header and one row of 43
// fields, and the window is idle again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "address_name_check.h"
#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "fuzz_input.h"
#include "jobs/harvest_context.h"
#include "jobs/harvest_steps.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"
#include "support/csv_reader.h"

namespace {

using namespace kelvrane;
namespace fs = std::filesystem;

// A page names many pictures; beyond this many fetches the job is answered "not found", so
// that one input does not write thousands of files.
constexpr std::size_t kMostFetches = 40;

// Addresses for 编辑框4, picked by the input; the last one is taken from the input.
constexpr std::string_view kItemAddresses[] = {
    "http://item.taobao.test/item.htm?id=7",
    "http://detail.1688.com/offer/7.html",
    "http://item.test/item.htm",
};

// The folder the jobs write into: made once for the run below the temporary folder. It holds
// the save folder and nothing else.
const fs::path& Root() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "kelvrane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      fuzz::Broken("a temporary folder can be made");
    }
    return fs::path(pattern);
  }();
  return root;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream all;
  all << file.rdbuf();
  return all.str();
}

// 宝贝规格.csv as the file system names it (UTF-8 on Linux).
constexpr std::string_view kSkuTableName = "宝贝规格.csv";

// Only the description (26) and the picture field (37) carry page text as it is; the SKU
// fields hold their entries, and no title starts like a formula.
void CheckRowFields(const std::vector<std::string>& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i == 25 || i == 36) {
      continue;
    }
    for (char c : row[i]) {
      fuzz::Check(static_cast<unsigned char>(c) >= 0x20, "no line break or control character",
                  row[i]);
    }
  }
  fuzz::Check(row[0].empty() || std::string_view("=+-@").find(row[0][0]) == std::string_view::npos,
              "no title starts like a formula", row[0]);
  fuzz::Check(row[27] == "0:0" || row[27].ends_with(";"), "宝贝属性 is pairs or 0:0", row[27]);
  for (std::size_t field : {std::size_t{27}, std::size_t{38}, std::size_t{42}}) {
    fuzz::Check(row[field].find('<') == std::string::npos, "no markup in the SKU fields",
                row[field]);
  }
}

// The SKU table reads back as CSV, every line as many fields as its header.
void CheckSkuTable(const std::string& file) {
  const test::CsvRecords read = test::ReadCsv(file);
  fuzz::Check(read.wellFormed, "the SKU table is well-formed", file);
  fuzz::Check(read.records.size() >= 2, "the SKU table holds a header and a SKU", file);
  for (const std::vector<std::string>& line : read.records) {
    fuzz::Check(line.size() == read.records[0].size(), "every SKU line as wide as the header",
                file);
  }
  fuzz::Check(read.records.size() <= 1001, "at most 1,000 SKUs", file);
}

void CheckWhatWasWritten(const fs::path& save) {
  for (const fs::directory_entry& entry : fs::directory_iterator(Root())) {
    fuzz::Check(entry.path() == save, "nothing is written beside the save folder",
                entry.path().string());
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(save)) {
    fuzz::Check(!entry.is_symlink(), "no link is made", entry.path().string());
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name == kSkuTableName) {
      CheckSkuTable(ReadAll(entry.path()));
      continue;
    }
    if (!entry.is_regular_file() || name.size() < 7 || name.substr(name.size() - 7) != "csv.csv") {
      continue;
    }
    const std::string file = ReadAll(entry.path());
    const test::CsvRecords read = test::ReadCsv(file);
    fuzz::Check(read.wellFormed, "the CSV file is well-formed", file);
    fuzz::Check(read.records.size() == 2, "the CSV file holds its header and one row", file);
    fuzz::Check(read.records[0].size() == 46, "the header names 46 columns", file);
    fuzz::Check(read.records[1].size() == 43, "the row holds 43 fields", file);
    CheckRowFields(read.records[1]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const unsigned options = input.Byte();
  const std::string page = input.Text();
  const std::string ownAddress = input.Text();
  const std::size_t pick = (options >> 4) % (std::size(kItemAddresses) + 1);
  const std::string address =
      pick < std::size(kItemAddresses) ? std::string(kItemAddresses[pick]) : ownAddress;

  const fs::path save = Root() / "save";
  fs::create_directories(save);
  WindowState state;
  state.SetText(TextControl::编辑框2, save.string());
  state.SetText(TextControl::编辑框4, address);
  const TickControl ticks[] = {TickControl::选择框1, TickControl::选择框2, TickControl::选择框3,
                               TickControl::选择框4};
  for (std::size_t i = 0; i < std::size(ticks); ++i) {
    state.SetTicked(ticks[i], ((options >> i) & 1) == 0);
  }

  std::vector<std::string> asked;
  JobSettings settings = DefaultJobSettings();
  settings.fetch = [&](std::string_view fetched, const FetchLimits&) {
    asked.emplace_back(fetched);
    if (asked.size() > kMostFetches) {
      return FetchResult{Bytes(), 404, true};
    }
    return FetchResult{Bytes(page), 200, true};
  };
  RunHarvestJob(state, settings);

  fuzz::Check(state.ButtonEnabled() && state.Progress() == 0 &&
                  state.GetText(TextControl::按钮2) == IdleCaption(),
              "the window is idle again", page);
  for (const std::string& fetched : asked) {
    fuzz::CheckAddressName(fetched);
  }
  for (const Text& line : TextSplit(state.GetText(TextControl::编辑框3), "\r\n")) {
    fuzz::CheckAddressName(line);
  }
  CheckWhatWasWritten(save);
  fs::remove_all(save);
  return 0;
}
