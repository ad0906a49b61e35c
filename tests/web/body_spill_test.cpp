// Large bodies handed over to a spill as they arrive, so that memory never holds them whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "web/fetch.h"
#include "web/transfer_group.h"

namespace kelvrane {
namespace {

// `size` is the body's length in bytes, `spilled` whether it is expected at the spill rather than
// in result.body.
struct SpillCase {
  const char* what;
  std::size_t size;
  bool spilled;
};

// Bodies around the limit are fetched one by one, each in a group of its own, and the bytes the
// spill collected are compared with those the server sent.
TEST(BodySpillTest, BodiesPastTheSpillSizeGoToTheSpillWhole) {
  const std::vector<SpillCase> cases = {
      {"small body stays in memory", 1000, false},
      {"exactly the spill size stays in memory", kSpillBytes, false},
      {"one byte past it is spilled", kSpillBytes + 1, true},
      {"several times it is spilled", 3 * kSpillBytes + 777, true},
  };
  test::LoopbackServer server;
  // The handler reads this vector by reference, so it is filled before Start() and not changed
  // afterwards.
  std::vector<std::string> bodies;
  for (const SpillCase& c : cases) {
    std::string body(c.size, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) {
      // The pattern repeats every 253 bytes, so a piece out of place shows unless it is off by a
      // multiple of 253.
      body[i] = static_cast<char>(i * 7 % 253);
    }
    bodies.push_back(std::move(body));
  }
  server.server().Get(
      R"(/(\d+))", [&bodies](const httplib::Request& request, httplib::Response& response) {
        response.set_content(bodies.at(std::stoul(request.matches[1])), "video/mp4");
      });
  server.Start();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // Declared before the group, whose callback writes to them by reference, so that they outlive
    // it.
    std::string spilled;
    std::size_t pieces = 0;
    TransferGroup group(nullptr, kDefaultFetchLimits);
    group.Add(server.Url("/" + std::to_string(i)), FetchPriority::InTurn, RequestCookies::Withheld,
              BodyKind::Picture, [&](std::string_view bytes) {
                EXPECT_LE(bytes.size(), kSpillBytes);
                spilled.append(bytes);
                ++pieces;
                return true;
              });
    const std::vector<TransferGroup::Ended> ended = group.Wait();
    ASSERT_EQ(ended.size(), 1u);
    const FetchResult& result = ended[0].result;
    EXPECT_TRUE(result.succeeded());
    if (cases[i].spilled) {
      EXPECT_EQ(result.spilledBytes, bodies[i].size());
      EXPECT_TRUE(result.body.empty());
      // Compared inside EXPECT_TRUE so that a failure does not print whole bodies.
      EXPECT_TRUE(spilled == bodies[i]);
      // The head is compared at its own length, which an empty head would pass too; the check for
      // 8 bytes below rules that out.
      EXPECT_EQ(result.head, bodies[i].substr(0, result.head.size()));
      EXPECT_GE(result.head.size(), 8u);
    } else {
      EXPECT_EQ(result.spilledBytes, 0u);
      EXPECT_EQ(pieces, 0u);
      EXPECT_TRUE(result.body.str() == bodies[i]);
    }
  }
}

// A video goes to its spill from its first byte, small or not, so that the spill sees at once
// how it starts.
TEST(BodySpillTest, AVideoGoesToTheSpillFromItsFirstByte) {
  test::LoopbackServer server;
  // The length of 12 keeps the zero bytes, at which a plain C string would end. The literal is in
  // two parts because \x18 followed by f would be read as one longer hex number.
  const std::string body = std::string(
                               "\0\0\0\x18"
                               "ftypmp42",
                               12) +
                           std::string(1000, 'v');
  server.server().Get("/v", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "video/mp4");
  });
  server.Start();
  std::string spilled;
  TransferGroup group(nullptr, kDefaultFetchLimits);
  group.Add(server.Url("/v"), FetchPriority::InTurn, RequestCookies::Withheld, BodyKind::Video,
            [&](std::string_view bytes) {
              spilled.append(bytes);
              return true;
            });
  const std::vector<TransferGroup::Ended> ended = group.Wait();
  ASSERT_EQ(ended.size(), 1u);
  const FetchResult& result = ended[0].result;
  EXPECT_TRUE(result.succeeded());
  // The body has 1012 bytes, and a picture of 1000 stays in memory in the test above, so it is the
  // kind that decides here.
  EXPECT_EQ(result.spilledBytes, body.size());
  EXPECT_TRUE(result.body.empty());
  EXPECT_TRUE(spilled == body);
  EXPECT_EQ(result.head, body.substr(0, result.head.size()));
}

TEST(BodySpillTest, ASpillThatFailsEndsTheTransfer) {
  test::LoopbackServer server;
  // Three times the spill size, so that plenty is still to come when the spill first returns
  // false.
  const std::string body(3 * kSpillBytes, 'v');
  server.server().Get("/v", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "video/mp4");
  });
  server.Start();
  TransferGroup group(nullptr, kDefaultFetchLimits);
  group.Add(server.Url("/v"), FetchPriority::InTurn, RequestCookies::Withheld, BodyKind::Video,
            [](std::string_view) { return false; });
  const std::vector<TransferGroup::Ended> ended = group.Wait();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FALSE(ended[0].result.complete);
  EXPECT_TRUE(ended[0].result.body.empty() || ended[0].result.body.size() <= kSpillBytes);
}

}  // namespace
}  // namespace kelvrane
