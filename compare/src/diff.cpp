// The edit script between two word lists: common ends, then Myers' greedy algorithm on short
// middles and unique-word anchors on long ones.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "folvex/compare/compare.h"

namespace folvex_compare {
namespace {

// Reuses the hash stored in the token; words whose hashes collide are still kept apart by Token's
// own equality, which compares the text.
struct TokenHash {
  std::size_t operator()(const Token &t) const { return static_cast<std::size_t>(t.hash); }
};

void delete_insert(std::size_t deletes, std::size_t inserts, std::vector<Op> &script) {
  script.insert(script.end(), deletes, Op::Delete);
  script.insert(script.end(), inserts, Op::Insert);
}

// Myers' O(ND) greedy algorithm with one frontier copy per round for the way back.
void myers(std::span<const Token> a, std::span<const Token> b, std::vector<Op> &script) {
  const auto n = static_cast<std::ptrdiff_t>(a.size());
  const auto m = static_cast<std::ptrdiff_t>(b.size());
  const std::ptrdiff_t max = n + m;
  // Diagonals run from -max - 1 to max + 1, and this shift maps them to 0 up to 2 * max + 2, hence
  // the 2 * max + 3 entries of v.
  const std::ptrdiff_t offset = max + 1;
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * max + 3), 0);
  std::vector<std::vector<std::ptrdiff_t>> trace;
  const auto at = [&](std::vector<std::ptrdiff_t> &frontier, std::ptrdiff_t k) -> std::ptrdiff_t & {
    return frontier[static_cast<std::size_t>(k + offset)];
  };
  std::ptrdiff_t rounds = 0;
  for (std::ptrdiff_t d = 0; d <= max; ++d) {
    // Only the diagonals this round reads: -d - 1 to d + 1.
    trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
    bool done = false;
    // v[k] is the furthest x reached on diagonal k = x - y. A round changes only diagonals of d's
    // parity and reads those of the other, so one array serves both rounds.
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      // Coming from k + 1 is an insert and keeps x; coming from k - 1 is a delete and adds one. In
      // round 0 this reads v[1], whose initial 0 starts the path at the origin.
      std::ptrdiff_t x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1)
                                                                               : at(v, k - 1) + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)])
        ++x, ++y;
      at(v, k) = x;
      if (x >= n && y >= m) {
        done = true;
        break;
      }
    }
    if (done) {
      rounds = d;
      break;
    }
  }
  std::vector<Op> back;
  std::ptrdiff_t x = n, y = m;
  // Walks back from the end, making the same choice as the forward pass from the frontier saved
  // before each round. For "x y" to "y z" it collects Insert, Equal, Delete, which is reversed to
  // Delete, Equal, Insert.
  for (std::ptrdiff_t d = rounds; d >= 0; --d) {
    const auto &slice = trace[static_cast<std::size_t>(d)];
    const auto recorded = [&](std::ptrdiff_t diagonal) {
      // The slice for round d begins at diagonal -d - 1, which therefore sits at index 0.
      return slice[static_cast<std::size_t>(diagonal + d + 1)];
    };
    const std::ptrdiff_t k = x - y;
    if (d == 0) {
      while (x > 0 && y > 0)
        back.push_back(Op::Equal), --x, --y;
      break;
    }
    const bool down = k == -d || (k != d && recorded(k - 1) < recorded(k + 1));
    const std::ptrdiff_t prev_k = down ? k + 1 : k - 1;
    const std::ptrdiff_t prev_x = recorded(prev_k);
    const std::ptrdiff_t prev_y = prev_x - prev_k;
    // Where the round stood right after its edit; the equal steps beyond it were made later, so
    // they come off first on the way back.
    const std::ptrdiff_t start_x = down ? prev_x : prev_x + 1;
    while (x > start_x)
      back.push_back(Op::Equal), --x, --y;
    back.push_back(down ? Op::Insert : Op::Delete);
    x = prev_x;
    y = prev_y;
  }
  script.insert(script.end(), back.rbegin(), back.rend());
}

