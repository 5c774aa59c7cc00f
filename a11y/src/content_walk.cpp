// The page-content walk: marked-content nesting and painting operators, forms followed within
// the depth limit and the nesting path, each form's contribution kept for its next paint.
#include <algorithm>
#include <utility>

#include "folvex/a11y/content.h"
#include "folvex/content/content_stream.h"

namespace folvex_a11y::content {

namespace {

using folvex_content::op_code;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

bool is_name(const Object *object, std::string_view name) {
  const auto n = object ? object->as_name() : std::nullopt;
  return n && *n == name;
}

// Counts add up, fonts are united and flags stick once set. Passing truncated upward matters: a
// form that contains a cut form is then not kept either.
void merge_into(Contribution &into, const Contribution &from) {
  into.untagged += from.untagged;
  into.fonts.insert(from.fonts.begin(), from.fonts.end());
  into.has_text = into.has_text || from.has_text;
  into.has_image = into.has_image || from.has_image;
  into.truncated = into.truncated || from.truncated;
}

// The state for one content stream, either a page's or a form's. The resources are held by
// reference and must outlive the walk. owner and owner_is_page say whose resources are in use,
// which becomes part of the key for kept forms.
struct StreamWalk {
  Walk &walk;
  Dict fonts, xobjects, properties;
  const Dict &resources;
  ObjRef owner;
  bool owner_is_page;
  bool covered;
  std::size_t depth;
  // One entry for each open marked-content level. An entry already includes the state of the
  // levels around it, so looking at the last one is enough.
  std::vector<bool> marks;
  Contribution result;

  // Content counts as tagged when its properties hold an MCID, whether they're written inline or
  // named in the Properties resources. An unknown name counts as untagged.
  bool tagged_properties(const Object &properties_operand) const {
    if (const Dict *inline_dict = properties_operand.as_dict())
      return inline_dict->contains("MCID");
    if (const auto named = properties_operand.as_name()) {
      const Object *entry = properties.get(*named);
      if (!entry)
        return false;
      const auto resolved = walk.document.resolve(*entry);
      const Dict *dict = resolved->dict_or_stream_dict();
      return dict && dict->contains("MCID");
    }
    return false;
  }

  void paint(bool w) {
    if (!w)
      ++result.untagged;
  }

