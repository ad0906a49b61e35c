// The data package's CSV row: whatever its fields hold, the file reads back, with an RFC 4180
// reader, as the header's 46 names and one row of 43 fields holding exactly those texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "jobs/package/csv_file.h"
#include "support/csv_reader.h"

namespace {

using namespace kelvrane;

constexpr std::size_t kRowFields = 43;
constexpr std::size_t kHeaderFields = 46;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  // Which fields are written quoted: one bit each, from the first six bytes.
  std::uint64_t quoted = 0;
  for (int i = 0; i < 6; ++i)
    quoted |= std::uint64_t{input.Byte()} << (8 * i);
  std::vector<std::string> texts = input.Texts();
  texts.resize(kRowFields);  // missing fields are empty, extra ones dropped

  CsvRow row;
  for (std::size_t i = 0; i < kRowFields; ++i) {
    if ((quoted >> i) & 1) {
      row.Quoted(texts[i]);
    } else {
      row.Bare(texts[i]);
    }
  }
  const Text file = CsvHeaderLine() + "\r\n" + row.Render();
  const test::CsvRecords read = test::ReadCsv(file);
  fuzz::Check(read.wellFormed, "the file is well-formed CSV", file);
  fuzz::Check(read.records.size() == 2, "header and one row", file);
  fuzz::Check(read.records[0].size() == kHeaderFields, "46 column names", file);
  fuzz::Check(read.records[1].size() == kRowFields, "43 fields in the row", file);
  for (std::size_t i = 0; i < kRowFields; ++i)
    fuzz::Check(read.records[1][i] == texts[i], "every field reads back as written", texts[i]);
  return 0;
}
