#include "web/transfer_group.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "web/fetch_transfer.h"

namespace kelvrane {

namespace {

using web_detail::Transfer;

struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// How long one wait for network events may last before the transfers are looked at again.
constexpr int kPollMilliseconds = 1000;

MultiHandle MakeMulti(const ConnectionLimits& limits) {
  if (!web_detail::CurlReady()) {
    return nullptr;
  }
  MultiHandle multi(curl_multi_init());
  if (!multi) {
    return nullptr;
  }
  curl_multi_setopt(multi.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, limits.perHost);
  curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, limits.total);
  curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, limits.total);
  return multi;
}

// "scheme://host:port" of an address, the unit that the per-host limit counts; empty when the
// address is refused.
std::string ConnectionKey(std::string_view address) {
  web_detail::UrlHandle url = web_detail::ParseWebAddress(address);
  if (!url) {
    return {};
  }
  std::string key;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    if (curl_url_get(url.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) {
      return {};
    }
    web_detail::CurlString owned(text);
    for (const char* c = text; *c != '\0'; ++c) {
      key += AsciiLower(*c);
    }
    key += '|';
  }
  return key;
}

}  // namespace

struct ConnectionPool::Shared {
  std::mutex lock;  // held by the group that borrows the connections
  MultiHandle multi;
};

ConnectionPool::ConnectionPool() : shared_(std::make_unique<Shared>()) {}
ConnectionPool::~ConnectionPool() = default;

struct TransferGroup::State {
  struct Waiting {
    Ticket ticket = 0;
    std::string address;
    FetchPriority priority = FetchPriority::InTurn;
    RequestCookies cookies = RequestCookies::Sent;
    BodyKind kind = BodyKind::Text;
    BodySpill spill = {};
  };
  struct Running {
    Ticket ticket = 0;
    std::string host;
    std::unique_ptr<Transfer> transfer;
  };

  std::shared_ptr<ConnectionPool> pool;
  std::unique_lock<std::mutex> borrowed;
  MultiHandle own;
  CURLM* multi = nullptr;
  FetchLimits limits;
  ConnectionLimits connections;
  Ticket nextTicket = 1;
  std::map<std::string, std::deque<Waiting>> waiting;  // per host, in the order added
  std::unordered_map<std::string, long> runningPerHost;
  std::unordered_map<CURL*, Running> running;
  std::vector<Ended> ended;
  std::size_t waitingCount = 0;

  void EndAtOnce(Ticket ticket) { ended.push_back({ticket, FetchResult{}}); }

  // Where a fetch that still waits is queued: its host's queue and its place in it.
  struct Place {
    std::map<std::string, std::deque<Waiting>>::iterator host;
    std::deque<Waiting>::iterator fetch;
  };
  std::optional<Place> FindWaiting(Ticket ticket) {
    for (auto host = waiting.begin(); host != waiting.end(); ++host) {
      for (auto fetch = host->second.begin(); fetch != host->second.end(); ++fetch) {
        if (fetch->ticket == ticket) {
          return Place{host, fetch};
        }
      }
    }
    return std::nullopt;
  }

  // Queues a waiting fetch behind those of its priority and higher.
  void Queue(std::deque<Waiting>& queue, Waiting fetch) {
    auto place = queue.end();
    while (place != queue.begin() && std::prev(place)->priority > fetch.priority) {
      --place;
    }
    queue.insert(place, std::move(fetch));
  }

  // Among the hosts with a free connection, the one whose first waiting fetch goes first: the
  // one of the highest priority, else the one added first.
  std::map<std::string, std::deque<Waiting>>::iterator NextHost() {
    auto best = waiting.end();
    const auto goesBefore = [](const Waiting& a, const Waiting& b) {
      return a.priority != b.priority ? a.priority < b.priority : a.ticket < b.ticket;
    };
    for (auto host = waiting.begin(); host != waiting.end(); ++host) {
      if (runningPerHost[host->first] >= connections.perHost) {
        continue;
      }
      if (best == waiting.end() || goesBefore(host->second.front(), best->second.front())) {
        best = host;
      }
    }
    return best;
  }