  void form(const ObjRef ref, const folvex_cos::object::Stream &stream, bool w);
  void xobject(const Object &name_operand, bool w);
  void op(const folvex_content::Op &op);
};

void StreamWalk::form(const ObjRef ref, const folvex_cos::object::Stream &stream, bool w) {
  // The path holds the forms now being walked, so a form that paints itself, directly or through
  // another, stops here instead of recursing without end.
  if (depth >= max_form_depth || walk.path.contains(ref)) {
    result.truncated = true;
    return;
  }
  const auto own = stream.dict.get("Resources");
  const auto own_resources = own ? walk.document.resolve(*own) : nullptr;
  const Dict *own_dict = own_resources ? own_resources->dict_or_stream_dict() : nullptr;
  // The same form can contribute differently when covered or when it borrows resources, so both
  // are in the key. A form with its own resources is its own owner and is shared between pages;
  // one without them is kept separately for each owner it borrows from.
  FormKey key{ref, w, own_dict ? ref : owner, own_dict ? false : owner_is_page};
  // This lookup comes before the budget test, so painting a kept form again costs nothing and
  // still works once the budget is spent.
  if (const auto kept = walk.scan.forms.find(key); kept != walk.scan.forms.end()) {
    merge_into(result, kept->second);
    return;
  }
  if (walk.budget_used >= walk.budget) {
    result.truncated = true;
    return;
  }
  auto data = stream.decoded_within(folvex_cos::document::max_stream_limit);
  folvex_cos::bytes::Buffer bytes;
  if (data)
    bytes = std::move(*data);
  // The subtraction can't wrap, since the test above ensures that budget_used is below budget. A
  // form that doesn't fit uses up the rest: with 100 allowed and 70 used, a form of 40 bytes is
  // skipped and later forms that aren't kept are skipped too.
  if (bytes.size() > walk.budget - walk.budget_used) {
    walk.budget_used = walk.budget;
    result.truncated = true;
    return;
  }
  walk.budget_used += bytes.size();
  walk.path.insert(ref);
  // The current coverage is passed in as covered, so everything inside a form painted in tagged
  // content or an artifact is covered as well.
  StreamWalk inner{
      walk, {},        {}, {}, own_dict ? *own_dict : resources, key.resources_owner, key.page,
      w,    depth + 1, {}, {}};
  inner.fonts = Walk::sub(walk.document, inner.resources, "Font");
  inner.xobjects = Walk::sub(walk.document, inner.resources, "XObject");
  inner.properties = Walk::sub(walk.document, inner.resources, "Properties");
  folvex_content::parse_each(bytes, [&](const folvex_content::Op &o) {
    inner.op(o);
    return true;
  });
  // Removing the form again limits the path to open ancestors. Without this, a second paint side
  // by side could be mistaken for a cycle.
  walk.path.erase(ref);
  // A truncated result depends on the depth, path and budget at this paint. Keeping it would
  // repeat the shortfall where the form could be walked in full.
  if (!inner.result.truncated)
    walk.scan.forms.emplace(key, inner.result);
  merge_into(result, inner.result);
}

void StreamWalk::xobject(const Object &name_operand, bool w) {
  const auto name = name_operand.as_name();
  if (!name)
    return;
  const Object *entry = xobjects.get(*name);
  // Only indirect XObjects are followed, because the reference identifies a form in the path and
  // in the key.
  const auto ref = entry ? entry->as_ref() : std::nullopt;
  if (!ref)
    return;
  const auto object = walk.document.get(ref->num);
  const auto *stream = object->as_stream();
  if (!stream)
    return;
  const auto subtype = stream->dict.name("Subtype");
  if (subtype == "Image") {
    paint(w);
    result.has_image = true;
  } else if (subtype == "Form") {
    form(*ref, *stream, w);
  }
}

void StreamWalk::op(const folvex_content::Op &o) {
  // Coverage is worked out before the operator acts, so BDC and BMC pass on the state around them
  // to the level they open.
  const bool w = covered || (!marks.empty() && marks.back());
  const auto &operands = o.operands;
  switch (op_code(o.operator_)) {
  case op_code("BDC"): {
    const bool artifact = !operands.empty() && is_name(&operands[0], "Artifact");
    const bool tagged = operands.size() >= 2 && tagged_properties(operands[1]);
    // Including w keeps inner levels covered: inside a BDC with an MCID, a plain BMC pushes true,
    // and its EMC returns to the outer level.
    marks.push_back(w || artifact || tagged);
    break;
  }
  case op_code("BMC"):
    marks.push_back(w || (!operands.empty() && is_name(&operands[0], "Artifact")));
    break;
  case op_code("EMC"):
    // An EMC without an open level is ignored, since pop_back on an empty vector is undefined.
    if (!marks.empty())
      marks.pop_back();
    break;
  // The count is of painting operators, not shapes: a path of three rectangles filled by one f
  // adds one. Operators that only build a path, and n, which paints nothing, add none.
  case op_code("S"):
  case op_code("F"):
  case op_code("B"):
  case op_code("f"):
  case op_code("s"):
  case op_code("b"):
  case op_code("f*"):
  case op_code("B*"):
  case op_code("b*"):
  case op_code("sh"):
    paint(w);
    break;
  case op_code("Tj"):
  case op_code("TJ"):
  case op_code("'"):
  case op_code("\""):
    paint(w);
    // Set for covered text too, because the image-only rule asks whether text exists, not whether
    // it's tagged.
    result.has_text = true;
    break;
  case op_code("BI"):
    paint(w);
    result.has_image = true;
    break;
  case op_code("Do"):
    if (!operands.empty())
      xobject(operands[0], w);
    break;
  case op_code("Tf"):
    // Fonts are collected when selected, whether or not text follows. A font written directly in
    // the resources has no reference and isn't recorded.
    if (!operands.empty())
      if (const auto font = operands[0].as_name())
        if (const Object *entry = fonts.get(*font))
          if (const auto ref = entry->as_ref())
            result.fonts.insert(*ref);
    break;
  default:
    break;
  }
}

} // namespace

Dict Walk::sub(const folvex_cos::document::Document &document, const Dict &dictionary,
               std::string_view key) {
  const Object *entry = dictionary.get(key);
  if (!entry)
    return {};
  const auto resolved = document.resolve(*entry);
  const Dict *dict = resolved->dict_or_stream_dict();
  return dict ? *dict : Dict{};
}

void Walk::content(std::span<const std::uint8_t> bytes, const Dict &resources, bool covered,
                   std::size_t depth) {
  // The page's own bytes count against the budget for its forms. The clamp keeps budget_used from
  // passing budget, which the subtraction in form() depends on.
  budget_used = std::min(budget, budget_used + bytes.size());
  StreamWalk stream{*this, {}, {}, {}, resources, page_ref, true, covered, depth, {}, {}};
  stream.fonts = sub(document, resources, "Font");
  stream.xobjects = sub(document, resources, "XObject");
  stream.properties = sub(document, resources, "Properties");
  folvex_content::parse_each(bytes, [&](const folvex_content::Op &o) {
    stream.op(o);
    return true;
  });
  const Contribution &found = stream.result;
  // Indexing the map creates an entry, so pages without untagged content must not reach it. The
  // rules take an empty map to mean that nothing is untagged.
  if (found.untagged > 0)
    scan.untagged[page] += found.untagged;
  if (!found.fonts.empty())
    scan.fonts[page].insert(found.fonts.begin(), found.fonts.end());
  scan.has_text = scan.has_text || found.has_text;
  scan.has_image = scan.has_image || found.has_image;
}

} // namespace folvex_a11y::content
