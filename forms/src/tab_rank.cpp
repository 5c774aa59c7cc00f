// The document's tab order: per page by /Annots position, or by rows or columns of the widgets'
// rectangles when the page's /Tabs asks for it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "tree_listing.h"

namespace folvex_forms::detail {

namespace {

constexpr double min_band = 2.0; // rows and columns are at least this tolerant, in points

struct Slot {
  std::array<double, 4> rect;
  std::size_t page;
  std::size_t field;
  std::size_t widget;
  std::size_t position;
};

// IEEE total order as an integer key.
std::int64_t total_key(double d) {
  const auto bits = std::bit_cast<std::int64_t>(d);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// Sorted along the primary axis, cut into bands by the first record's extent, each band sorted
// along the secondary axis.
void banded(std::vector<Slot> &slots, bool rows) {
  const auto primary = [rows](const Slot &s) { return rows ? s.rect[3] : s.rect[0]; };
  const auto extent = [rows](const Slot &s) {
    return rows ? s.rect[3] - s.rect[1] : s.rect[2] - s.rect[0];
  };
  std::stable_sort(slots.begin(), slots.end(), [&](const Slot &a, const Slot &b) {
    return rows ? total_key(primary(a)) > total_key(primary(b))
                : total_key(primary(a)) < total_key(primary(b));
  });
  std::size_t start = 0;
  while (start < slots.size()) {
    const Slot &first = slots[start];
    const double band = std::max(extent(first) / 2, min_band);
    std::size_t end = start + 1;
    while (end < slots.size() && std::fabs(primary(slots[end]) - primary(first)) < band)
      ++end;
    std::stable_sort(slots.begin() + static_cast<std::ptrdiff_t>(start),
                     slots.begin() + static_cast<std::ptrdiff_t>(end),
                     [rows](const Slot &a, const Slot &b) {
                       return rows ? total_key(a.rect[0]) < total_key(b.rect[0])
                                   : total_key(a.rect[3]) > total_key(b.rect[3]);
                     });
    start = end;
  }
}

} // namespace

void rank_tabs(Listing &l) {
  std::vector<Slot> slots;
  for (std::size_t f = 0; f < l.fields.size(); ++f) {
    auto &widgets = l.fields[f].widgets;
    for (std::size_t w = 0; w < widgets.size(); ++w) {
      widgets[w].tab = no_tab;
      if (!widgets[w].page)
        continue;
      const auto pos = l.position_of.find(widgets[w].id);
      slots.push_back(Slot{widgets[w].rect, *widgets[w].page, f, w,
                           pos == l.position_of.end() ? no_tab : pos->second});
    }
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Slot &a, const Slot &b) { return a.page < b.page; });
  std::size_t next = 0;
  for (std::size_t start = 0; start < slots.size();) {
    std::size_t end = start;
    while (end < slots.size() && slots[end].page == slots[start].page)
      ++end;
    std::vector<Slot> page(slots.begin() + static_cast<std::ptrdiff_t>(start),
                           slots.begin() + static_cast<std::ptrdiff_t>(end));
    std::optional<std::string_view> tabs;
    const std::size_t index = slots[start].page;
    SharedObject page_object;
    if (index < l.pages.size()) {
      page_object = l.doc.get(l.pages[index].num);
      if (const Dict *pd = page_object->dict_or_stream_dict())
        tabs = pd->name("Tabs");
    }
    if (tabs == "R" || tabs == "C")
      banded(page, *tabs == "R");
    else
      std::stable_sort(page.begin(), page.end(),
                       [](const Slot &a, const Slot &b) { return a.position < b.position; });
    for (const Slot &s : page)
      l.fields[s.field].widgets[s.widget].tab = next++;
    start = end;
  }
}

} // namespace folvex_forms::detail
