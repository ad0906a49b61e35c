#include "jobs/pending_names.h"

#include "base/folder_lookup.h"
#include "base/text.h"

namespace kelvrane {

namespace {

struct FolderAndName {
  std::string_view folder;
  std::string_view name;
};

FolderAndName Split(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\") + 1;  // 0 when there is no folder
  return {path.substr(0, cut), path.substr(cut)};
}

// The lead of a name, or of a pattern's literal start (`stops`: its wildcards).
std::string Lead(std::string_view name, std::string_view stops = {}) {
  std::string lead;
  for (char c : name) {
    if (IsLeadByte(c) || stops.find(c) != std::string_view::npos) {
      break;
    }
    lead.push_back(AsciiLower(c));
  }
  return lead;
}

}  // namespace

void PendingNames::Add(std::string_view path) {
  const FolderAndName split = Split(path);
  byFolder_[std::string(split.folder)].emplace(Lead(split.name), split.name);
}

void PendingNames::Remove(std::string_view path) {
  const FolderAndName split = Split(path);
  const auto folder = byFolder_.find(std::string(split.folder));
  if (folder == byFolder_.end()) {
    return;
  }
  folder->second.erase({Lead(split.name), std::string(split.name)});
  if (folder->second.empty()) {
    byFolder_.erase(folder);
  }
}

bool PendingNames::AnyMatches(std::string_view pattern) const {
  const FolderAndName split = Split(pattern);
  const auto folder = byFolder_.find(std::string(split.folder));
  if (folder == byFolder_.end()) {
    return false;
  }
  const Names& names = folder->second;
  const std::string lead = Lead(split.name, "*?");
  // The names whose lead starts with the pattern's, and those whose lead is shorter and ends
  // where the pattern's goes on, at a character that is not ASCII.
  for (auto it = names.lower_bound({lead, {}});
       it != names.end() && std::string_view(it->first).starts_with(lead); ++it) {
    if (NameMatchesWildcards(split.name, it->second)) {
      return true;
    }
  }
  for (std::size_t size = 0; size < lead.size(); ++size) {
    const std::string_view shorter = std::string_view(lead).substr(0, size);
    for (auto it = names.lower_bound({std::string(shorter), {}});
         it != names.end() && it->first == shorter; ++it) {
      if (NameMatchesWildcards(split.name, it->second)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace kelvrane
