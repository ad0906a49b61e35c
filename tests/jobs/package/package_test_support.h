// Helpers of the data package tests: fixtures written in UTF-8 and turned into the GBK pages a
// marketplace serves, a plain RFC 4180 reader standing for the seller tool's import, folder
// listings and the shape of the row's time stamps.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "base/types.h"
#include "support/csv_reader.h"

namespace kelvrane::test {

inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) {
    return text;
  }
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(from, at)) != std::string::npos;
       at = found + from.size()) {
    out.append(text, at, found - at);
    out += to;
  }
  out.append(text, at, std::string::npos);
  return out;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A fixture file (UTF-8, lines ending in "\n") as GBK text whose lines end in "\r\n", the way
// the marketplaces write their pages. "{{SERVER}}" becomes `server` (host and port). With
// `dropLastLineEnd` the text ends after its last line, as a box's text or the CSV file does.
inline Text GbkFixture(std::string_view name, std::string_view server = {},
                       bool dropLastLineEnd = false) {
  std::string text = ReadFileBytes(std::filesystem::path(KELVRANE_TEST_DATA) / name);
  EXPECT_FALSE(text.empty()) << "missing fixture " << name;
  if (dropLastLineEnd && !text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  text = ReplaceAll(ReplaceAll(text, "{{SERVER}}", server), "\n", "\r\n");
  return Utf8ToGbk(text);
}

// Every regular file under `root`, as paths relative to it with "/" separators.
inline std::set<std::string> FilesUnder(const std::filesystem::path& root) {
  std::set<std::string> files;
  std::error_code error;
  if (!std::filesystem::exists(root, error)) {
    return files;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files.insert(std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  return files;
}

// year-month-day hour:minute:second without leading zeros.
inline bool IsDateTimeText(std::string_view text) {
  // Each part: its digits (no leading zero unless the part is 0) and the byte that follows.
  struct Part {
    int minDigits;
    int maxDigits;
    int maxValue;
    char after;  // '\0' for the last part
  };
  constexpr Part kParts[] = {{4, 4, 9999, '-'}, {1, 2, 12, '-'}, {1, 2, 31, ' '},
                             {1, 2, 23, ':'},   {1, 2, 59, ':'}, {1, 2, 59, '\0'}};
  std::size_t at = 0;
  for (std::size_t p = 0; p < std::size(kParts); ++p) {
    const Part& part = kParts[p];
    const std::size_t begin = at;
    int value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + (text[at++] - '0');
    }
    const auto digits = static_cast<int>(at - begin);
    if (digits < part.minDigits || digits > part.maxDigits || value > part.maxValue) {
      return false;
    }
    if (digits > 1 && text[begin] == '0') {
      return false;
    }
    if ((p == 1 || p == 2) && value == 0) {
      return false;
    }
    if (part.after == '\0') {
      return at == text.size();
    }
    if (at >= text.size() || text[at] != part.after) {
      return false;
    }
    ++at;
  }
  return false;
}

// Compares `actual` with `expected`, where each "{{TIME}}" in `expected` stands for one
// date-time text. Returns an empty string when they agree, else what differs.
inline std::string CompareWithTimes(std::string_view expected, std::string_view actual) {
  constexpr std::string_view kTime = "{{TIME}}";
  std::size_t e = 0;
  std::size_t a = 0;
  for (;;) {
    const std::size_t hole = expected.find(kTime, e);
    const std::string_view literal =
        expected.substr(e, hole == std::string_view::npos ? std::string_view::npos : hole - e);
    if (actual.substr(a, literal.size()) != literal) {
      std::size_t k = 0;
      while (k < literal.size() && a + k < actual.size() && actual[a + k] == literal[k]) {
        ++k;
      }
      return "differs at byte " + std::to_string(a + k) + ": expected «" +
             GbkToUtf8(literal.substr(k, 60)) + "», got «" + GbkToUtf8(actual.substr(a + k, 60)) +
             "»";
    }
    a += literal.size();
    if (hole == std::string_view::npos) {
      if (a != actual.size()) {
        return "extra bytes at the end: " + GbkToUtf8(actual.substr(a, 60));
      }
      return {};
    }
    std::size_t end = a;
    while (end < actual.size() && actual[end] != ',') {
      ++end;
    }
    const std::string_view stamp = actual.substr(a, end - a);
    if (!IsDateTimeText(stamp)) {
      return "not a date-time text: «" + std::string(stamp) + "»";
    }
    a = end;
    e = hole + kTime.size();
  }
}

// The 46 column names of the seller tool's CSV layout, as the tests expect them.
inline std::vector<std::string> ExpectedColumnNames() {
  return {"宝贝名称",
          "宝贝类目",
          "店铺类目",
          "新旧程度",
          "省",
          "城市",
          "出售方式",
          "宝贝价格",
          "加价幅度",
          "宝贝数量",
          "有效期",
          "运费承担",
          "平邮",
          "EMS",
          "快递",
          "付款方式",
          "支付宝",
          "发票",
          "保修",
          "闪电发货",
          "自动重发",
          "放入仓库",
          "橱窗推荐",
          "开始时间",
          "心情故事",
          "宝贝描述",
          "宝贝图片",
          "宝贝属性",
          "团购价",
          "最小团购件数",
          "邮费模版ID",
          "会员打折",
          "修改时间",
          "上传状态",
          "图片状态",
          "返点比例",
          "新图片",
          "视频",
          "销售属性组合",
          "用户输入ID串",
          "用户输入名-值对",
          "商家编码",
          "销售属性别名",
          "代充类型",
          "宝贝编号",
          "数字ID"};
}

}  // namespace kelvrane::test
