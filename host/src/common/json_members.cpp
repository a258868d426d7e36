/*
 * Works on the member vector of an ordered JSON object directly. append_new_member pushes a member
 * without searching names. merge_repeated_members later collapses repeated names in hashed passes,
 * keeping each name at its first position with its last value.
 */
#include "common/json_members.h"

#include <string_view>
#include <unordered_map>

namespace tovek {
namespace {

// Below this many members a pairwise look costs less than building a table.
constexpr std::size_t kPairwiseLimit = 8;

bool has_repeated_names(const JsonMembers& members) {
  // Up to 8 members, the pairwise check needs at most 28 comparisons.
  if (members.size() <= kPairwiseLimit) {
    for (std::size_t i = 1; i < members.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (members[i].first == members[j].first) return true;
      }
    }
    return false;
  }
  std::unordered_map<std::string_view, bool> seen;
  seen.reserve(members.size());
  for (const auto& member : members) {
    if (!seen.try_emplace(member.first, true).second) return true;
  }
  return false;
}

}  // namespace

JsonMembers& members_of(Json& object) {
  return object.get_ref<Json::object_t&>();
}

Json& append_new_member(Json& object, std::string name, Json value) {
  auto& members = members_of(object);
  members.emplace_back(std::move(name), std::move(value));
  return members.back().second;
}

void merge_repeated_members(Json& object) {
  auto& members = members_of(object);
  if (!has_repeated_names(members)) return;
  constexpr std::size_t kPlaced = static_cast<std::size_t>(-1);
  // The views point into the names held in `members`, which stay in place until the final move.
  std::unordered_map<std::string_view, std::size_t> last;
  last.reserve(members.size());
  // After this loop each name maps to its last index. For example, a=1, b=2, a=3 gives a→2 and
  // b→1.
  for (std::size_t i = 0; i < members.size(); ++i) last[members[i].first] = i;
  JsonMembers kept;
  kept.reserve(last.size());
  for (const auto& member : members) {
    auto& index = last.find(member.first)->second;
    // kPlaced marks a name already emitted, so its later copies are skipped. The example above
    // yields a=3, b=2.
    if (index == kPlaced) continue;
    kept.emplace_back(member.first, std::move(members[index].second));
    index = kPlaced;
  }
  members = std::move(kept);
}

}  // namespace tovek
