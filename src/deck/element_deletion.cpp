#include "deck/element_deletion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "deck/split_work.h"

namespace quarvis {

namespace {

double SquaredDistance(const Vec3& a, const Vec3& b) {
  double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// Largest quotient of squared deformed over squared deck diagonal lengths,
// starting from 0; NaN quotients (0/0) never count as larger.
double DiagonalRatio(const int (*diagonals)[2], int count, const std::int32_t* slots, const std::vector<Vec3>& deck,
                     const std::vector<Vec3>& deformed) {
  double largest = 0.0;
  for (int i = 0; i < count; ++i) {
    std::int32_t a = slots[diagonals[i][0]], b = slots[diagonals[i][1]];
    double q = SquaredDistance(deformed[a], deformed[b]) / SquaredDistance(deck[a], deck[b]);
    if (q > largest) largest = q;
  }
  return largest;
}

}  // namespace

double DeformationRatio(std::int32_t code, const std::int32_t* slots, const std::vector<Vec3>& deck,
                        const std::vector<Vec3>& deformed) {
  static const int kShellDiagonals[2][2] = {{0, 2}, {1, 3}};
  static const int kSolidDiagonals[4][2] = {{0, 6}, {1, 7}, {2, 4}, {3, 5}};
  switch (code) {
    case kBeam: {
      double l0 = std::sqrt(SquaredDistance(deck[slots[0]], deck[slots[1]]));
      if (l0 == 0.0) return 0.0;
      return std::sqrt(SquaredDistance(deformed[slots[0]], deformed[slots[1]])) / l0;
    }
    case kShell:
      return DiagonalRatio(kShellDiagonals, 2, slots, deck, deformed);
    case kHexahedron:
      return DiagonalRatio(kSolidDiagonals, 4, slots, deck, deformed);
    default:
      return 0.0;  // wedge-shaped solids are never deleted
  }
}

void ApplyDeletionTest(const std::vector<ElementRecord>& elements, const std::vector<std::int32_t>& slots,
                       const std::vector<Vec3>& deck, const std::vector<Vec3>& deformed, double index,
                       std::int32_t t, DeletionState& state) {
  SplitWork(elements.size(), 1 << 15, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t e = begin; e < end; ++e) {
      if (state.step[e] >= 0) continue;
      if (DeformationRatio(elements[e].code, &slots[8 * e], deck, deformed) > index) state.step[e] = t;
    }
  });
}

std::string DeletionGroup::Name(const DeckModel& deck) const {
  return deck.parts[deck_part].name + "_ts" + std::to_string(step);
}

bool GroupDeletions(DeckModel& deck, const DeletionState& state, const std::vector<double>& times,
                    DeletionGroups& result, InputError& error) {
  result = DeletionGroups{};
  const std::int32_t ntim = static_cast<std::int32_t>(times.size());

  // The first deck part of each part number; later parts with the same number
  // share its counts but receive no elements.
  std::unordered_map<std::int32_t, std::int32_t> first_part;
  for (std::size_t p = 0; p < deck.parts.size(); ++p)
    first_part.emplace(deck.parts[p].number, static_cast<std::int32_t>(p));

  // Steps an element deleted at step s belongs to: step 0 when its time
  // d = T[s] is at most T[0], step t >= 1 when T[t-1] < d <= T[t]. With
  // increasing times that is s alone; other time tables may give several.
  std::vector<std::vector<std::int32_t>> membership(ntim);
  std::vector<char> membership_done(ntim, 0);
  auto steps_of = [&](std::int32_t s) -> const std::vector<std::int32_t>& {
    if (!membership_done[s]) {
      membership_done[s] = 1;
      double d = times[s];
      for (std::int32_t t = 0; t < ntim; ++t)
        if (t == 0 ? d <= times[0] : (times[t - 1] < d && d <= times[t])) membership[s].push_back(t);
    }
    return membership[s];
  };

  // Distinct (first part, deletion step) pairs, then the (first part, step)
  // pairs whose count is above zero.
  std::vector<std::pair<std::int32_t, std::int32_t>> part_step;
  for (std::size_t e = 0; e < deck.elements.size(); ++e) {
    if (state.step[e] < 0) continue;
    ++result.deleted_elements;
    auto it = first_part.find(deck.elements[e].part);
    if (it != first_part.end()) part_step.emplace_back(it->second, state.step[e]);
  }
  std::sort(part_step.begin(), part_step.end());
  part_step.erase(std::unique(part_step.begin(), part_step.end()), part_step.end());
  std::vector<std::pair<std::int32_t, std::int32_t>> counted;
  for (auto [key, s] : part_step)
    for (std::int32_t t : steps_of(s)) counted.emplace_back(key, t);
  std::sort(counted.begin(), counted.end());
  counted.erase(std::unique(counted.begin(), counted.end()), counted.end());

  // Groups in deck part order, then step order, numbered after the largest
  // deck part number.
  std::vector<std::int32_t> group_number(counted.size(), 0);
  std::int64_t g = 0;
  for (std::size_t p = 0; p < deck.parts.size(); ++p) {
    std::int32_t key = first_part[deck.parts[p].number];
    auto range = std::equal_range(counted.begin(), counted.end(), std::make_pair(key, 0),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    if (range.first == range.second) continue;
    ++result.parts_with_groups;
    for (auto it = range.first; it != range.second; ++it) {
      ++g;
      std::int64_t number = static_cast<std::int64_t>(deck.largest_part) + g;
      if (number > std::numeric_limits<std::int32_t>::max()) {
        error = {"", 0, "part numbers small enough to number the deletion groups after the largest one",
                 "the largest part number " + std::to_string(deck.largest_part)};
        return false;
      }
      DeletionGroup group;
      group.deck_part = p;
      group.step = it->second;
      group.number = static_cast<std::int32_t>(number);
      group.time = group.step == 0 ? 0.0 : times[group.step - 1];
      result.groups.push_back(group);
      if (static_cast<std::size_t>(key) == p) group_number[it - counted.begin()] = group.number;
    }
  }

  // Each deleted element joins the group of its part's first deck part at the
  // earliest step it belongs to.
  for (std::size_t e = 0; e < deck.elements.size(); ++e) {
    if (state.step[e] < 0) continue;
    auto it = first_part.find(deck.elements[e].part);
    if (it == first_part.end()) continue;
    const std::vector<std::int32_t>& steps = steps_of(state.step[e]);
    if (steps.empty()) continue;
    auto pos = std::lower_bound(counted.begin(), counted.end(), std::make_pair(it->second, steps.front()));
    deck.elements[e].part = group_number[pos - counted.begin()];
  }
  return true;
}

}  // namespace quarvis
