// Every page's "Annots" read once: comments (sorted from the top of each page down), links with
// their targets, and the embedded files of file-attachment annotations. Actions are only
// recorded here, never run.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "inspect/huge_pages.h"
#include "inspect/inspect_passes.h"
#include "inspect/summary_threads.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

constexpr std::int64_t locked_flag = 128; // "F" bit 8: the annotation may not be changed
constexpr std::size_t parallel_entries = 2048; // fewer annotations are read on one thread

// Subtypes that are neither comments nor links: drawn or handled elsewhere, never listed.
constexpr std::array<std::string_view, 9> unlisted_subtypes{
    "Popup", "Movie", "Widget", "Screen", "3D", "TrapNet", "RichMedia", "Watermark", "PrinterMark"};

// Stamp names the fill-and-sign tools write; the picture-based two count only with their image.
constexpr std::array<std::string_view, 5> fill_sign_stamps{"QvDot", "QvLine", "QvCheck", "QvCross",
                                                           "QvTypedSignature"};
constexpr std::array<std::string_view, 2> fill_sign_picture_stamps{"QvCustomSignature",
                                                                   "QvCustomInitials"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N> &list, std::string_view s) {
  return std::ranges::find(list, s) != list.end();
}

float number_or_zero(const st::Object &object) {
  if (auto i = object.as_integer())
    return static_cast<float>(*i);
  if (auto r = object.as_real())
    return *r;
  return 0.0f;
}

bool is_true(const Inspector &inspector, const st::Dictionary &d, std::string_view key) {
  const st::Object *entry = d.find(key);
  return entry && inspector.resolve(*entry).as_bool() == std::optional<bool>(true);
}

// A decimal number token as the "DA" string writes it; anything unreadable counts as 0.
float parse_float(std::string_view token) {
  if (token.starts_with('+'))
    token.remove_prefix(1);
  float value = 0.0f;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size())
    return 0.0f;
  return value;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::vector<std::string_view> split_at_space(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_space(text[at]))
      ++at;
    const std::size_t start = at;
    while (at < text.size() && !is_space(text[at]))
      ++at;
    if (at > start)
      tokens.push_back(text.substr(start, at - start));
  }
  return tokens;
}

// The fill colour a "DA" string sets with "rg", when it gives three operands before it.
std::optional<std::array<float, 3>> text_colour(std::string_view da) {
  const auto tokens = split_at_space(da);
  const auto rg = std::ranges::find(tokens, std::string_view("rg"));
  if (rg == tokens.end())
    return std::nullopt;
  const auto at = static_cast<std::size_t>(rg - tokens.begin());
  if (at < 3)
    return std::nullopt;
  return std::array<float, 3>{parse_float(tokens[at - 3]), parse_float(tokens[at - 2]),
                              parse_float(tokens[at - 1])};
}

bool made_by_fill_sign(const Inspector &inspector, const st::Dictionary &d,
                       std::string_view subtype) {
  if (is_true(inspector, d, "QvFillSign"))
    return true;
  if (subtype == "Ink")
    return inspector.text(d, "Subj") == std::optional<std::string>("Signature");
  if (subtype == "FreeText")
    return inspector.name(d, "IT") == std::optional<std::string>("FreeTextTypeWriter");
  if (subtype == "Stamp") {
    const auto name = inspector.name(d, "Name");
    if (!name)
      return false;
    if (one_of(fill_sign_stamps, *name))
      return true;
    if (one_of(fill_sign_picture_stamps, *name))
      return is_true(inspector, d, "QvPictureImage");
  }
  return false;
}

Annotation comment(const Inspector &inspector, const st::Dictionary &d, std::string subtype,
                   std::uint64_t page, std::uint64_t index) {
  Annotation a;
  if (const st::Object *rect = d.find("Rect"))
    a.rect = rect4(inspector.resolve(*rect));
  if (const st::Object *c = d.find("C")) {
    const st::Array *items = inspector.resolve(*c).as_array();
    if (items && items->size() == 3)
      a.color = {number_or_zero((*items)[0]), number_or_zero((*items)[1]),
                 number_or_zero((*items)[2])};
  }
  if (subtype == "FreeText") {
    if (auto da = inspector.text(d, "DA")) {
      if (auto colour = text_colour(*da))
        a.color = colour;
    }
  }
  if (const st::Object *points = d.find("QuadPoints")) {
    if (const st::Array *items = inspector.resolve(*points).as_array()) {
      for (std::size_t i = 0; i + 8 <= items->size(); i += 8) {
        Quad q{};
        for (std::size_t k = 0; k < 8; ++k)
          q[k] = number_or_zero((*items)[i + k]);
        a.quads.push_back(q);
      }
    }
  }
  if (const st::Object *irt = d.find("IRT")) {
    if (const st::Dictionary *parent = inspector.resolve(*irt).as_dictionary())
      a.in_reply_to = inspector.text(*parent, "NM");
  }
  a.fill_sign = made_by_fill_sign(inspector, d, subtype);
  a.author = inspector.text(d, "T");
  a.contents = inspector.text(d, "Contents");
  if (auto m = inspector.text(d, "M"))
    a.modified = pretty_date(*m);
  a.name = inspector.text(d, "NM");
  a.state = inspector.text(d, "State");
  if (const st::Object *flags = d.find("F")) {
    auto f = inspector.resolve(*flags).as_integer();
    a.locked = f && (*f & locked_flag) != 0;
  }
  a.intent = inspector.name(d, "IT");
  a.subtype = std::move(subtype);
  a.page = page;
  a.index = index;
  return a;
}

