// The fonts the pages use: one record per distinct (name, subtype, embedded), sorted by name.
#include <algorithm>
#include <set>
#include <tuple>

#include "inspect/inspect_passes.h"
#include "inspect/summary_threads.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

using Key = std::tuple<std::string, std::string, bool>; // name, subtype, embedded

// "ABCDEF+": six capital letters and a plus sign mark a subset font program.
constexpr std::size_t subset_prefix = 7;

// The size test makes name[6] readable and also asks for at least one character after the plus
// sign, so a bare "ABCDEF+" keeps its name instead of being cut to an empty one.
bool has_subset_prefix(std::string_view name) {
  if (name.size() < subset_prefix + 1 || name[6] != '+')
    return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A composite (Type0) font carries no descriptor itself; it sits on the descendant font, so the
// first element of "DescendantFonts" is tried second. A "FontDescriptor" on the font that does not
// resolve to a dictionary also falls through to that second attempt. Null means neither place has
// one, and font_info then leaves `embedded` at its default.
const st::Dictionary *descriptor_of(const Inspector &inspector, const st::Dictionary &font) {
  if (const st::Object *fd = font.find("FontDescriptor")) {
    if (const st::Dictionary *d = inspector.resolve(*fd).as_dictionary())
      return d;
  }
  const st::Object *descendants = font.find("DescendantFonts");
  const st::Array *items = descendants ? inspector.resolve(*descendants).as_array() : nullptr;
  if (!items || items->empty())
    return nullptr;
  const st::Dictionary *first = inspector.resolve((*items)[0]).as_dictionary();
  if (!first)
    return nullptr;
  const st::Object *fd = first->find("FontDescriptor");
  return fd ? inspector.resolve(*fd).as_dictionary() : nullptr;
}

// The result is wording for display: a named encoding such as "WinAnsiEncoding" or "Identity-H" is
// passed through, while a stream or a dictionary gets a fixed label without its contents being
// read. A missing entry or one of another type gives no value.
std::optional<std::string> encoding_of(const Inspector &inspector, const st::Dictionary &font) {
  const st::Object *entry = font.find("Encoding");
  if (!entry)
    return std::nullopt;
  const st::Object &encoding = inspector.resolve(*entry);
  if (auto name = encoding.as_name())
    return lossy_utf8(*name);
  if (encoding.as_stream())
    return "Embedded CMap";
  if (encoding.as_dictionary())
    return "Custom";
  return std::nullopt;
}

FontInfo font_info(const Inspector &inspector, const st::Dictionary &font) {
  FontInfo info;
  std::string base = "(unnamed)";
  if (const st::Object *b = font.find("BaseFont")) {
    if (auto name = b->as_name())
      base = lossy_utf8(*name);
  }
  info.subtype = inspector.name(font, "Subtype").value_or("");
  info.encoding = encoding_of(inspector, font);
  // The glyphs of a Type3 font are content streams held by the font itself, so there is no font
  // file to look for and it counts as embedded.
  if (info.subtype == "Type3") {
    info.embedded = true;
  } else if (const st::Dictionary *descriptor = descriptor_of(inspector, font)) {
    info.embedded = descriptor->contains("FontFile") || descriptor->contains("FontFile2") ||
                    descriptor->contains("FontFile3");
  }
  info.subset = has_subset_prefix(base);
  // "ABCDEF+Serif" is recorded as "Serif" with `subset` set. Since read_fonts compares the
  // shortened names, two subsets of one font merge when subtype and embedding agree. `base` may be
  // moved from here only because the prefix test has already run.
  info.name = info.subset ? base.substr(subset_prefix) : std::move(base);
  return info;
}

} // namespace

void read_fonts(const Inspector &inspector, DocInfo &summary) {
  // page_index maps id to index; the pairs are turned round so that sorting them puts the pages in
  // document order.
  std::vector<std::pair<std::uint64_t, st::ObjectId>> pages;
  for (const auto &[id, index] : inspector.page_index)
    pages.emplace_back(index, id);
  std::ranges::sort(pages);
  // Runs of pages are read side by side when the structure allows it, each keeping the first
  // record of every font it meets; joined in page order, the first records are the ones reading
  // page after page keeps.
  const bool concurrent = inspector.structure.concurrent_lookups();
  const unsigned threads =
      concurrent && pages.size() >= detail::parallel_pages ? detail::summary_threads() : 1;
  // One thread gets a single chunk holding every page; 8 threads get 32 chunks. `parts` has one
  // slot per chunk, so its size must follow this number.
  const std::size_t chunks = threads < 2 ? 1 : threads * 4;
  std::vector<std::vector<FontInfo>> parts(chunks);
  detail::for_chunks(pages.size(), chunks, threads,
                     [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                       // This set belongs to one chunk, and the chunk writes to no slot but
                       // parts[chunk], so chunks running side by side share no result that needs a
                       // lock. The same font may therefore turn up in several parts.
                       std::set<Key> seen;
                       for (std::size_t i = begin; i < end; ++i) {
                         auto fonts = inspector.structure.get_page_fonts(pages[i].second);
                         if (!fonts)
                           continue;
                         for (const auto &[resource, font] : *fonts) {
                           FontInfo info = font_info(inspector, *font);
                           // The set stores its own copies of name and subtype, so `info` is still
                           // whole when it is moved afterwards.
                           if (seen.emplace(info.name, info.subtype, info.embedded).second)
                             parts[chunk].push_back(std::move(info));
                         }
                       }
                     });
  // A second set drops the repeats between chunks. The parts have to be walked in index order,
  // because the record kept also decides which `encoding` and `subset` values are shown.
  std::set<Key> seen;
  for (auto &part : parts) {
    for (FontInfo &info : part) {
      if (seen.emplace(info.name, info.subtype, info.embedded).second)
        summary.fonts.push_back(std::move(info));
    }
  }
  // The stable sort leaves fonts of equal name, such as one embedded and one not, in the order in
  // which they were first met.
  std::ranges::stable_sort(summary.fonts, {}, &FontInfo::name);
}

} // namespace folvex_render::inspect
