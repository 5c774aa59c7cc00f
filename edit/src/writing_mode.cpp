// The writing mode of a composite font: a named CMap ending in "-V", or a CMap stream's WMode
// (in its dictionary or defined in its text), following the CMaps it uses.
#include "writing_mode.h"

#include <set>

#include "folvex/content/content_stream.h"
#include "folvex/edit/group_moves.h"

namespace folvex_edit::text::detail {

namespace {

using folvex_cos::object::Object;

EditError writing_mode_refusal(const char* text) { return EditError::message_of(text); }

}  // namespace

// Follows the chain of CMaps one link per turn, with value holding the next one. A font without an
// Encoding, or a chain that ends without a WMode, writes horizontally.
std::expected<bool, EditError> writes_vertically(const folvex_cos::document::Document& document,
                                                 const folvex_cos::object::Dict& font) {
  std::optional<Object> value;
  if (const Object* encoding = font.get("Encoding")) value = *encoding;
  // Catches loops made of references; chains of direct objects are stopped by the step limit at
  // the end.
  std::set<folvex_cos::object::ObjRef> visited;
  for (int steps = 0;;) {
    if (!value) return false;
    if (const auto ref = value->as_ref()) {
      if (!visited.insert(*ref).second)
        return std::unexpected(writing_mode_refusal("the text encoding is cyclic"));
    }
    const auto resolved = document.resolve(*value);
    // A name ends the search: "Identity-V" is vertical, "Identity-H" is not.
    if (const auto name = resolved->as_name())
      return name->size() >= 2 && name->ends_with("-V");
    const auto* stream = resolved->as_stream();
    if (stream == nullptr)
      return std::unexpected(writing_mode_refusal("the text encoding is invalid"));
    // A 1 in the dictionary settles the matter. A 0 doesn't: the CMap's text and the CMaps it uses
    // are still read and can give 1.
    if (const Object* wmode = stream->dict.get("WMode")) {
      const auto mode = wmode->as_int();
      if (!mode || (*mode != 0 && *mode != 1))
        return std::unexpected(writing_mode_refusal("the text writing mode is invalid"));
      if (*mode == 1) return true;
    }
    const auto decoded = stream->decoded_within(cmap_decode_limit);
    if (!decoded)
      return std::unexpected(
          writing_mode_refusal("the text encoding cannot be decoded within its size limit"));
    const auto ops = folvex_content::parse(*decoded).ops;
    // Read from the end because a later def replaces an earlier one. Here a 0 does end the search,
    // and a missing or other value is refused.
    for (auto op = ops.rbegin(); op != ops.rend(); ++op) {
      if (op->operator_ != "def" || op->operands.empty() ||
          op->operands[0].as_name() != std::optional<std::string_view>("WMode"))
        continue;
      const auto mode = op->operands.size() > 1 ? op->operands[1].as_int() : std::nullopt;
      if (mode == 0) return false;
      if (mode == 1) return true;
      return std::unexpected(writing_mode_refusal("the text writing mode is invalid"));
    }
    // The dictionary's UseCMap goes before the last usecmap operator in the text. With neither,
    // value stays empty and the next turn returns false.
    value.reset();
    if (const Object* use = stream->dict.get("UseCMap")) {
      value = *use;
    } else {
      for (auto op = ops.rbegin(); op != ops.rend(); ++op)
        if (op->operator_ == "usecmap") {
          if (!op->operands.empty()) value = op->operands.front();
          break;
        }
    }
    if (++steps >= max_cmap_chain)
      return std::unexpected(writing_mode_refusal("the text encoding is nested too deeply"));
  }
}

}  // namespace folvex_edit::text::detail