std::optional<LinkTarget> action_target(const Inspector &inspector, const st::Dictionary &action,
                                        DocInfo &summary) {
  const auto type = inspector.name(action, "S");
  if (!type)
    return std::nullopt;
  if (*type == "GoTo") {
    const st::Object *d = action.find("D");
    if (!d)
      return std::nullopt;
    auto found = dest(inspector, *d, 0);
    if (!found)
      return std::nullopt;
    return LinkTarget{*found};
  }
  if (*type == "URI") {
    const st::Object *uri = action.find("URI");
    if (!uri)
      return std::nullopt;
    const st::String *s = inspector.resolve(*uri).as_string();
    if (!s)
      return std::nullopt;
    return LinkTarget{LinkTarget::Uri{lossy_utf8(s->bytes)}};
  }
  if (*type == "SetOCGState")
    return LinkTarget{layer_state(inspector, action)};
  if (*type == "JavaScript")
    summary.has_scripts = true;
  return LinkTarget{LinkTarget::Action{*type}};
}

std::optional<Link> link(const Inspector &inspector, const st::Dictionary &d, std::uint64_t page,
                         DocInfo &summary) {
  const st::Object *rect = d.find("Rect");
  if (!rect)
    return std::nullopt;
  std::optional<LinkTarget> target;
  if (const st::Object *destination = d.find("Dest")) {
    auto found = dest(inspector, *destination, 0);
    if (!found)
      return std::nullopt;
    target = LinkTarget{*found};
  } else {
    const st::Object *a = d.find("A");
    const st::Dictionary *action = a ? inspector.dict(*a) : nullptr;
    if (!action)
      return std::nullopt;
    target = action_target(inspector, *action, summary);
    if (!target)
      return std::nullopt;
  }
  return Link{std::move(*target), page, rect4(inspector.resolve(*rect))};
}

// IEEE 754 totalOrder as a signed integer key: -0 below +0, NaNs at the two ends.
std::int32_t total_order_key(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

// Whether an Annots entry can name an annotation at all, and so needs a record's room.
bool may_be_annotation(const st::Object &entry) {
  return entry.as_reference() || entry.as_dictionary();
}

// What a run of pages adds to the summary besides its comments.
struct PagesRead {
  DocInfo extra; // links, attachments, has_scripts
  std::vector<st::ObjectId> widgets;
};

// The dictionary of an Annots entry. A referenced annotation is read once and not kept: only
// this pass reads it, and a large file's comments would otherwise stay in memory twice.
const st::Dictionary *entry_dict(const Inspector &inspector, const st::Object &entry,
                                 st::Structure::Once &once) {
  if (auto ref = entry.as_reference()) {
    if (auto read = inspector.structure.read_once(*ref); read && !read->object->as_reference()) {
      once = std::move(*read);
      return once.object->dict_or_stream_dict();
    }
  }
  return inspector.resolve(entry).dict_or_stream_dict();
}

// A page's comments from the top down; equal tops keep their reading order. The used slots
// are put in that order in place; the records are large, so they move only when out of order.
void sort_from_top(Annotation *slots, char *used, std::size_t count) {
  const auto higher = [slots](std::size_t a, std::size_t b) {
    const auto top_a = total_order_key(slots[a].rect[3]);
    const auto top_b = total_order_key(slots[b].rect[3]);
    if (top_a != top_b)
      return top_a > top_b;
    return a < b;
  };
  bool in_order = true;
  for (std::size_t i = 0, last = count; i < count && in_order; ++i) {
    if (!used[i])
      continue;
    in_order = last == count || higher(last, i);
    last = i;
  }
  if (in_order)
    return;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < count; ++i)
    if (used[i])
      order.push_back(i);
  std::ranges::sort(order, higher);
  std::vector<Annotation> sorted;
  sorted.reserve(order.size());
  for (std::size_t i : order)
    sorted.push_back(std::move(slots[i]));
  for (std::size_t i = 0; i < count; ++i)
    used[i] = i < sorted.size();
  std::ranges::move(sorted, slots);
}