// Pairs of positions of the tokens that occur exactly once on both sides, the longest run whose
// new positions increase (patience sorting).
std::vector<std::pair<std::size_t, std::size_t>> anchors(std::span<const Token> a,
                                                         std::span<const Token> b) {
  // The positions are overwritten at each occurrence and so mean something only when the count is
  // 1.
  struct Seen {
    std::size_t in_a = 0, at_a = 0, in_b = 0, at_b = 0;
  };
  std::unordered_map<Token, Seen, TokenHash> counts;
  for (std::size_t i = 0; i < a.size(); ++i) {
    Seen &seen = counts[a[i]];
    ++seen.in_a;
    seen.at_a = i;
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    // Looked up without inserting, since a token found only in b can't be an anchor.
    const auto found = counts.find(b[j]);
    if (found == counts.end())
      continue;
    ++found->second.in_b;
    found->second.at_b = j;
  }
  std::vector<std::pair<std::size_t, std::size_t>> candidates;
  for (const auto &[token, seen] : counts) {
    if (seen.in_a == 1 && seen.in_b == 1)
      candidates.emplace_back(seen.at_a, seen.at_b);
  }
  // The map yields its entries in no set order; sorting by old position fixes the result and lets
  // the piles below look at new positions alone.
  std::sort(candidates.begin(), candidates.end());
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> tops; // candidate index on top of each pile
  std::vector<std::size_t> predecessor(candidates.size(), none);
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    // Finds the first pile whose top has no smaller new position; the tops stay in increasing
    // order, which the binary search needs. New positions 5, 1, 3, 2 leave tops 1 and 2, and
    // following the predecessors back from the last top gives the run 1, 2.
    const auto pile = static_cast<std::size_t>(
        std::partition_point(tops.begin(), tops.end(),
                             [&](std::size_t top) {
                               return candidates[top].second < candidates[c].second;
                             }) -
        tops.begin());
    if (pile > 0)
      predecessor[c] = tops[pile - 1];
    if (pile == tops.size())
      tops.push_back(c);
    else
      tops[pile] = c;
  }
  std::vector<std::pair<std::size_t, std::size_t>> result;
  for (std::size_t c = tops.empty() ? none : tops.back(); c != none; c = predecessor[c])
    result.push_back(candidates[c]);
  std::reverse(result.begin(), result.end());
  return result;
}

} // namespace

void diff(std::span<const Token> old_tokens, std::span<const Token> new_tokens,
          std::vector<Op> &script, std::size_t depth) {
  const std::size_t shorter = std::min(old_tokens.size(), new_tokens.size());
  std::size_t prefix = 0;
  while (prefix < shorter && old_tokens[prefix] == new_tokens[prefix])
    ++prefix;
  std::size_t suffix = 0;
  // Limited to what the prefix left over, so no token is counted twice: for "a a" against "a" the
  // prefix takes 1 and the suffix 0.
  while (suffix < shorter - prefix &&
         old_tokens[old_tokens.size() - 1 - suffix] == new_tokens[new_tokens.size() - 1 - suffix])
    ++suffix;
  script.insert(script.end(), prefix, Op::Equal);
  const auto a = old_tokens.subspan(prefix, old_tokens.size() - prefix - suffix);
  const auto b = new_tokens.subspan(prefix, new_tokens.size() - prefix - suffix);
  // The limit applies to both middles together: 3,000 tokens still go to Myers, whose saved
  // frontiers grow with the square of the number of edits.
  if (a.size() + b.size() >= myers_limit) {
    const auto found =
        depth < max_anchor_depth ? anchors(a, b) : std::vector<std::pair<std::size_t, std::size_t>>{};
    if (found.empty()) {
      // Without anchors, or at the depth limit, the whole middle counts as replaced, even if some
      // words in it match.
      delete_insert(a.size(), b.size(), script);
    } else {
      std::size_t from_a = 0, from_b = 0;
      // Anchors rise on both sides, so each gap before one can be compared on its own, followed by
      // one Equal for the anchor itself. Every gap lacks at least the anchor, so the recursion
      // works on ever smaller pieces.
      for (const auto &[i, j] : found) {
        diff(a.subspan(from_a, i - from_a), b.subspan(from_b, j - from_b), script, depth + 1);
        script.push_back(Op::Equal);
        from_a = i + 1;
        from_b = j + 1;
      }
      diff(a.subspan(from_a), b.subspan(from_b), script, depth + 1);
    }
  } else if (a.empty() || b.empty()) {
    delete_insert(a.size(), b.size(), script);
  } else {
    myers(a, b, script);
  }
  // Added last because the script must follow the order of the tokens.
  script.insert(script.end(), suffix, Op::Equal);
}

} // namespace folvex_compare
