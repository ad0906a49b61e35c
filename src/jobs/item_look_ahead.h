// The item pages and documents of the items that come next in a batch, fetched while the item
// before them runs, on the connections that its pictures leave free. The jobs still run one
// after another, each as it would alone: a job only finds the texts it asks for there sooner.
// Everything here runs on the one thread that runs the jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/types.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"
#include "web/transfer_group.h"

namespace kelvrane {

// What the look-ahead holds and has under way, in bytes, at most: the answers that wait for
// their jobs, and for each fetch under way the text size limit that its answer may reach.
inline constexpr std::uint64_t kLookAheadBytes = std::uint64_t{64} << 20;

class ItemLookAhead {
 public:
  // `state` is the window state that the jobs read their controls from: its ticks decide which
  // documents a job will ask for. Past `byteBudget` (counted as kLookAheadBytes says) no fetch
  // starts; those that wait start in item order as the jobs take their texts.
  ItemLookAhead(const WindowState& state, const JobSettings& settings,
                std::uint64_t byteBudget = kLookAheadBytes);
  ~ItemLookAhead();
  ItemLookAhead(const ItemLookAhead&) = delete;
  ItemLookAhead& operator=(const ItemLookAhead&) = delete;

  // The transfer group that the jobs of the batch share with the look-ahead, so that the
  // connection limits hold for all of them together.
  TransferGroup& Group();

  // Queues the next item of the batch, by the address its job finds in 编辑框4 (GBK), and starts
  // fetching its item page. An address that names a single picture fetches nothing here.
  void Add(std::string_view itemAddress);
  // The item at the front has run: what was fetched for it and not asked for is dropped.
  void Done();
  // The items queued, the one at the front included.
  std::size_t Queued() const { return items_.size(); }

  // A text of the front item: the answer that came, or the ticket of its fetch under way,
  // which passes to the caller (its end is no longer heard here; it was sent ahead). Nothing
  // when the front item has no such text, or one that still waits for room (the caller
  // fetches it then; it is not fetched here any more).
  struct Claim {
    std::optional<TransferGroup::Ticket> ticket;
    std::optional<FetchResult> answer;
  };
  std::optional<Claim> Take(std::string_view address);
  // Whether the front item has `address` arrived or under way; a fetch of it that still waits
  // is sent ahead, since its job will soon wait for it. One that waits for room is left to the
  // caller (false).
  bool Expect(std::string_view address);

  // A fetch of the group ended that the job driving the group did not ask for.
  void Arrived(TransferGroup::Ended ended);

  // Ends and forgets what was fetched or is under way for the items queued behind the front one
  // whose marketplace has asked for verification (VerificationScopeOf), and fetches nothing more
  // for them: their jobs will not run in this batch. The look-ahead does so by itself when an
  // item page it fetched is such an answer.
  void DropScope(const std::string& scopeKey);
  // Fetches for every marketplace again (the batch goes on after the seller verified).
  void ResumeScopes() { droppedScopes_.clear(); }

 private:
  // Under way (ticket), arrived (answer), or neither: waiting for room in the budget.
  struct Entry {
    std::optional<TransferGroup::Ticket> ticket;
    std::optional<FetchResult> answer;
  };
  struct Item {
    std::uint64_t serial = 0;
    Text address;
    std::string scope;  // VerificationScopeOf(address).key
    // Where its fetches may go, as its job's (JobFetcher): decided by its page.
    NetworkReach reach = NetworkReach::AsFirstRequest;
    std::unordered_map<std::string, Entry> texts;  // the page and its documents
  };
  struct Source {
    std::uint64_t serial = 0;
    std::string address;
  };

  Item* Find(std::uint64_t serial);
  // The text `address` of the front item, or null.
  Entry* FrontText(std::string_view address);
  // Takes what an entry holds off the count of held bytes.
  void Release(const Entry& entry);
  void Fetch(Item& item, std::string_view address);
  void FetchDocuments(Item& item, const FetchResult& page);
  // Ends an item's fetches under way and drops what it holds.
  void Forget(Item& item);
  void DropScopeAfter(const std::string& scopeKey, std::uint64_t serial);
  // Whether one more fetch fits in the budget.
  bool HasRoom() const;
  void Start(Item& item, const std::string& address, Entry& entry);
  // Starts the fetches that wait for room, the front item's first, as far as the budget lets.
  void StartWaiting();

  const WindowState& state_;
  JobSettings settings_;
  std::unique_ptr<TransferGroup> group_;
  std::deque<Item> items_;
  std::uint64_t nextSerial_ = 1;
  std::unordered_map<TransferGroup::Ticket, Source> ofTicket_;  // the fetches under way
  std::set<std::string> droppedScopes_;
  std::uint64_t byteBudget_;
  std::uint64_t bytesPerFetch_;  // what one fetch under way may still bring
  std::uint64_t heldBytes_ = 0;  // the bodies of the answers held
  std::deque<Source> waiting_;   // fetches that wait for room, in the order asked for
};

}  // namespace kelvrane
