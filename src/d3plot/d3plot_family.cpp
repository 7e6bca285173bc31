/*
 * Finds the files of a d3plot family by listing the root's folder, and maps a numbered member's
 * path back to its root. Each numbered name is the root's file name followed by the member number
 * as Suffix writes it, so listing, building paths and stripping a member's digits all agree on the
 * same spelling. ListD3plotMembers gathers every number present; FindD3plotMembers builds on it
 * and refuses any gap. D3plotRootOfMember only accepts a root that exists and passes
 * LooksLikeD3plot.
 */
#include "d3plot/d3plot_family.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "d3plot/d3plot_format.h"

namespace quarvis {

namespace {

// Member numbers above this are not the solver's.
constexpr long kMaxMember = 99999;

// Only numbers below 10 get a leading zero: 5 gives "05", 42 gives "42", 100 gives "100".
std::string Suffix(long number) {
  std::string s = std::to_string(number);
  return number < 10 ? "0" + s : s;
}

}  // namespace

std::string D3plotMemberPath(const std::string& root, int number) { return root + Suffix(number); }

bool ListD3plotMembers(const std::string& root, std::vector<std::string>& members, std::vector<long>& numbers,
                       InputError& error) {
  namespace fs = std::filesystem;
  members.clear();
  numbers.clear();
  std::error_code ec;
  const fs::path root_path(root);
  if (!fs::is_regular_file(root_path, ec)) {
    error = {root, 0, "a d3plot root file", "no such file"};
    return false;
  }
  const std::string name = root_path.filename().string();
  const fs::path folder = root_path.has_parent_path() ? root_path.parent_path() : fs::path(".");
  // The iterator reports failures through `ec`, so the loop stops at the first error, and the
  // error is reported after the loop.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // The entry must be strictly longer than the root's name and start with it, byte for byte, so
    // letter case counts.
    if (entry.size() <= name.size() || entry.compare(0, name.size(), name) != 0) continue;
    const std::string digits = entry.substr(name.size());
    // Allowing at most five digits keeps std::stol in range and caps members at kMaxMember.
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const long number = std::stol(digits);
    // Only names spelled exactly as Suffix spells them are kept: "d3plot005" gives 5, but
    // Suffix(5) is "05", so the entry is skipped; "00" gives 0 and is refused.
    if (number < 1 || number > kMaxMember || Suffix(number) != digits) continue;
    numbers.push_back(number);
  }
  if (ec) {
    error = {folder.string(), 0, "a folder that can be listed", ec.message()};
    return false;
  }
  // Directory order is unspecified, so the numbers are sorted before the paths are built.
  std::sort(numbers.begin(), numbers.end());
  members.push_back(root);
  for (long n : numbers) members.push_back(root + Suffix(n));
  return true;
}

bool FindD3plotMembers(const std::string& root, std::vector<std::string>& members, InputError& error) {
  namespace fs = std::filesystem;
  std::vector<long> numbers;
  if (!ListD3plotMembers(root, members, numbers, error)) return false;
  // After sorting, position k must hold k + 1. With 01, 02 and 04 present, k = 2 wants 3 and finds
  // 4; the error names root + "03" and members[3], the existing member 04, because members[0] is
  // the root.
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const long want = static_cast<long>(k) + 1;
    if (numbers[k] != want) {
      const std::string missing = root + Suffix(want);
      error = {missing, 0,
               "family member " + fs::path(missing).filename().string() + " (member " +
                   fs::path(members[k + 1]).filename().string() + " exists)",
               "no such file"};
      members.clear();
      return false;
    }
  }
  return true;
}

std::string D3plotRootOfMember(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string name = fs::path(path).filename().string();
  std::size_t digits = 0;
  // Counts at most five trailing digits, the longest suffix a member can have.
  while (digits < name.size() && digits < 5 && std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits])))
    ++digits;
  // The solver's member names: two digits below 100, no leading zero above.
  for (std::size_t n = 2; n <= digits; ++n) {
    const std::string suffix = name.substr(name.size() - n);
    const long number = std::stol(suffix);
    if (number < 1 || Suffix(number) != suffix || n == name.size()) continue;
    const std::string root = path.substr(0, path.size() - n);
    std::error_code ec;
    // When the candidate root is missing or does not begin like a d3plot, the next longer suffix
    // is tried; when none fits, the result is empty.
    if (fs::is_regular_file(root, ec) && LooksLikeD3plot(root)) return root;
  }
  return {};
}

}  // namespace quarvis
