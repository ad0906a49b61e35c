// The text primitives on any bytes: each scan agrees with its step-by-step form, stays within
// the text and starts matches on unit boundaries; the rewriting of many addresses, and of a
// description's own picture addresses, gives the one-at-a-time result; names never hold a
// separator once converted; an address list sorts every line and reads back its own addresses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "address_name_check.h"
#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "fuzz_input.h"
#include "jobs/batch_list.h"
#include "jobs/harvest_steps.h"
#include "pages/entities.h"
#include "pages/hyperlinks.h"
#include "pages/ordered_replace.h"
#include "pages/picture_addresses.h"
#include "pages/picture_kind.h"
#include "support/text_reference.h"

namespace {

using namespace kelvrane;

// The one-at-a-time forms are quadratic; longer inputs only run the fast forms.
constexpr std::size_t kLongestCompared = 4096;
// Each pair rescans the whole text, and a replacement longer than its match lets the text grow
// from pair to pair, so the number of pairs is capped.
constexpr std::size_t kMostReplacements = 12;

// Whether `at` starts a unit when the units are counted from `from`, where a search began: a
// search that starts on the second byte of a unit counts its units from there.
bool OnUnitBoundary(std::string_view t, std::size_t from, std::size_t at) {
  std::size_t i = from;
  while (i < at) {
    i += UnitSize(t, i);
  }
  return i == at;
}

void CheckFind(const std::string& t, const std::string& sub, int start, bool ignoreCase) {
  const int found = TextFind(t, sub, start, ignoreCase);
  fuzz::Check(found == -1 || (found >= 1 && found <= static_cast<int>(t.size())),
              "a position lies within the text", t);
  if (found < 1 || sub.empty()) {
    return;
  }
  const auto at = static_cast<std::size_t>(found - 1);
  fuzz::Check(at + sub.size() <= t.size(), "a match lies within the text", t);
  const auto from = static_cast<std::size_t>(start < 1 ? 0 : start - 1);
  fuzz::Check(OnUnitBoundary(t, from, at), "a match starts on a unit boundary", t);
  const std::string_view here = std::string_view(t).substr(at, sub.size());
  fuzz::Check(ignoreCase ? SameIgnoringCase(here, sub) : here == sub, "a match is the text", t);
  if (!ignoreCase) {
    fuzz::Check(found == reference::Find(t, sub, start), "TextFind agrees step by step", t);
  }
}

void CheckNames(const std::string& t) {
  const Text name = WithoutSeparators(t);
  fuzz::Check(name.size() == t.size(), "a name keeps its length", t);
  const std::string converted = GbkToUtf8(name);
  fuzz::Check(converted.find_first_of("/\\") == std::string::npos, "a name holds no separator", t);
  fuzz::CheckAddressName(t);
}

void CheckReplacements(const std::string& t, const std::vector<std::string>& pairs) {
  std::vector<Replacement> replacements;
  for (std::size_t i = 0; i + 1 < pairs.size() && replacements.size() < kMostReplacements; i += 2) {
    replacements.push_back({pairs[i], pairs[i + 1]});
  }
  Text expected = t;
  for (const Replacement& r : replacements) {
    expected = reference::Replace(expected, r.old, r.replacement, 1, -1);
  }
  fuzz::Check(ReplaceByPieces(t, replacements) == expected, "pieces give the one-at-a-time result",
              t);
  fuzz::Check(ReplaceInOrder(t, replacements) == expected, "ordered replace gives that result", t);
  if (const auto onePass = ReplaceInOnePass(t, replacements)) {
    fuzz::Check(*onePass == expected, "one pass gives that result", t);
  }
}

// The description step's rewrite: every picture candidate of the text becomes a local link, in
// the order found. No candidate is longer than an address can be; on a text short enough the
// rewrite gives the one-at-a-time result.
void CheckDescriptionRewrite(const std::string& t, bool compare) {
  std::vector<Replacement> links;
  for (const AddressCandidate& candidate : FindAddressCandidates(t, "http")) {
    fuzz::Check(candidate.written.size() <= kLongestFetchableAddress,
                "no candidate is longer than an address", t);
    if (IsPicture(candidate.address) && links.size() < kMostReplacements) {
      links.push_back({candidate.written, "file:///s/A" + std::to_string(links.size()) + ".jpg"});
    }
  }
  const Text rewritten = ReplaceInOrder(t, links);
  if (compare) {
    Text expected = t;
    for (const Replacement& r : links) {
      expected = reference::Replace(expected, r.old, r.replacement, 1, -1);
    }
    fuzz::Check(rewritten == expected, "the description rewrite gives the one-at-a-time result", t);
  }
}

// An address list on any text: each address is one again when read alone, is one line with no
// blank at either end (blanks inside stay: the whole line is what a job is given) and is no
// longer than a list takes; the list file made of them reads back as those addresses.
void CheckAddressList(const std::string& t) {
  const BatchList list = ReadBatchList(t);
  for (const Text& address : list.addresses) {
    fuzz::Check(ReadListLine(address).kind == ListLineKind::Address, "an address reads as one", t);
    const bool blankAtAnEnd =
        !address.empty() && (address.front() == ' ' || address.front() == '\t' ||
                             address.back() == ' ' || address.back() == '\t');
    fuzz::Check(address.size() <= kLongestAddressLine &&
                    address.find_first_of("\r\n") == Text::npos && !blankAtAnEnd,
                "an address is one line without blanks at its ends", t);
  }
  const Bytes file = AddressListFile(list.addresses);
  const BatchList again = ReadBatchList(Utf8ToGbk(file.view()));
  fuzz::Check(again.addresses.size() == list.addresses.size() && again.badLines.empty(),
              "a list file reads back as its addresses", t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const unsigned flags = input.Byte();
  const int start = static_cast<int>(input.Byte()) - 8;
  const int count = static_cast<int>(input.Byte() % 6) - 1;
  const std::string t = input.Text();
  const std::string sub = input.Text();
  const std::string replacement = input.Text();
  const std::vector<std::string> more = input.Texts();
  const bool compare = t.size() <= kLongestCompared;

  CheckFind(t, sub, start, (flags & 1) != 0);
  const Text replaced = TextReplace(t, sub, replacement, start, count, (flags & 2) == 0);
  if (compare && (flags & 2) == 0) {
    fuzz::Check(replaced == reference::Replace(t, sub, replacement, start, count),
                "TextReplace agrees step by step", t);
  }
  const TextList items = TextSplit(t, sub, count);
  if (compare) {
    fuzz::Check(items == reference::Split(t, sub, count), "TextSplit agrees step by step", t);
  }

  const Text trimmed = TextTrim(t);
  fuzz::Check(t.find(trimmed) != std::string::npos, "a trimmed text is part of the text", t);
  fuzz::Check(TextTrim(trimmed) == trimmed, "trimming twice changes nothing", t);
  const Text upper = TextUpper(t);
  fuzz::Check(upper.size() == t.size() && SameIgnoringCase(upper, t),
              "upper case differs only in case", t);

  CheckNames(t);
  if (compare) {
    fuzz::Check(RemoveHyperlinksFromText(t) == reference::RemoveHyperlinks(t),
                "hyperlink removal follows its rule", t);
    std::vector<std::string> pairs = {sub, replacement};
    pairs.insert(pairs.end(), more.begin(), more.end());
    CheckReplacements(t, pairs);
  }
  CheckDescriptionRewrite(t, compare);
  CheckAddressList(t);
  // These only have to end within bounds; the sanitizers watch them.
  (void)DecodeEntities(t, sub, replacement);
  (void)AsInteger(t);
  (void)AsNumber(t);
  return 0;
}
