#include "deck/part_names.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quarvis {

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\0' || ch == '\r' || ch == '\n'; }

// The characters model file readers and scene writers would have to change.
bool IsNameCharacter(char ch) {
  const unsigned char u = static_cast<unsigned char>(ch);
  return u > 0x20 && u < 0x7f && std::string_view("\"#',.[\\]{}<>&").find(ch) == std::string_view::npos;
}

}  // namespace

std::string PartNameFromTitle(const std::string& title, std::int64_t id) {
  std::string name;
  bool gap = false;
  for (char ch : title) {
    if (IsBlank(ch)) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += IsNameCharacter(ch) ? ch : '_';
  }
  return name.empty() ? "Part_" + std::to_string(id) : name;
}

std::vector<std::string> MakePartNamesUnique(std::vector<PartRecord>& parts) {
  // Where each name first occurs, and how many parts hold it.
  std::unordered_map<std::string, std::size_t> first;
  std::vector<std::size_t> holders(parts.size(), 0);
  first.reserve(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) ++holders[first.try_emplace(parts[p].name, p).first->second];

  // Names held once stay, and no made-up name may take one of them.
  std::unordered_set<std::string> used;
  used.reserve(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p)
    if (holders[first.at(parts[p].name)] == 1) used.insert(parts[p].name);

  // Shared names, in the order they first occur: the parts that hold each.
  std::vector<std::vector<std::size_t>> shared;
  std::unordered_map<std::size_t, std::size_t> shared_index;  // first occurrence -> index in shared
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::size_t f = first.at(parts[p].name);
    if (holders[f] < 2) continue;
    auto [it, added] = shared_index.try_emplace(f, shared.size());
    if (added) shared.emplace_back();
    shared[it->second].push_back(p);
  }

  std::vector<std::string> lines;
  lines.reserve(shared.size());
  for (const std::vector<std::size_t>& group : shared) {
    const std::string name = parts[group.front()].name;
    std::string ids, names;
    for (std::size_t p : group) {
      std::string unique = name + "_" + std::to_string(parts[p].number);
      const std::size_t stem = unique.size();
      for (int k = 2; used.count(unique) != 0; ++k) unique.replace(stem, std::string::npos, "_" + std::to_string(k));
      used.insert(unique);
      parts[p].name = unique;
      ids += (ids.empty() ? "" : ", ") + std::to_string(parts[p].number);
      names += (names.empty() ? "" : ", ") + unique;
    }
    lines.push_back("parts " + ids + " share the name " + name + ": named " + names);
  }
  return lines;
}

}  // namespace quarvis