  // Starts the waiting fetches that the limits let run; gives how many it started.
  std::size_t StartWaiting() {
    std::size_t started = 0;
    while (waitingCount > 0 && static_cast<long>(running.size()) < connections.total) {
      const auto host = NextHost();
      if (host == waiting.end()) {
        break;
      }
      Waiting next = std::move(host->second.front());
      host->second.pop_front();
      --waitingCount;
      const std::string key = host->first;
      if (host->second.empty()) {
        waiting.erase(host);
      }
      std::unique_ptr<Transfer> transfer;
      try {
        transfer = web_detail::PrepareTransfer(next.address, limits, next.cookies, next.kind,
                                               std::move(next.spill));
      } catch (...) {
        transfer.reset();
      }
      if (!transfer || multi == nullptr) {
        EndAtOnce(next.ticket);
        continue;
      }
      CURL* easy = transfer->easy.get();
      // Waits for a connection that may carry several fetches at once rather than opening
      // another one.
      curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
      if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        EndAtOnce(next.ticket);
        continue;
      }
      ++runningPerHost[key];
      running.emplace(easy, Running{next.ticket, key, std::move(transfer)});
      ++started;
    }
    return started;
  }

  void CollectEnded() {
    int queuedMessages = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queuedMessages)) {
      if (message->msg != CURLMSG_DONE) {
        continue;
      }
      const auto found = running.find(message->easy_handle);
      if (found == running.end()) {
        continue;
      }
      web_detail::EndTransfer(*found->second.transfer, message->data.result);
      curl_multi_remove_handle(multi, message->easy_handle);
      --runningPerHost[found->second.host];
      ended.push_back({found->second.ticket, std::move(found->second.transfer->result)});
      running.erase(found);
    }
  }

  // Moves every fetch on as far as it goes without waiting. The fetches that the ended ones
  // make room for are sent out before the caller gets the answers, so that their requests
  // travel while the caller writes what arrived.
  void Run() {
    do {
      int stillRunning = 0;
      curl_multi_perform(multi, &stillRunning);
      CollectEnded();
    } while (StartWaiting() > 0);
  }
};

TransferGroup::TransferGroup(std::shared_ptr<ConnectionPool> pool, const FetchLimits& limits,
                             const ConnectionLimits& connections)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.limits = limits;
  s.connections = connections;
  s.pool = std::move(pool);
  if (s.pool) {
    ConnectionPool::Shared& shared = *s.pool->shared_;
    s.borrowed = std::unique_lock<std::mutex>(shared.lock, std::try_to_lock);
    if (s.borrowed.owns_lock()) {
      if (!shared.multi) {
        shared.multi = MakeMulti(connections);
      }
      s.multi = shared.multi.get();
    }
  }
  if (s.multi == nullptr) {
    s.own = MakeMulti(connections);
    s.multi = s.own.get();
  }
}

TransferGroup::~TransferGroup() {
  for (auto& [easy, entry] : state_->running) {
    curl_multi_remove_handle(state_->multi, easy);
  }
  state_->running.clear();
}

TransferGroup::Ticket TransferGroup::Add(std::string_view address, FetchPriority priority,
                                         RequestCookies cookies, BodyKind kind, BodySpill spill) {
  State& s = *state_;
  const Ticket ticket = s.nextTicket++;
  std::string host = ConnectionKey(address);
  if (host.empty()) {
    s.EndAtOnce(ticket);
    return ticket;
  }
  s.Queue(s.waiting[host],
          {ticket, std::string(address), priority, cookies, kind, std::move(spill)});
  ++s.waitingCount;
  s.StartWaiting();
  return ticket;
}

void TransferGroup::Promote(Ticket ticket) {
  State& s = *state_;
  if (const std::optional<State::Place> place = s.FindWaiting(ticket)) {
    std::deque<State::Waiting>& queue = place->host->second;
    State::Waiting moved = std::move(*place->fetch);
    queue.erase(place->fetch);
    moved.priority = FetchPriority::Ahead;
    s.Queue(queue, std::move(moved));
  }
}

void TransferGroup::Cancel(Ticket ticket) {
  State& s = *state_;
  if (const std::optional<State::Place> place = s.FindWaiting(ticket)) {
    place->host->second.erase(place->fetch);
    --s.waitingCount;
    if (place->host->second.empty()) {
      s.waiting.erase(place->host);
    }
    return;
  }
  for (auto running = s.running.begin(); running != s.running.end(); ++running) {
    if (running->second.ticket == ticket) {
      curl_multi_remove_handle(s.multi, running->first);
      --s.runningPerHost[running->second.host];
      s.running.erase(running);
      s.StartWaiting();
      return;
    }
  }
  std::erase_if(s.ended, [ticket](const Ended& ended) { return ended.ticket == ticket; });
}

std::vector<TransferGroup::Ended> TransferGroup::Wait() {
  return WaitFor(-1);
}

std::vector<TransferGroup::Ended> TransferGroup::WaitFor(int milliseconds) {
  State& s = *state_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  s.StartWaiting();
  while (s.ended.empty() && !s.running.empty()) {
    s.Run();
    if (!s.ended.empty()) {
      break;
    }
    int pollMilliseconds = kPollMilliseconds;
    if (milliseconds >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        break;
      }
      pollMilliseconds = static_cast<int>(std::min<long long>(left.count(), kPollMilliseconds));
    }
    curl_multi_poll(s.multi, nullptr, 0, pollMilliseconds, nullptr);
  }
  return std::exchange(s.ended, {});
}

std::vector<TransferGroup::Ended> TransferGroup::Poll() {
  State& s = *state_;
  s.StartWaiting();
  if (!s.running.empty()) {
    s.Run();
  }
  return std::exchange(s.ended, {});
}

std::size_t TransferGroup::Pending() const {
  return state_->waitingCount + state_->running.size() + state_->ended.size();
}

}  // namespace kelvrane
