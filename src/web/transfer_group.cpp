#include "web/transfer_group.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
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

namespace {

// Whether an answer asks to be fetched again later: 429 or 503, whole, not yet asked again, with
// a body that is still at hand, and a Retry-After of at most kLongestRetryWait; how long to wait
// then.
std::optional<std::chrono::seconds> RetryWait(CURL* easy, const FetchResult& answer) {
  if (!answer.complete || (answer.status != 429 && answer.status != 503) ||
      answer.spilledBytes > 0) {
    return std::nullopt;
  }
  curl_off_t asked = 0;  // curl reads both forms of the header: seconds and an HTTP date
  if (curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &asked) != CURLE_OK || asked <= 0) {
    return kRetryBackoff;
  }
  if (asked > kLongestRetryWait.count()) {
    return std::nullopt;  // the server asks for more patience than a job has
  }
  return std::chrono::seconds(asked);
}

}  // namespace

struct TransferGroup::State {
  using Clock = std::chrono::steady_clock;

  struct Waiting {
    Ticket ticket = 0;
    std::string address;
    FetchPriority priority = FetchPriority::InTurn;
    RequestCookies cookies = RequestCookies::Sent;
    BodyKind kind = BodyKind::Text;
    BodySpill spill = {};
    FetchCourtesy courtesy = {};
    NetworkReach reach = NetworkReach::Anywhere;
    // A fetch asked again after 429 or 503: the first answer, handed over when the retry is
    // given up.
    std::optional<FetchResult> firstAnswer = {};
  };
  struct Running {
    Ticket ticket = 0;
    std::string host;
    std::unique_ptr<Transfer> transfer;
    Waiting request;  // what it was started from, without its spill (the transfer holds that)
  };
  // When a waiting fetch may start, for those that do not start as soon as a connection is
  // free: paced ones and retries. Few at a time.
  struct Timing {
    Clock::time_point notBefore{};
    std::shared_ptr<RequestPacer> pacer;
    std::string paceKey;
    Clock::time_point DueAt() const {
      return pacer ? std::max(notBefore, pacer->ReadyAt(paceKey)) : notBefore;
    }
  };

  // Where a fetch that still waits is queued: its host's queue and its place in it.
  struct Place {
    std::map<std::string, std::deque<Waiting>>::iterator host;
    std::deque<Waiting>::iterator fetch;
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
  std::unordered_map<Ticket, Timing> timed;  // the waiting fetches that start at a time
  std::size_t retrying = 0;                  // waiting fetches that are retries
  std::function<bool()> stop;                // EndWaitsWhen

  bool DueNow(const Waiting& fetch, Clock::time_point now) const {
    const auto timing = timed.find(fetch.ticket);
    return timing == timed.end() || timing->second.DueAt() <= now;
  }

  // The earliest moment a fetch that waits for its time may start, if any waits so.
  std::optional<Clock::time_point> NextDue() const {
    std::optional<Clock::time_point> next;
    for (const auto& [ticket, timing] : timed) {
      const Clock::time_point due = timing.DueAt();
      if (!next || due < *next) {
        next = due;
      }
    }
    return next;
  }

  // Queues a fetch that starts once `notBefore` has come and its pacer lets it.
  void QueueTimed(const std::string& host, Waiting fetch, Clock::time_point notBefore) {
    if (fetch.courtesy.pacer || notBefore > Clock::time_point{}) {
      timed[fetch.ticket] = Timing{notBefore, fetch.courtesy.pacer, fetch.courtesy.paceKey};
    }
    if (fetch.firstAnswer) {
      ++retrying;
    }
    Queue(waiting[host], std::move(fetch));
    ++waitingCount;
  }

  // Takes a fetch out of its queue, with its timing.
  Waiting Unqueue(const Place& place) {
    Waiting fetch = std::move(*place.fetch);
    place.host->second.erase(place.fetch);
    --waitingCount;
    if (place.host->second.empty()) {
      waiting.erase(place.host);
    }
    timed.erase(fetch.ticket);
    if (fetch.firstAnswer) {
      --retrying;
    }
    return fetch;
  }

  // Once the group is told to stop, the retries that wait end with the answers they had.
  void EndRetriesIfStopped() {
    if (retrying == 0 || !stop || !stop()) {
      return;
    }
    for (auto host = waiting.begin(); host != waiting.end();) {
      auto& queue = host->second;
      for (auto fetch = queue.begin(); fetch != queue.end();) {
        if (!fetch->firstAnswer) {
          ++fetch;
          continue;
        }
        ended.push_back({fetch->ticket, std::move(*fetch->firstAnswer)});
        timed.erase(fetch->ticket);
        --retrying;
        --waitingCount;
        fetch = queue.erase(fetch);
      }
      host = queue.empty() ? waiting.erase(host) : std::next(host);
    }
  }

  void EndAtOnce(Ticket ticket) { ended.push_back({ticket, FetchResult{}}); }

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

