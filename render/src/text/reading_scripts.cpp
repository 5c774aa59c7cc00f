// Subscripts and superscripts: pieces set smaller than their line and shifted off its baseline
// (chemical formulas, exponents, footnote marks) are too far from the line's centre and too
// different in height to be merged into it, and were read as lines of their own after it. Such
// a short piece joins the line whose box holds its centre, after whose start it begins, whose
// glyphs it follows closely and none of whose glyphs it overlaps.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "folvex/render/text/text.h"

namespace folvex_render::text {

namespace {
namespace scripts {

constexpr float max_script_share = 0.8f; // of the host's height: a script is set this small
constexpr float touch_share = 1.2f;      // of the script's height: the widest gap to its host
// Glyphs of a script, at most: an exponent, an index or a footnote mark. Longer small text beside
// larger text (a form's label, a signature's caption) is a line of its own.
constexpr std::size_t max_script_glyphs = 8;
constexpr float overlap_share = 0.3f; // of the narrower glyph: a script painted over its host
// Hosts looked at per script, at most: the nearest by centre come first, so a page of many
// lines only costs a bounded scan per small piece.
constexpr std::size_t max_hosts_scanned = 256;

float middle(const Seg &s) { return (s.box.y0 + s.box.y1) / 2; }

bool usable(const Seg &s) {
  return std::isfinite(s.box.x0) && std::isfinite(s.box.y0) && std::isfinite(s.box.x1) &&
         std::isfinite(s.box.y1) && std::isfinite(s.height) && s.height > 0;
}

// Whether `script` reads as part of `host`: smaller, its centre inside the host's box, and no
// farther from it sideways than a gap between words.
bool belongs(const Seg &script, const Seg &host) {
  if (!(script.height <= max_script_share * host.height) || !(script.box.x0 > host.box.x0))
    return false;
  const float c = middle(script);
  if (!(c > host.box.y0 && c < host.box.y1))
    return false;
  const float gap = std::max(script.box.x0 - host.box.x1, host.box.x0 - script.box.x1);
  return gap < touch_share * script.height;
}

// Whether a glyph of the script lies over a glyph of the host: text drawn inside a larger glyph
// (a pattern or a Type 3 glyph painting letters), not beside it.
bool overlaps(const Seg &script, const Seg &host, std::span<const Rect> frame) {
  for (std::size_t i : script.positions) {
    const Rect &a = frame[i];
    for (std::size_t j : host.positions) {
      const Rect &b = frame[j];
      const float overlap = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
      if (overlap > overlap_share * std::min(a.x1 - a.x0, b.x1 - b.x0))
        return true;
    }
  }
  return false;
}

} // namespace scripts
} // namespace

void attach_scripts(std::vector<Seg> &lines, std::span<const Rect> frame) {
  const std::size_t n = lines.size();
  if (n < 2)
    return;
  // Lines by centre: a script's host has its centre within half the host's height of the
  // script's, and hosts are no taller than the tallest line.
  std::vector<std::size_t> by_centre;
  by_centre.reserve(n);
  float tallest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!scripts::usable(lines[i]))
      continue;
    by_centre.push_back(i);
    tallest = std::max(tallest, lines[i].height);
  }
  std::sort(by_centre.begin(), by_centre.end(), [&](std::size_t a, std::size_t b) {
    return scripts::middle(lines[a]) < scripts::middle(lines[b]);
  });
  std::vector<float> centres(by_centre.size());
  for (std::size_t k = 0; k < by_centre.size(); ++k)
    centres[k] = scripts::middle(lines[by_centre[k]]);

  // Each script's host, by the host's centre nearest to the script's; hosts are never scripts
  // themselves, so that a chain of ever smaller pieces does not move twice.
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> host_of(n, none);
  std::vector<bool> is_host(n, false);
  for (std::size_t k = 0; k < by_centre.size(); ++k) {
    const Seg &s = lines[by_centre[k]];
    if (!(s.height < scripts::max_script_share * tallest) ||
        s.positions.size() > scripts::max_script_glyphs)
      continue;
    const float c = centres[k], reach = tallest / 2;
    const auto from = std::lower_bound(centres.begin(), centres.end(), c - reach) - centres.begin();
    const auto to = std::upper_bound(centres.begin(), centres.end(), c + reach) - centres.begin();
    std::size_t best = none, scanned = 0;
    float best_offset = std::numeric_limits<float>::infinity();
    for (auto j = from; j < to && scanned < scripts::max_hosts_scanned; ++j, ++scanned) {
      const std::size_t h = by_centre[static_cast<std::size_t>(j)];
      if (h == by_centre[k] || !scripts::belongs(s, lines[h]))
        continue;
      const float offset = std::fabs(centres[static_cast<std::size_t>(j)] - c);
      if (offset < best_offset) {
        best_offset = offset;
        best = h;
      }
    }
    if (best != none && !scripts::overlaps(s, lines[best], frame))
      host_of[by_centre[k]] = best;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (host_of[i] != none)
      is_host[host_of[i]] = true;
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t h = host_of[i];
    if (h == none || is_host[i] || host_of[h] != none)
      continue;
    Seg &host = lines[h];
    Seg &script = lines[i];
    host.positions.insert(host.positions.end(), script.positions.begin(), script.positions.end());
    host.box = Rect{std::min(host.box.x0, script.box.x0), std::min(host.box.y0, script.box.y0),
                    std::max(host.box.x1, script.box.x1), std::max(host.box.y1, script.box.y1)};
    script.positions.clear();
    any = true;
  }
  if (any)
    std::erase_if(lines, [](const Seg &s) { return s.positions.empty(); });
}

} // namespace folvex_render::text
