// The signature fields of a form, as the shared field-tree walk lists them, and the small entry
// readers signing and validation share.
#include <algorithm>
#include <span>

#include "folvex/cos/utf8.h"
#include "folvex/model/field_tree.h"
#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The signature fields among the fields of the shared walk, each widget with its dictionary.
class SigReader final : public folvex_model::field_tree::Reader {
public:
  SigReader(const Document &doc, std::vector<Field> &out) : doc_(doc), out_(out) {}

  void field(const folvex_model::field_tree::Node &node, std::span<const ObjRef> widgets) override {
    if (node.type != "Sig")
      return;
    Field &field = out_.emplace_back(Field{node.name, node.dict, {}, node.ref});
    for (const ObjRef w : widgets) {
      const auto object = doc_.get(w.num);
      if (const Dict *d = object->dict_or_stream_dict())
        field.widgets.emplace_back(w, *d);
    }
  }
  void attach(ObjRef field, ObjRef widget) override {
    // Few signature fields to a form: looked for in place.
    const auto it = std::find_if(out_.begin(), out_.end(),
                                 [&](const Field &f) { return f.reference == field; });
    if (it == out_.end())
      return;
    const auto object = doc_.get(widget.num);
    if (const Dict *d = object->dict_or_stream_dict())
      it->widgets.emplace_back(widget, *d);
  }

private:
  const Document &doc_;
  std::vector<Field> &out_;
};

// The catalog's /AcroForm resolved to a dictionary, null without one.
folvex_cos::document::SharedObject form_of(const Document &doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return nullptr;
  const auto catalog = doc.get(root->num);
  const Dict *cat = catalog->dict_or_stream_dict();
  if (!cat || !cat->get("AcroForm"))
    return nullptr;
  auto form = doc.resolve(*cat->get("AcroForm"));
  return form->dict_or_stream_dict() ? form : nullptr;
}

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

std::vector<Field> sig_fields(const Document &doc, PageWidgets pages_known) {
  std::vector<Field> out;
  namespace tree = folvex_model::field_tree;
  tree::Walked walked;
  SigReader reader(doc, out);
  const auto form = form_of(doc);
  if (pages_known == PageWidgets::NoneMissed) {
    tree::walk_form(doc, form ? form->dict_or_stream_dict() : nullptr, walked, reader);
    return out;
  }
  // The pages are counted from the budget first, as every listing does, so that a walk cut
  // short on a hostile file stops where the others stop.
  const std::vector<ObjRef> pages = tree::page_refs(doc, walked.budget);
  tree::walk_form(doc, form ? form->dict_or_stream_dict() : nullptr, walked, reader);
  tree::adopt(doc, pages, walked, reader);
  return out;
}

} // namespace folvex_sign::pdf
