// The signature fields of a form and the small entry readers signing and validation share.
#include <set>

#include "folvex/cos/utf8.h"
#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

struct FieldNode {
  Object item;
  std::string parent_name;
  std::optional<std::string> parent_type;
};

bool fields_is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::optional<std::string> text(const Document &doc, const Dict &dict, std::string_view key) {
  const Object *entry = dict.get(key);
  if (!entry)
    return std::nullopt;
  const auto value = doc.resolve(*entry);
  std::string out;
  if (const auto *s = value->as_string())
    out = s->to_text();
  else if (const auto name = value->as_name())
    out = folvex_cos::utf8::lossy(*name);
  else
    return std::nullopt;
  std::size_t a = 0, b = out.size();
  while (a < b && out[a] == '\0')
    ++a;
  while (b > a && out[b - 1] == '\0')
    --b;
  while (a < b && fields_is_white(out[a]))
    ++a;
  while (b > a && fields_is_white(out[b - 1]))
    --b;
  if (a == b)
    return std::nullopt;
  return out.substr(a, b - a);
}

std::optional<std::vector<double>> nums(const Document &doc, const Dict &dict,
                                        std::string_view key) {
  const Object *entry = dict.get(key);
  if (!entry)
    return std::nullopt;
  const auto value = doc.resolve(*entry);
  const auto *array = value->as_array();
  if (!array)
    return std::nullopt;
  std::vector<double> out;
  for (const Object &item : *array) {
    const auto resolved = doc.resolve(item);
    if (resolved->kind() == Object::Kind::Integer || resolved->kind() == Object::Kind::Real)
      out.push_back(*resolved->as_f64());
  }
  return out;
}

std::vector<Field> sig_fields(const Document &doc) {
  std::vector<Field> out;
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return out;
  const auto catalog = doc.get(root->num);
  const Dict *cat = catalog->dict_or_stream_dict();
  if (!cat || !cat->get("AcroForm"))
    return out;
  const auto form = doc.resolve(*cat->get("AcroForm"));
  const Dict *form_dict = form->as_dict();
  if (!form_dict || !form_dict->get("Fields"))
    return out;
  const auto fields = doc.resolve(*form_dict->get("Fields"));
  const auto *top = fields->as_array();
  if (!top)
    return out;

  std::vector<FieldNode> stack;
  for (auto it = top->rbegin(); it != top->rend(); ++it)
    stack.push_back({*it, "", std::nullopt});
  std::set<ObjRef> seen;
  std::size_t visited = 0;
  while (!stack.empty() && visited < max_field_nodes) {
    FieldNode node = std::move(stack.back());
    stack.pop_back();
    ++visited;
    const auto ref = node.item.as_ref();
    if (ref && !seen.insert(*ref).second)
      continue;
    const auto object = doc.resolve(node.item);
    const Dict *dict = object->dict_or_stream_dict();
    if (!dict)
      continue;
    const auto partial = text(doc, *dict, "T");
    std::string full = node.parent_name;
    if (partial)
      full = full.empty() ? *partial : full + "." + *partial;
    std::optional<std::string> type = node.parent_type;
    if (const auto ft = dict->name("FT"))
      type = std::string(*ft);

    std::vector<Widget> widgets;
    if (dict->name("Subtype") == std::optional<std::string_view>("Widget"))
      widgets.emplace_back(ref, *dict);
    std::vector<FieldNode> children;
    if (const Object *kids_entry = dict->get("Kids")) {
      const auto kids = doc.resolve(*kids_entry);
      if (const auto *items = kids->as_array()) {
        for (const Object &kid : *items) {
          const auto kid_object = doc.resolve(kid);
          const Dict *kid_dict = kid_object->dict_or_stream_dict();
          if (!kid_dict)
            continue;
          if (kid_dict->contains("T"))
            children.push_back({kid, full, type});
          else
            widgets.emplace_back(kid.as_ref(), *kid_dict);
        }
      }
    }
    if (type == std::optional<std::string>("Sig") && partial)
      out.push_back(Field{full, *dict, std::move(widgets), ref});
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back(std::move(*it));
  }
  return out;
}

} // namespace folvex_sign::pdf
