#include "app/cli/near_miss.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace velkor {

namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Edits from one to the other: a letter added, dropped or changed, or two
// neighbours swapped (optimal string alignment).
std::size_t editsBetween(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> nearMiss(std::string_view typed, std::span<const std::string> known) {
  const std::string lower = lowerCase(typed);
  const std::size_t allowed = lower.size() / 3;
  std::optional<std::string> nearest;
  std::size_t nearestEdits = allowed + 1;
  for (const std::string& word : known) {
    const std::size_t edits = editsBetween(lower, lowerCase(word));
    if (edits < nearestEdits) {
      nearest = word;
      nearestEdits = edits;
    }
  }
  return nearest;
}

}  // namespace velkor
