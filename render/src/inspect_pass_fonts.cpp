// The fonts the pages use: one record per distinct (name, subtype, embedded), sorted by name.
#include <algorithm>
#include <set>
#include <tuple>

#include "inspect_passes.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

// "ABCDEF+": six capital letters and a plus sign mark a subset font program.
constexpr std::size_t subset_prefix = 7;

bool has_subset_prefix(std::string_view name) {
  if (name.size() < subset_prefix + 1 || name[6] != '+')
    return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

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
  if (info.subtype == "Type3") {
    info.embedded = true;
  } else if (const st::Dictionary *descriptor = descriptor_of(inspector, font)) {
    info.embedded = descriptor->contains("FontFile") || descriptor->contains("FontFile2") ||
                    descriptor->contains("FontFile3");
  }
  info.subset = has_subset_prefix(base);
  info.name = info.subset ? base.substr(subset_prefix) : std::move(base);
  return info;
}

} // namespace

void read_fonts(const Inspector &inspector, DocInfo &summary) {
  std::vector<std::pair<std::uint64_t, st::ObjectId>> pages;
  for (const auto &[id, index] : inspector.page_index)
    pages.emplace_back(index, id);
  std::ranges::sort(pages);
  std::set<std::tuple<std::string, std::string, bool>> seen;
  for (const auto &[index, id] : pages) {
    auto fonts = inspector.structure.get_page_fonts(id);
    if (!fonts)
      continue;
    for (const auto &[resource, font] : *fonts) {
      FontInfo info = font_info(inspector, *font);
      if (!seen.emplace(info.name, info.subtype, info.embedded).second)
        continue;
      summary.fonts.push_back(std::move(info));
    }
  }
  std::ranges::stable_sort(summary.fonts, {}, &FontInfo::name);
}

} // namespace folvex_render::inspect
