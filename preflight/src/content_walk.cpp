// Walking what the pages draw: their content streams with the resources each is drawn with, read
// with the content lexer so that any white space or delimiter between tokens counts and strings,
// comments and inline image data never do. Device colour that the same resources' DefaultGray,
// DefaultRGB or DefaultCMYK replaces by an ICC-based or CIE-based space is not device colour.
#include "content_walk.h"

#include <string>
#include <unordered_set>

#include "folvex/content/content_stream.h"
#include "folvex/model/pages.h"
#include "preflight_internal.h"

namespace folvex_preflight::detail {

namespace {

using folvex_content::op_code;
using folvex_cos::document::SharedObject;

// The device families a resource dictionary's default colour spaces replace.
struct Replaced {
  bool gray = false;
  bool rgb = false;
  bool cmyk = false;
};

// The resources a content stream is drawn with.
struct Context {
  SharedObject holder;
  const Dict *resources = nullptr;
  Replaced replaced;
};

// An ICC-based or CIE-based colour space: an array whose family is one of those.
bool calibrated(const Document &document, const Object &space) {
  const auto resolved = document.resolve(space);
  const auto *items = resolved->as_array();
  if (!items || items->empty())
    return false;
  const auto held = document.resolve(items->front());
  const auto family = held->as_name();
  return family == "ICCBased" || family == "CalGray" || family == "CalRGB" || family == "Lab";
}

class Walker {
 public:
  Walker(const Document &document, bool fonts) : document_(document), fonts_(fonts) {}

  void pages() {
    for (const auto &page : folvex_model::pages::pages(document_)) {
      const Object *entry = page.dict.get("Resources");
      const Context context = context_of(entry, nullptr);
      if (entry)
        resources(*entry, context);
      if (const Object *contents = page.dict.get("Contents"))
        each_stream(*contents, [&](const Object &item) { content(item, context); });
      if (const Object *annots = page.dict.get("Annots")) {
        const auto array = document_.resolve(*annots);
        if (const auto *items = array->as_array())
          for (const Object &item : *items)
            annotation(item);
      }
    }
  }

  // The fonts that the form's fields' default appearances name, found in the form's /DR. A
  // default appearance draws only where a viewer makes the appearance: for a widget without a
  // normal appearance, or for every widget when the form asks viewers to make them.
  void fields() {
    const Dict cat = catalog(document_);
    const Resolved form = dict_under(document_, cat, "AcroForm");
    if (!form.dict)
      return;
    const Object *need = form.dict->get("NeedAppearances");
    viewer_draws_all_ = need && need->as_bool() == true;
    Context context;
    if (const Object *dr = form.dict->get("DR"))
      context = context_of(dr, nullptr);
    const Object *fields = form.dict->get("Fields");
    if (!context.resources || !fields)
      return;
    field_kids(*fields, text_of(form.dict->get("DA")).value_or(""), context);
  }

  ContentWalk take() { return std::move(out_); }

 private:
  // A string entry's bytes.
  std::optional<std::string> text_of(const Object *entry) {
    if (!entry)
      return std::nullopt;
    const auto held = document_.resolve(*entry);
    if (const auto *text = held->as_string())
      return text->bytes;
    return std::nullopt;
  }

  // True the first time an indirect object is met; a direct object is always new.
  bool first(const Object &item, std::unordered_set<std::uint32_t> &seen) {
    const auto ref = item.as_ref();
    return !ref || seen.insert(ref->num).second;
  }

  template <typename Take> void each_stream(const Object &entry, Take &&take) {
    const auto resolved = document_.resolve(entry);
    if (const auto *items = resolved->as_array()) {
      for (const Object &item : *items)
        take(item);
      return;
    }
    take(entry);
  }

  // A resources entry's context; without one, a form is drawn with its parent's resources.
  Context context_of(const Object *entry, const Context *parent) {
    if (!entry)
      return parent ? *parent : Context{};
    Context context;
    context.holder = document_.resolve(*entry);
    context.resources = context.holder->dict_or_stream_dict();
    if (!context.resources)
      return context;
    const Resolved spaces = dict_under(document_, *context.resources, "ColorSpace");
    if (!spaces.dict)
      return context;
    const struct {
      const char *key;
      bool &defined;
      bool &replaced;
    } defaults[] = {{"DefaultGray", out_.colour.default_gray, context.replaced.gray},
                    {"DefaultRGB", out_.colour.default_rgb, context.replaced.rgb},
                    {"DefaultCMYK", out_.colour.default_cmyk, context.replaced.cmyk}};
    for (const auto &d : defaults)
      if (const Object *space = spaces.dict->get(d.key)) {
        d.defined = true;
        d.replaced = calibrated(document_, *space);
      }
    return context;
  }