  // Among the hosts with a free connection, the one whose first waiting fetch that may start
  // now goes first: the one of the highest priority, else the one added first.
  std::optional<Place> NextFetch(Clock::time_point now) {
    std::optional<Place> best;
    const auto goesBefore = [](const Waiting& a, const Waiting& b) {
      return a.priority != b.priority ? a.priority < b.priority : a.ticket < b.ticket;
    };
    for (auto host = waiting.begin(); host != waiting.end(); ++host) {
      if (runningPerHost[host->first] >= connections.perHost) {
        continue;
      }
      auto fetch = host->second.begin();
      while (fetch != host->second.end() && !DueNow(*fetch, now)) {
        ++fetch;
      }
      if (fetch != host->second.end() && (!best || goesBefore(*fetch, *best->fetch))) {
        best = Place{host, fetch};
      }
    }
    return best;
  }

  // Starts the waiting fetches that the limits let run; gives how many it started.
  std::size_t StartWaiting() {
    std::size_t started = 0;
    const Clock::time_point now = Clock::now();
    while (waitingCount > 0 && static_cast<long>(running.size()) < connections.total) {
      const std::optional<Place> place = NextFetch(now);
      if (!place) {
        break;
      }
      const FetchCourtesy& courtesy = place->fetch->courtesy;
      if (courtesy.pacer && !courtesy.pacer->TryStart(courtesy.paceKey, now)) {
        break;  // another group of the run took the turn first; looked at again soon
      }
      const std::string key = place->host->first;
      Waiting next = Unqueue(*place);
      std::unique_ptr<Transfer> transfer;
      try {
        transfer = web_detail::PrepareTransfer(next.address, limits, next.cookies, next.kind,
                                               std::move(next.spill), RequestAgent::Browser,
                                               next.courtesy.referer, next.reach);
      } catch (...) {
        transfer.reset();
      }
      if (!transfer || multi == nullptr) {
        if (next.firstAnswer) {
          ended.push_back({next.ticket, std::move(*next.firstAnswer)});
        } else {
          EndAtOnce(next.ticket);
        }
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
      const Ticket ticket = next.ticket;
      running.emplace(easy, Running{ticket, key, std::move(transfer), std::move(next)});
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
      Running& run = found->second;
      web_detail::EndTransfer(*run.transfer, message->data.result);
      FetchResult& answer = run.transfer->result;
      const std::optional<std::chrono::seconds> retryWait =
          run.request.firstAnswer || (stop && stop()) ? std::nullopt
                                                      : RetryWait(message->easy_handle, answer);
      curl_multi_remove_handle(multi, message->easy_handle);
      --runningPerHost[run.host];
      if (retryWait) {
        Waiting again = std::move(run.request);
        again.spill = std::move(run.transfer->sink.spill);
        again.firstAnswer = std::move(answer);
        QueueTimed(run.host, std::move(again), Clock::now() + *retryWait);
      } else {
        ended.push_back({run.ticket, std::move(answer)});
      }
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
                                         RequestCookies cookies, BodyKind kind, BodySpill spill,
                                         FetchCourtesy courtesy, NetworkReach reach) {
  State& s = *state_;
  const Ticket ticket = s.nextTicket++;
  std::string host = ConnectionKey(address);
  if (host.empty()) {
    s.EndAtOnce(ticket);
    return ticket;
  }
  s.QueueTimed(host,
               {ticket, std::string(address), priority, cookies, kind, std::move(spill),
                std::move(courtesy), reach},
               {});
  s.StartWaiting();
  return ticket;
}

void TransferGroup::EndWaitsWhen(std::function<bool()> stop) {
  state_->stop = std::move(stop);
}

void TransferGroup::Promote(Ticket ticket) {
  State& s = *state_;
  if (const std::optional<State::Place> place = s.FindWaiting(ticket)) {
    std::deque<State::Waiting>& queue = place->host->second;
    State::Waiting moved = std::move(*place->fetch);
    queue.erase(place->fetch);
    moved.priority = FetchPriority::Ahead;
    s.Queue(queue, std::move(moved));  // its timing stays
  }
}

void TransferGroup::Cancel(Ticket ticket) {
  State& s = *state_;
  if (const std::optional<State::Place> place = s.FindWaiting(ticket)) {
    s.Unqueue(*place);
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
  while (s.ended.empty() && (!s.running.empty() || s.waitingCount > 0) && s.multi != nullptr) {
    s.EndRetriesIfStopped();
    s.Run();
    if (!s.ended.empty()) {
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    long long pollMilliseconds = kPollMilliseconds;
    if (milliseconds >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
      if (left.count() <= 0) {
        break;
      }
      pollMilliseconds = std::min<long long>(left.count(), pollMilliseconds);
    }
    // Fetches that wait for their time (a pacer's turn, a retry) are started when it comes.
    const std::optional<State::Clock::time_point> due = s.NextDue();
    if (due) {
      const auto toDue = std::chrono::duration_cast<std::chrono::milliseconds>(*due - now);
      pollMilliseconds = std::clamp<long long>(toDue.count() + 1, 1, pollMilliseconds);
    } else if (s.running.empty()) {
      break;  // nothing under way and nothing that a time would start
    }
    curl_multi_poll(s.multi, nullptr, 0, static_cast<int>(pollMilliseconds), nullptr);
  }
  return std::exchange(s.ended, {});
}

std::vector<TransferGroup::Ended> TransferGroup::Poll() {
  State& s = *state_;
  s.EndRetriesIfStopped();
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
