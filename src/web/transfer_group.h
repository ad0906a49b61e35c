// Many fetches driven together on the calling thread, over connections that stay open for the
// fetches that follow.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/fetch.h"
#include "web/request_pacer.h"

namespace kelvrane {

// How many connections the fetches of one group hold open at once.
struct ConnectionLimits {
  long perHost = 6;  // per scheme, host and port
  long total = 16;
};

inline constexpr ConnectionLimits kConnectionLimits{};

// Open connections kept between groups: the jobs of one kelvrane-cli run, or of one window,
// borrow them one after another. A group that finds them borrowed keeps its own for its life.
class ConnectionPool {
 public:
  ConnectionPool();
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  struct Shared;

 private:
  friend class TransferGroup;
  std::unique_ptr<Shared> shared_;
};

// Where a fetch queues behind the others of its group.
enum class FetchPriority {
  Ahead,   // before every fetch that waits (a text that the caller waits for)
  InTurn,  // in the order added
  Spare,   // only on a connection that nothing else waits for (a text wanted later)
};

// How a fetch of a group treats its server beyond the address: the page the address was found
// on, sent as Referer; and, for the item pages of a marketplace, the pacer whose interval its
// start waits for, under its key.
struct FetchCourtesy {
  std::string referer;
  std::shared_ptr<RequestPacer> pacer;  // null: the fetch starts as soon as a connection is free
  std::string paceKey;
};

// An answer of 429 (too many requests) or 503 (unavailable) is fetched once more: after the
// time its Retry-After header asks for (seconds or a date) when that is at most this long, or
// after kRetryBackoff when it names no time. One that asks for longer is handed over as it came.
inline constexpr std::chrono::seconds kLongestRetryWait{60};
inline constexpr std::chrono::seconds kRetryBackoff{2};

// Fetches as FetchChecked does, many at a time: each address is queued, started in the order
// given as soon as the connection limits allow, and its answer handed over when it ends. At
// most `limits.total` answers are under way at once; a server that stalls holds up only the
// fetches that wait for its connections.
class TransferGroup {
 public:
  using Ticket = std::uint64_t;

  struct Ended {
    Ticket ticket = 0;
    FetchResult result;
  };

  // `pool` may be null: connections then live as long as the group.
  TransferGroup(std::shared_ptr<ConnectionPool> pool, const FetchLimits& limits,
                const ConnectionLimits& connections = kConnectionLimits);
  ~TransferGroup();  // ends every fetch still under way
  TransferGroup(const TransferGroup&) = delete;
  TransferGroup& operator=(const TransferGroup&) = delete;

  // Queues a fetch of a body of the given kind, within that kind's limits. A refused address
  // ends at once with an empty result. Among the fetches that wait, those of a higher priority
  // start first, those of one priority in the order added.
  // With a spill, a body past kSpillBytes goes to it as it arrives (FetchResult::spilledBytes).
  // Its requests go only where `reach` lets them.
  Ticket Add(std::string_view address, FetchPriority priority = FetchPriority::InTurn,
             RequestCookies cookies = RequestCookies::Sent, BodyKind kind = BodyKind::Text,
             BodySpill spill = {}, FetchCourtesy courtesy = {},
             NetworkReach reach = NetworkReach::Anywhere);

  // Once `stop` holds (停止, Ctrl-C), a fetch that waits to be asked again after 429 or 503 waits
  // no longer: it ends with the answer it had.
  void EndWaitsWhen(std::function<bool()> stop);

  // A fetch that still waits moves to the end of the fetches sent ahead; one under way or
  // ended stays as it is.
  void Promote(Ticket ticket);
  // Ends a fetch that waits or is under way, unanswered: its end is never handed over, and what
  // it spilled goes with it. An ended fetch's answer is dropped.
  void Cancel(Ticket ticket);

  // Runs the fetches until at least one has ended and gives every one that has. Empty only
  // when nothing is queued or under way. Fetches whose start waits for their pacer or for a
  // retry are waited for too.
  std::vector<Ended> Wait();
  // As Wait, but gives up waiting after about `milliseconds` (then often empty).
  std::vector<Ended> WaitFor(int milliseconds);

  // Sends out what can be sent and takes in what has arrived, without waiting; gives every
  // fetch that has ended (often none).
  std::vector<Ended> Poll();

  // Fetches queued or under way and not yet handed over.
  std::size_t Pending() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kelvrane
