// A page fixture of the page-rule tests, read as the harvest reads an item page.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/types.h"
#include "pages/page_charset.h"
#include "web/fetch.h"

namespace kelvrane::test {

// The fixture at `relative` below the tests' data folder as a successful answer's text: a page
// declared UTF-8 becomes GBK Text (PageText).
inline Text FixturePageText(const std::filesystem::path& relative) {
  std::ifstream file(std::filesystem::path(KELVRANE_TEST_DATA) / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  FetchResult answer;
  answer.status = 200;
  answer.complete = true;
  answer.body = Bytes(bytes.str());
  return PageText(answer);
}

}  // namespace kelvrane::test
