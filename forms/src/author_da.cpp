// Default appearance strings of authored fields: building one, patching the font, size and
// colour of an existing one; and the two small values every authoring operation writes, the
// refusal and the JavaScript action.
#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "da_tokens.h"
#include "folvex/forms/author.h"
#include "number_read.h"

namespace folvex_forms::author {

namespace {

namespace da_detail {

// Copies the views into strings, since patch_da replaces and inserts tokens of its own.
std::vector<std::string> split_tokens(std::string_view s) {
  const auto views = detail::da_tokens(s);
  return {views.begin(), views.end()};
}

// The caller must make sure that `from + count` stays within the tokens; there is no check here.
bool all_numbers(const std::vector<std::string> &t, std::size_t from, std::size_t count) {
  for (std::size_t k = from; k < from + count; ++k)
    if (!af::detail::read_decimal(t[k]))
      return false;
  return true;
}

} // namespace da_detail

} // namespace

// With nothing to change the string comes back exactly as given. Otherwise it is rebuilt from its
// tokens with single spaces between them, and operators the patch does not concern keep their
// place.
std::string patch_da(std::string_view da, std::optional<double> size, const LookPatch &patch) {
  if (!size && !patch.font && !patch.text_color)
    return std::string(da);
  auto tokens = da_detail::split_tokens(da);
  if (size || patch.font) {
    // The parsed string supplies whichever of font and size the patch leaves alone, because both
    // are written together.
    const auto parsed = appearance::parse_da(da);
    const std::string font = patch.font ? std::string(font_resource(*patch.font)) : parsed.font;
    double s = size ? *size : parsed.size;
    s = std::clamp(s, 0.0, appearance::max_da_size);
    const std::string size_text = appearance::n(s);
    bool found = false;
    // Searches from the end, because the last Tf is the one in force. The bound keeps `i` at 2 or
    // more, so both operands exist.
    for (std::size_t i = tokens.size(); i-- > 2;) {
      if (tokens[i] == "Tf") {
        tokens[i - 2] = "/" + font;
        tokens[i - 1] = size_text;
        found = true;
        break;
      }
    }
    if (!found) {
      tokens.push_back("/" + font);
      tokens.push_back(size_text);
      tokens.emplace_back("Tf");
    }
  }
  if (patch.text_color) {
    const auto &c = *patch.text_color;
    const std::vector<std::string> fresh = {appearance::n(c[0]), appearance::n(c[1]),
                                            appearance::n(c[2]), "rg"};
    bool replaced = false;
    // Replaces the last colour operator, gray, RGB or CMYK, together with its operands. For red,
    // "/Helv 12 Tf 0 g" loses its "0 g" and ends in "1 0 0 rg" instead.
    for (std::size_t i = tokens.size(); i-- > 0 && !replaced;) {
      std::size_t operands = 0;
      if (tokens[i] == "rg")
        operands = 3;
      else if (tokens[i] == "g")
        operands = 1;
      else if (tokens[i] == "k")
        operands = 4;
      else
        continue;
      // An operator without enough numbers before it is passed over, so no unrelated token is
      // erased.
      if (i < operands || !da_detail::all_numbers(tokens, i - operands, operands))
        continue;
      const auto first = tokens.begin() + static_cast<std::ptrdiff_t>(i - operands);
      tokens.erase(first, tokens.begin() + static_cast<std::ptrdiff_t>(i + 1));
      // The position is worked out again because the erase invalidated `first`.
      tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i - operands), fresh.begin(),
                    fresh.end());
      replaced = true;
    }
    if (!replaced)
      tokens.insert(tokens.end(), fresh.begin(), fresh.end());
  }
  return fmt::format("{}", fmt::join(tokens, " "));
}

std::string da_string(FieldFont font, const Rgb &color, double size) {
  // NaN is caught first, since clamp would let it through; it becomes 0, the automatic size.
  const double s = std::isnan(size) ? 0 : std::clamp(size, 0.0, max_field_font);
  return fmt::format("/{} {} Tf {} {} {} rg", font_resource(font), appearance::n(s),
                     appearance::n(color[0]), appearance::n(color[1]), appearance::n(color[2]));
}

std::unexpected<FormError> invalid(std::string message) {
  return std::unexpected(FormError::invalid(std::move(message)));
}

folvex_cos::object::Dict js_action(std::string_view script) {
  folvex_cos::object::Dict action;
  action.set("S", folvex_cos::object::Object::name("JavaScript"));
  action.set("JS", folvex_cos::object::Object(folvex_cos::object::PdfString::text(script)));
  return action;
}

} // namespace folvex_forms::author
