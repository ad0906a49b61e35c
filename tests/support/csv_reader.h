// A plain RFC 4180 reader standing for the seller tool's import: the data package tests and the
// fuzz targets read the CSV rows back with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvrane::test {

// The records of a CSV text (RFC 4180: fields separated by ",", records by "\r\n", a field in
// double quotes may hold commas, line breaks and doubled double quotes). `wellFormed` turns
// false on a quote inside a bare field or text after a closing quote.
struct CsvRecords {
  std::vector<std::vector<std::string>> records;
  bool wellFormed = true;
};

inline CsvRecords ReadCsv(std::string_view text) {
  CsvRecords out;
  std::vector<std::string> record;
  std::string field;
  std::size_t i = 0;
  bool fieldStarted = false;
  auto endField = [&] {
    record.push_back(std::move(field));
    field.clear();
    fieldStarted = false;
  };
  auto endRecord = [&] {
    endField();
    out.records.push_back(std::move(record));
    record.clear();
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && !fieldStarted) {
      ++i;
      for (;;) {
        if (i >= text.size()) {
          out.wellFormed = false;
          break;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      fieldStarted = true;
      if (i < text.size() && text[i] != ',' && text[i] != '\r') {
        out.wellFormed = false;
      }
      continue;
    }
    if (c == ',') {
      endField();
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      endRecord();
      i += 2;
    } else {
      if (c == '"') {
        out.wellFormed = false;
      }
      field += c;
      fieldStarted = true;
      ++i;
    }
  }
  if (fieldStarted || !record.empty()) {
    endRecord();
  }
  return out;
}

}  // namespace kelvrane::test
