// Colour arrays: the color object's named colours and a field's stored colour read back.
#include "decimal.h"
#include "folvex/js/objects.h"

namespace folvex_js {
namespace {

// A component text as a number: the whole text must read as a decimal number (or a word for
// infinity or not-a-number); anything else is 0.
double component(const std::string &t) { return whole_decimal(t).value_or(0); }

struct Named {
  const char *name;
  const char *space;
  double c[4];
  int count;
};

constexpr Named named_colours[] = {
    {"transparent", "T", {}, 0},
    {"black", "G", {0}, 1},
    {"white", "G", {1}, 1},
    {"red", "RGB", {1, 0, 0}, 3},
    {"green", "RGB", {0, 1, 0}, 3},
    {"blue", "RGB", {0, 0, 1}, 3},
    {"cyan", "CMYK", {1, 0, 0, 0}, 4},
    {"magenta", "CMYK", {0, 1, 0, 0}, 4},
    {"yellow", "CMYK", {0, 0, 1, 0}, 4},
    {"dkGray", "G", {0.25}, 1},
    {"gray", "G", {0.5}, 1},
    {"ltGray", "G", {0.75}, 1},
};

} // namespace

void color_object(Ctx &ctx) {
  ctx.push_object();
  for (const Named &n : named_colours) {
    ctx.push_array();
    ctx.push_text(n.space);
    ctx.put_index(-2, 0);
    for (int i = 0; i < n.count; ++i) {
      ctx.push_number(n.c[i]);
      ctx.put_index(-2, static_cast<std::uint32_t>(i + 1));
    }
    ctx.def_value(-2, n.name, folvex_platform::duktape::all_attrs);
  }
}

void colour(Ctx &ctx, const std::optional<std::vector<std::string>> &stored) {
  ctx.push_array();
  if (!stored) {
    ctx.push_text("T");
    ctx.put_index(-2, 0);
    return;
  }
  for (std::uint32_t i = 0; i < stored->size(); ++i) {
    if (i == 0)
      ctx.push_text((*stored)[0]);
    else
      ctx.push_number(component((*stored)[i]));
    ctx.put_index(-2, i);
  }
}

} // namespace folvex_js
