#include "jobs/item_look_ahead.h"

#include <algorithm>
#include <utility>

#include "jobs/document_prefetch.h"
#include "jobs/harvest_context.h"
#include "jobs/job_fetcher.h"
#include "jobs/launcher.h"
#include "jobs/marketplace_hosts.h"
#include "jobs/verification_pause.h"
#include "pages/item_page_check.h"
#include "pages/page_charset.h"

namespace kelvrane {

ItemLookAhead::ItemLookAhead(const WindowState& state, const JobSettings& settings,
                             std::uint64_t byteBudget)
    : state_(state),
      settings_(settings),
      byteBudget_(byteBudget),
      bytesPerFetch_(std::min<std::uint64_t>(
          static_cast<std::uint64_t>(LimitsOf(settings.fetchLimits, BodyKind::Text).maxBytes),
          byteBudget)) {
  settings_.lookAhead.reset();  // the settings the jobs get hold this; a copy here would be a cycle
}

ItemLookAhead::~ItemLookAhead() = default;

TransferGroup& ItemLookAhead::Group() {
  if (!group_) {
    group_ = MakeJobTransferGroup(settings_);
  }
  return *group_;
}

void ItemLookAhead::Add(std::string_view itemAddress) {
  Item& item = items_.emplace_back();
  item.serial = nextSerial_++;
  item.address = Text(itemAddress);
  item.scope = VerificationScopeOf(settings_, itemAddress).key;
  if (!IsSinglePictureAddress(itemAddress) && !settings_.fetch &&
      droppedScopes_.count(item.scope) == 0) {
    Fetch(item, itemAddress);
  }
}

void ItemLookAhead::Done() {
  if (items_.empty()) {
    return;
  }
  Forget(items_.front());  // nobody will ask for what it did not take
  items_.pop_front();
  StartWaiting();
}

void ItemLookAhead::Release(const Entry& entry) {
  if (entry.answer) {
    heldBytes_ -= std::min<std::uint64_t>(heldBytes_, entry.answer->body.size());
  }
}

ItemLookAhead::Entry* ItemLookAhead::FrontText(std::string_view address) {
  if (items_.empty()) {
    return nullptr;
  }
  auto& texts = items_.front().texts;
  const auto found = texts.find(std::string(address));
  return found == texts.end() ? nullptr : &found->second;
}

std::optional<ItemLookAhead::Claim> ItemLookAhead::Take(std::string_view address) {
  Entry* entry = FrontText(address);
  if (entry == nullptr) {
    return std::nullopt;
  }
  const bool waiting = !entry->ticket && !entry->answer;
  Release(*entry);
  Claim claim{entry->ticket, std::move(entry->answer)};
  items_.front().texts.erase(std::string(address));
  if (claim.ticket) {
    ofTicket_.erase(*claim.ticket);
    Group().Promote(*claim.ticket);
  }
  StartWaiting();
  if (waiting) {
    return std::nullopt;
  }
  return claim;
}

bool ItemLookAhead::Expect(std::string_view address) {
  const Entry* entry = FrontText(address);
  if (entry == nullptr) {
    return false;
  }
  if (!entry->ticket && !entry->answer) {
    items_.front().texts.erase(std::string(address));  // the caller fetches it now
    return false;
  }
  if (entry->ticket) {
    Group().Promote(*entry->ticket);
  }
  return true;
}

void ItemLookAhead::Arrived(TransferGroup::Ended ended) {
  const auto source = ofTicket_.find(ended.ticket);
  if (source == ofTicket_.end()) {
    return;  // a text that an ended job or a finished item had asked for
  }
  const Source from = std::move(source->second);
  ofTicket_.erase(source);
  Item* item = Find(from.serial);
  if (item == nullptr) {
    return;
  }
  const auto entry = item->texts.find(from.address);
  if (entry == item->texts.end()) {
    return;
  }
  entry->second.ticket.reset();
  entry->second.answer = std::move(ended.result);
  heldBytes_ += entry->second.answer->body.size();
  if (from.address == item->address) {
    FetchDocuments(*item, *entry->second.answer);
  }
  StartWaiting();
}

void ItemLookAhead::Forget(Item& item) {
  for (const auto& [address, entry] : item.texts) {
    if (entry.ticket) {
      ofTicket_.erase(*entry.ticket);
      Group().Cancel(*entry.ticket);
    }
    Release(entry);
  }
  item.texts.clear();
}

void ItemLookAhead::DropScope(const std::string& scopeKey) {
  if (!items_.empty()) {
    DropScopeAfter(scopeKey, items_.front().serial);
  }
  droppedScopes_.insert(scopeKey);
}

void ItemLookAhead::DropScopeAfter(const std::string& scopeKey, std::uint64_t serial) {
  droppedScopes_.insert(scopeKey);
  for (Item& item : items_) {
    if (item.serial > serial && item.scope == scopeKey) {
      Forget(item);
    }
  }
  StartWaiting();
}

ItemLookAhead::Item* ItemLookAhead::Find(std::uint64_t serial) {
  for (Item& item : items_) {
    if (item.serial == serial) {
      return &item;
    }
  }
  return nullptr;
}

void ItemLookAhead::Fetch(Item& item, std::string_view address) {
  std::string key(address);
  if (address.empty() || item.texts.count(key) != 0) {
    return;
  }
  Entry& entry = item.texts[key];
  if (HasRoom() && waiting_.empty()) {
    Start(item, key, entry);
  } else {
    waiting_.push_back(Source{item.serial, std::move(key)});
  }
}

bool ItemLookAhead::HasRoom() const {
  const std::uint64_t underWay = (ofTicket_.size() + 1) * bytesPerFetch_;
  return heldBytes_ <= byteBudget_ && underWay <= byteBudget_ - heldBytes_;
}

void ItemLookAhead::Start(Item& item, const std::string& address, Entry& entry) {
  const TextRequest request = MarketplaceRequest(settings_, address);
  // The item page waits for its marketplace's pace as the job's own fetch would; its documents
  // name it as the Referer, as the job's do.
  const bool itemPage = address == item.address;
  FetchCourtesy courtesy =
      itemPage ? ItemPageCourtesy(settings_, request.address) : FetchCourtesy{};
  if (!itemPage) {
    courtesy.referer = MarketplaceRequest(settings_, item.address).address;
  }
  // Only on a connection that the item in progress leaves free.
  const TransferGroup::Ticket ticket =
      Group().Add(request.address, FetchPriority::Spare, request.cookies, BodyKind::Text, {},
                  std::move(courtesy), item.reach);
  entry.ticket = ticket;
  ofTicket_[ticket] = Source{item.serial, address};
}

void ItemLookAhead::StartWaiting() {
  while (!waiting_.empty() && HasRoom()) {
    // The first of the earliest item: its job comes first.
    const auto next =
        std::min_element(waiting_.begin(), waiting_.end(),
                         [](const Source& a, const Source& b) { return a.serial < b.serial; });
    const Source source = std::move(*next);
    waiting_.erase(next);
    Item* item = Find(source.serial);
    if (item == nullptr) {
      continue;  // done meanwhile
    }
    const auto entry = item->texts.find(source.address);
    if (entry != item->texts.end() && !entry->second.ticket && !entry->second.answer) {
      Start(*item, source.address, entry->second);
    }
  }
}

// What the job of the item will fetch ahead once it has its page, as it would (PrefetchDocuments).
void ItemLookAhead::FetchDocuments(Item& item, const FetchResult& page) {
  item.reach = page.localNetwork ? NetworkReach::Anywhere : NetworkReach::InternetOnly;
  if (!state_.IsTicked(TickControl::选择框1)) {
    return;
  }
  Text text = PageText(page);
  if (page.complete && ItemPageAsk(text, item.address, page.address, page.succeeded())) {
    // The job goes no further, and the batch asks that marketplace for nothing more; the
    // answer stays for the item's own job.
    DropScopeAfter(item.scope, item.serial);
    return;
  }
  const Text pageText = PhasesPageText(std::move(text));
  std::size_t count = 0;
  for (const Text& address : DocumentsToPrefetch(
           state_, settings_, pageText, page.succeeded() ? &page.body : nullptr, item.address)) {
    if (++count > kMostPrefetches) {  // as many as the job fetches ahead for itself
      break;
    }
    Fetch(item, address);
  }
}

}  // namespace kelvrane