// One page's annotations: comments into consecutive slots (marking those used), the rest into
// `out`.
void read_page(const Inspector &inspector, std::uint64_t page, const st::Array &annots,
               Annotation *slots, char *used, PagesRead &out) {
  std::size_t slot = 0;
  for (std::size_t p = 0; p < annots.size(); ++p) {
    if (!may_be_annotation(annots[p]))
      continue;
    const std::size_t at = slot++;
    st::Structure::Once once;
    const st::Dictionary *d = entry_dict(inspector, annots[p], once);
    if (!d)
      continue;
    auto subtype = inspector.name(*d, "Subtype");
    if (!subtype)
      continue;
    if (*subtype == "Widget") {
      // Kept for the field pass: a widget that may belong to a field the form does not list.
      const auto id = annots[p].as_reference();
      if (id && (d->contains("FT") || d->contains("T") || d->contains("Parent")))
        out.widgets.push_back(*id);
      continue;
    }
    if (one_of(unlisted_subtypes, *subtype))
      continue;
    if (*subtype == "Link") {
      if (auto l = link(inspector, *d, page, out.extra))
        out.extra.links.push_back(std::move(*l));
      continue;
    }
    if (*subtype == "FileAttachment") {
      if (const st::Object *fs = d->find("FS")) {
        std::string fallback = inspector.text(*d, "Contents").value_or("attachment");
        out.extra.attachments.push_back(attachment(inspector, std::move(fallback), *fs,
                                                   {AttachmentOrigin::Annotation{page, p}}));
      }
    }
    slots[at] = comment(inspector, *d, std::move(*subtype), page, p);
    used[at] = 1;
  }
  sort_from_top(slots, used, slot);
}

} // namespace

std::vector<st::ObjectId> read_annotations(const Inspector &inspector, DocInfo &summary) {
  // Pages in ascending index, so that links and attachments come in page order.
  std::vector<std::pair<std::uint64_t, st::ObjectId>> pages;
  pages.reserve(inspector.page_index.size());
  for (const auto &[id, index] : inspector.page_index)
    pages.emplace_back(index, id);
  std::ranges::sort(pages);
  // Each page's "Annots" found first, so that the records are allocated once, each page's at its
  // own place: growing a list of this many large records would move them all and fault in
  // fresh memory at every doubling.
  struct PageList {
    std::uint64_t index;
    const st::Array *items;
    std::size_t first_slot;
  };
  // The lookups run side by side when the structure allows it; the slots are then given out
  // in page order.
  const bool concurrent = inspector.structure.concurrent_lookups();
  std::vector<const st::Array *> found(pages.size(), nullptr);
  std::vector<std::size_t> counts(pages.size(), 0);
  const unsigned list_threads =
      concurrent && pages.size() >= detail::parallel_pages ? detail::summary_threads() : 1;
  detail::for_chunks(pages.size(), list_threads < 2 ? 1 : list_threads * 4, list_threads,
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                       for (std::size_t i = begin; i < end; ++i) {
                         auto page = inspector.structure.get_dictionary(pages[i].second);
                         if (!page)
                           continue;
                         const st::Object *annots = (*page)->find("Annots");
                         if (!annots)
                           continue;
                         found[i] = inspector.resolve(*annots).as_array();
                         if (found[i])
                           counts[i] = static_cast<std::size_t>(
                               std::ranges::count_if(*found[i], may_be_annotation));
                       }
                     });
  std::vector<PageList> lists;
  lists.reserve(pages.size());
  std::size_t entries = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!found[i])
      continue;
    lists.push_back({pages[i].first, found[i], entries});
    entries += counts[i];
  }
  std::vector<Annotation> &list = summary.annotations;
  const std::size_t base = list.size();
  // Fresh memory of this size is most of the pass's time when faulted in page by page.
  list.reserve(base + entries);
  detail::prefer_huge_pages(list.data(), list.capacity() * sizeof(Annotation));
  if (concurrent)
    detail::fault_in(list.data(), list.capacity() * sizeof(Annotation), detail::summary_threads());
  list.resize(base + entries);
  std::vector<char> used(entries, 0);

  // Runs of pages are read side by side when the structure allows it, and joined in page order:
  // the result is the one reading page after page gives.
  const unsigned threads =
      concurrent && entries >= parallel_entries ? detail::summary_threads() : 1;
  const std::size_t chunks = threads < 2 ? 1 : std::min<std::size_t>(lists.size(), threads * 8);
  std::vector<PagesRead> parts(std::max<std::size_t>(chunks, 1));
  detail::for_chunks(lists.size(), chunks, threads,
                     [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                       for (std::size_t i = begin; i < end; ++i) {
                         const PageList &l = lists[i];
                         read_page(inspector, l.index, *l.items, list.data() + base + l.first_slot,
                                   used.data() + l.first_slot, parts[chunk]);
                       }
                     });
  std::size_t kept = base;
  for (std::size_t i = 0; i < entries; ++i) {
    if (!used[i])
      continue;
    if (kept != base + i)
      list[kept] = std::move(list[base + i]);
    ++kept;
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
  std::vector<st::ObjectId> widgets;
  for (PagesRead &part : parts) {
    std::ranges::move(part.extra.links, std::back_inserter(summary.links));
    std::ranges::move(part.extra.attachments, std::back_inserter(summary.attachments));
    std::ranges::move(part.widgets, std::back_inserter(widgets));
    summary.has_scripts = summary.has_scripts || part.extra.has_scripts;
  }

  return widgets;
}

} // namespace folvex_render::inspect