  // A device space by its full name; with `abbreviated`, also the short names of inline images.
  void mark_space(std::string_view name, bool abbreviated, const Replaced &replaced) {
    DeviceColourUse &use = out_.colour;
    if (name == "DeviceGray" || (abbreviated && name == "G"))
      use.gray = use.gray || !replaced.gray;
    else if (name == "DeviceRGB" || (abbreviated && name == "RGB"))
      use.rgb = use.rgb || !replaced.rgb;
    else if (name == "DeviceCMYK" || (abbreviated && name == "CMYK"))
      use.cmyk = use.cmyk || !replaced.cmyk;
  }

  // An image's or shading's own ColorSpace, when it is a device space.
  void own_space(const Dict &dict, const Context &context) {
    const Object *space = dict.get("ColorSpace");
    if (!space)
      return;
    const auto held = document_.resolve(*space);
    if (const auto name = held->as_name())
      mark_space(*name, false, context.replaced);
  }

  template <typename Take> void each_entry(const Dict &dict, std::string_view key, Take &&take) {
    const Resolved sub = dict_under(document_, dict, key);
    if (sub.dict)
      for (const auto &entry : sub.dict->iter())
        take(entry.value);
  }

  void resources(const Object &entry, const Context &context) {
    if (!context.resources || !first(entry, seen_))
      return;
    const Dict &dict = *context.resources;
    each_entry(dict, "XObject", [&](const Object &value) {
      const auto object = document_.resolve(value);
      const Dict *x = object->dict_or_stream_dict();
      if (!x)
        return;
      const auto subtype = name_at(*x, "Subtype");
      if (subtype == "Form")
        form(value, context);
      else if (subtype == "Image" && first(value, seen_))
        own_space(*x, context);
    });
    each_entry(dict, "Pattern", [&](const Object &value) {
      const auto object = document_.resolve(value);
      if (object->as_stream()) {
        form(value, context); // a tiling pattern's cell is content
      } else if (const Dict *pattern = object->dict_or_stream_dict()) {
        if (const Resolved shading = dict_under(document_, *pattern, "Shading"); shading.dict)
          own_space(*shading.dict, context);
      }
    });
    each_entry(dict, "Shading", [&](const Object &value) {
      const auto object = document_.resolve(value);
      if (const Dict *shading = object->dict_or_stream_dict())
        own_space(*shading, context);
    });
    each_entry(dict, "Font", [&](const Object &value) {
      const auto object = document_.resolve(value);
      const Dict *font = object->dict_or_stream_dict();
      if (!font || name_at(*font, "Subtype") != "Type3" || !first(value, seen_))
        return;
      const Object *own = font->get("Resources");
      const Context glyphs = context_of(own, &context);
      if (own)
        resources(*own, glyphs);
      each_entry(*font, "CharProcs", [&](const Object &proc) { content(proc, glyphs); });
    });
  }

  // A form XObject (or tiling pattern): its own resources, then its content.
  void form(const Object &value, const Context &parent) {
    if (!first(value, seen_))
      return;
    const auto object = document_.resolve(value);
    const auto *stream = object->as_stream();
    if (!stream)
      return;
    const Object *own = stream->dict.get("Resources");
    const Context context = context_of(own, &parent);
    if (own)
      resources(*own, context);
    scan(*stream, context);
  }

  void content(const Object &value, const Context &context) {
    if (!first(value, seen_))
      return;
    const auto object = document_.resolve(value);
    if (const auto *stream = object->as_stream())
      scan(*stream, context);
  }

  void annotation(const Object &item) {
    if (!first(item, seen_))
      return;
    const auto object = document_.resolve(item);
    const Dict *annot = object->dict_or_stream_dict();
    if (!annot)
      return;
    const Resolved ap = dict_under(document_, *annot, "AP");
    if (!ap.dict)
      return;
    // An appearance is drawn with its own resources only.
    const Context none;
    for (const char *state : {"N", "R", "D"}) {
      const Object *entry = ap.dict->get(state);
      if (!entry)
        continue;
      const auto resolved = document_.resolve(*entry);
      if (resolved->as_stream())
        form(*entry, none);
      else if (const Dict *states = resolved->as_dict())
        for (const auto &e : states->iter())
          form(e.value, none);
    }
  }

