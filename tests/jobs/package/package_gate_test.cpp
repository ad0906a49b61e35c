// The data package's gate and the 1688 address test, which read the window's controls.
#include "jobs/package/package_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvrane {
namespace {

struct GateCase {
  std::string description;
  bool ticked;
  std::string address;
  std::string itemHost;
  bool passes;
};

TEST(PackageGateTest, FollowsTheOptionAndTheAddress) {
  const std::vector<GateCase> cases = {
      {"item address", true, "http://item.taobao.test/item.htm?id=1", "detail.1688.com", true},
      {"option not ticked", false, "http://item.taobao.test/item.htm?id=1", "detail.1688.com",
       false},
      {"no id and no 1688 host", true, "http://shop.taobao.test/x.htm", "detail.1688.com", false},
      {"1688 item host", true, "http://detail.1688.com/offer/1.html", "detail.1688.com", true},
      {"id= inside a longer key", true, "http://a.test/?skuid=7", "detail.1688.com", true},
      {"ID= in capitals", true, "http://a.test/?ID=7", "detail.1688.com", false},
      {"empty 1688 host setting", true, "http://a.test/x", "", false},
      {"failed page fetch", true, "http://a.test/?id=1", "detail.1688.com", true},
  };
  for (const GateCase& c : cases) {
    WindowState state;
    state.SetTicked(TickControl::选择框3, c.ticked);
    state.SetText(TextControl::编辑框4, c.address);
    JobSettings settings = DefaultJobSettings();
    settings.itemHost1688 = c.itemHost;
    EXPECT_EQ(PassesPackageGate(state, settings), c.passes) << c.description;
  }
}

TEST(Alibaba1688AddressTest, ReadsTheAddressBoxForTheDomain) {
  WindowState state;
  JobSettings settings = DefaultJobSettings();
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://detail.1688.com/offer/1.html", true},
      {"http://item.taobao.test/item.htm?id=1&from=1688.com", true},
      {"http://item.taobao.test/item.htm?id=1", false},
  };
  for (const auto& [address, is1688] : cases) {
    state.SetText(TextControl::编辑框4, address);
    EXPECT_EQ(IsAlibaba1688Address(state, settings), is1688) << address;
  }
  settings.domain1688.clear();
  EXPECT_FALSE(IsAlibaba1688Address(state, settings));
}

}  // namespace
}  // namespace kelvrane
