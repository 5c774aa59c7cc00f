// The host lookup and the value conversions every script host shares.
#include <fmt/format.h>

#include <cmath>

#include "folvex/js/host.h"

namespace folvex_js {
namespace {
// Tags the heap's data as a document host.
constexpr char host_tag = 0;
} // namespace

// Compares with what is left instead of adding first, so a huge size cannot overflow the sum. A
// refused charge leaves the total unchanged.
void Host::charge(Ctx &ctx, std::size_t bytes) {
  if (bytes > output_left())
    output_error(ctx);
  output_bytes += bytes;
}

void output_error(Ctx &ctx) {
  error(ctx, fmt::format("the script's output is larger than {} MiB", max_output_bytes >> 20));
}

// The tag's address is the key, and host must look up with the same one. After a null is attached,
// host throws.
void attach_host(Ctx &ctx, Host *h) { ctx.set_user(&host_tag, h); }

Host &host(Ctx &ctx) {
  auto *h = static_cast<Host *>(ctx.user(&host_tag));
  if (!h)
    error(ctx, "the script host is not set up");
  return *h;
}

// Does not return: callers rely on the throw to leave them, as field_index does at its end.
void error(Ctx &ctx, std::string_view message) { ctx.throw_type_error(message); }

// Null and undefined become empty text, not the words.
std::string text(Ctx &ctx, int index) {
  if (ctx.is_nullish(index))
    return {};
  return ctx.to_text(index);
}

std::vector<std::string> strings(Ctx &ctx, int index, std::size_t byte_limit) {
  // Pushing elements below would shift what a negative index refers to.
  index = ctx.absolute(index);
  std::vector<std::string> out;
  if (ctx.is_nullish(index))
    return out;
  if (!ctx.is_array(index)) {
    out.push_back(text(ctx, index));
    if (out.back().size() > byte_limit)
      output_error(ctx);
    return out;
  }
  const double length = ctx.length_of(index);
  // The negation also refuses NaN, before the cast and the reservation.
  if (!(length <= static_cast<double>(max_list_length)))
    error(ctx, fmt::format("array length exceeds {}", max_list_length));
  const auto n = static_cast<std::uint32_t>(length);
  out.reserve(n);
  std::size_t bytes = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    ctx.get_index(index, i);
    out.push_back(text(ctx, -1));
    ctx.pop();
    bytes += out.back().size();
    // Checked after each element, so a long list stops at the first one over the limit.
    if (bytes > byte_limit)
      output_error(ctx);
  }
  return out;
}

// Accepts both call styles, plain text or an object with named members; a missing member gives
// empty text.
std::string message(Ctx &ctx, int index, std::string_view member) {
  index = ctx.absolute(index);
  if (ctx.is_object(index) && !ctx.is_array(index) && !ctx.is_callable(index)) {
    ctx.get_prop(index, member);
    std::string out = text(ctx, -1);
    ctx.pop();
    return out;
  }
  return text(ctx, index);
}

std::size_t field_index(Ctx &ctx, std::string_view name) {
  const Host &h = host(ctx);
  for (std::size_t i = 0; i < h.fields.size(); ++i)
    if (h.fields[i].name == name)
      return i;
  error(ctx, fmt::format("no field named {}", name));
}

// Returns a copy, so later writes do not alter what the caller holds.
FieldState read(Ctx &ctx, std::string_view name) {
  const std::size_t i = field_index(ctx, name);
  return host(ctx).fields[i];
}

} // namespace folvex_js
