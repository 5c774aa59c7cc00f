// Which device colour spaces a document uses, from colour-space entries and from the operators of
// every content stream, read with the content lexer so that any white space or delimiter between
// tokens counts and strings, comments and inline image data never do.
#include "folvex/content/content_stream.h"
#include "folvex/preflight/verify.h"
#include "preflight_internal.h"

namespace folvex_preflight {

namespace {

using namespace detail;
using folvex_content::op_code;

// A device space by its full name; with `abbreviated`, also the short names of inline images.
void mark_space(std::string_view name, bool abbreviated, DeviceColourUse &use) {
  if (name == "DeviceGray" || (abbreviated && name == "G"))
    use.gray = true;
  else if (name == "DeviceRGB" || (abbreviated && name == "RGB"))
    use.rgb = true;
  else if (name == "DeviceCMYK" || (abbreviated && name == "CMYK"))
    use.cmyk = true;
}

void defaults_in(const Document &document, const Dict &dict, DeviceColourUse &use) {
  const Resolved spaces = dict_under(document, dict, "ColorSpace");
  if (!spaces.dict)
    return;
  use.default_rgb = use.default_rgb || spaces.dict->contains("DefaultRGB");
  use.default_cmyk = use.default_cmyk || spaces.dict->contains("DefaultCMYK");
}

void scan_content(std::span<const std::uint8_t> bytes, DeviceColourUse &use) {
  folvex_content::parse_each(bytes, [&](const folvex_content::Op &op) {
    switch (op_code(op.operator_)) {
    case op_code("g"):
    case op_code("G"):
      use.gray = true;
      break;
    case op_code("k"):
    case op_code("K"):
      use.cmyk = true;
      break;
    case op_code("rg"):
    case op_code("RG"):
      use.rgb = true;
      break;
    case op_code("cs"):
    case op_code("CS"):
      if (!op.operands.empty())
        if (const auto name = op.operands.back().as_name())
          mark_space(*name, false, use);
      break;
    case op_code("BI"):
      if (op.inline_) {
        const Object *space = op.inline_->dict.get("CS");
        if (!space)
          space = op.inline_->dict.get("ColorSpace");
        if (space)
          if (const auto name = space->as_name())
            mark_space(*name, true, use);
      }
      break;
    default:
      break;
    }
    return true;
  });
}

} // namespace

DeviceColourUse uses_device_colour(const Document &document, const ObjectList &objects) {
  DeviceColourUse use;
  for (const auto &[ref, object] : objects) {
    const Dict *dict = object->dict_or_stream_dict();
    if (!dict)
      continue;
    defaults_in(document, *dict, use);
    if (const Resolved resources = dict_under(document, *dict, "Resources"); resources.dict)
      defaults_in(document, *resources.dict, use);
    if (const Object *space = dict->get("ColorSpace")) {
      const auto resolved = document.resolve(*space);
      if (const auto name = resolved->as_name())
        mark_space(*name, false, use);
    }
    const auto *stream = object->as_stream();
    if (!stream || dict->contains("Type"))
      continue;
    if (const Object *subtype = dict->get("Subtype"); subtype && subtype->as_name() != "Form")
      continue;
    if (const auto decoded = stream->decoded_within(decode_limit))
      scan_content(*decoded, use);
  }
  return use;
}

} // namespace folvex_preflight
