#include "web/request_address.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvrane {
namespace {

// The host is the one the request goes to, also where a user name, a port or a backslash
// could mislead a simpler reading of the address.
TEST(RequestHostTest, IsTheHostThatTheFetchConnectsTo) {
  const struct {
    std::string address;
    std::string host;
  } cases[] = {
      {"http://item.taobao.com/item.htm?id=1", "item.taobao.com"},
      {"HTTPS://Detail.TMALL.com/item.htm", "detail.tmall.com"},
      {"http://item.taobao.com:8080/x", "item.taobao.com"},
      {"http://item.taobao.com@other.example/x", "other.example"},
      {"http://user:pw@img.example/a.jpg", "img.example"},
      {"http://other.example#@item.taobao.com/", "other.example"},
      {"http://other.example?@item.taobao.com/", "other.example"},
      {"ftp://item.taobao.com/x", ""},
      {"item.taobao.com/x", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestHost(c.address), c.host) << c.address;
  }
}

TEST(SecureAddressTest, PlainAddressesWithoutAPortTurnSecure) {
  const struct {
    std::string address;
    std::string secure;
  } cases[] = {
      {"http://item.taobao.com/item.htm?id=1", "https://item.taobao.com/item.htm?id=1"},
      {"HTTP://item.taobao.com/a b", "https://item.taobao.com/a b"},
      {"https://item.taobao.com/x", "https://item.taobao.com/x"},
      {"http://item.taobao.com:8080/x", "http://item.taobao.com:8080/x"},
      {"http://item.taobao.com:80/x", "http://item.taobao.com:80/x"},
      {"ftp://item.taobao.com/x", "ftp://item.taobao.com/x"},
      {"http://", "http://"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SecureAddress(c.address), c.secure) << c.address;
  }
}

}  // namespace
}  // namespace kelvrane