  // The font that a Tf names in the context's /Font; each name once per stream.
  void named_font(std::string_view name, const Context &context,
                  std::unordered_set<std::string> &names) {
    if (!fonts_ || !context.resources || !names.emplace(name).second)
      return;
    const Resolved fonts = dict_under(document_, *context.resources, "Font");
    const Object *entry = fonts.dict ? fonts.dict->get(name) : nullptr;
    if (!entry || !first(*entry, fonts_seen_))
      return;
    const auto font = document_.resolve(*entry);
    if (const Dict *dict = font->dict_or_stream_dict())
      out_.fonts.push_back(*dict);
  }

  void scan(const folvex_cos::object::Stream &stream, const Context &context) {
    const auto decoded = stream.decoded_within(decode_limit);
    if (decoded)
      scan_bytes(*decoded, context);
  }

  void scan_bytes(std::span<const std::uint8_t> bytes, const Context &context) {
    DeviceColourUse &use = out_.colour;
    const Replaced &replaced = context.replaced;
    std::unordered_set<std::string> names;
    folvex_content::parse_each(bytes, [&](const folvex_content::Op &op) {
      switch (op_code(op.operator_)) {
      case op_code("g"):
      case op_code("G"):
        use.gray = use.gray || !replaced.gray;
        break;
      case op_code("k"):
      case op_code("K"):
        use.cmyk = use.cmyk || !replaced.cmyk;
        break;
      case op_code("rg"):
      case op_code("RG"):
        use.rgb = use.rgb || !replaced.rgb;
        break;
      case op_code("cs"):
      case op_code("CS"):
        if (!op.operands.empty())
          if (const auto name = op.operands.back().as_name())
            mark_space(*name, false, replaced);
        break;
      case op_code("Tf"):
        if (op.operands.size() >= 2)
          if (const auto name = op.operands[op.operands.size() - 2].as_name())
            named_font(*name, context, names);
        break;
      case op_code("BI"):
        if (op.inline_) {
          const Object *space = op.inline_->dict.get("CS");
          if (!space)
            space = op.inline_->dict.get("ColorSpace");
          if (space)
            if (const auto name = space->as_name())
              mark_space(*name, true, replaced);
        }
        break;
      default:
        break;
      }
      return true;
    });
  }

  // Field nodes, each once; a node without kids that has no appearance of its own is drawn with
  // its own or the nearest /DA.
  void field_kids(const Object &kids, const std::string &inherited, const Context &dr) {
    const auto array = document_.resolve(kids);
    const auto *items = array->as_array();
    if (!items)
      return;
    for (const Object &item : *items) {
      if (!first(item, fields_seen_))
        continue;
      const auto object = document_.resolve(item);
      const Dict *field = object->dict_or_stream_dict();
      if (!field)
        continue;
      const std::string da = text_of(field->get("DA")).value_or(inherited);
      const Object *below = field->get("Kids");
      const auto resolved = below ? document_.resolve(*below) : SharedObject{};
      if (resolved && resolved->as_array() && !resolved->as_array()->empty()) {
        field_kids(*below, da, dr);
        continue;
      }
      if (!viewer_draws_all_ && has_normal_appearance(document_, *field))
        continue; // drawn by its appearance, whose fonts count where a page shows it
      std::unordered_set<std::string> names;
      const auto *data = reinterpret_cast<const std::uint8_t *>(da.data());
      folvex_content::parse_each(std::span(data, da.size()), [&](const folvex_content::Op &op) {
        if (op.operator_ == "Tf" && op.operands.size() >= 2)
          if (const auto name = op.operands[op.operands.size() - 2].as_name())
            named_font(*name, dr, names);
        return true;
      });
    }
  }

  const Document &document_;
  bool fonts_;
  bool viewer_draws_all_ = false; // NeedAppearances: every widget drawn from its /DA
  ContentWalk out_;
  std::unordered_set<std::uint32_t> seen_;        // content, resources, annotations
  std::unordered_set<std::uint32_t> fonts_seen_;  // fonts named
  std::unordered_set<std::uint32_t> fields_seen_; // field nodes
};

} // namespace

ContentWalk walk_content(const Document &document, bool fonts) {
  Walker walker(document, fonts);
  walker.pages();
  if (fonts)
    walker.fields();
  return walker.take();
}

} // namespace folvex_preflight::detail

namespace folvex_preflight {

DeviceColourUse uses_device_colour(const folvex_cos::document::Document &document) {
  return detail::walk_content(document, false).colour;
}

} // namespace folvex_preflight
