// Entering a form XObject from a content walk, within the walk's limits.
#include <cmath>

#include "folvex/edit/page_content.h"

namespace folvex_edit::text {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// The form's own matrix: exactly six finite numbers after resolving.
std::optional<Matrix> form_matrix(const folvex_cos::document::Document& document,
                                  const Object* value) {
  if (value == nullptr) return std::nullopt;
  const auto resolved = document.resolve(*value);
  const auto* array = resolved->as_array();
  if (array == nullptr) return std::nullopt;
  std::vector<double> numbers;
  // Elements that are not numbers are passed over, and only the count of numbers decides: five
  // numbers and a name give none, six numbers and a name still give a matrix.
  for (const Object& element : *array) {
    const auto item = document.resolve(element);
    if (item->kind() == Object::Kind::Integer || item->kind() == Object::Kind::Real)
      numbers.push_back(*item->as_f64());
  }
  if (numbers.size() != 6) return std::nullopt;
  for (double n : numbers)
    if (!std::isfinite(n)) return std::nullopt;
  return Matrix{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
}

}  // namespace

std::optional<FormCall> form_call(const folvex_cos::document::Document& document,
                                  const Dict& resources, std::string_view name,
                                  const Matrix& ctm,
                                  const std::vector<folvex_cos::object::ObjRef>& entered,
                                  std::size_t& forms) {
  // The two limits differ: forms counts the forms entered so far, while entered holds the ones now
  // open, so its size is the nesting depth.
  if (forms >= max_forms || entered.size() >= max_form_depth) return std::nullopt;
  const Object* xobjects = resources.get("XObject");
  if (xobjects == nullptr) return std::nullopt;
  const auto xobject_dict = document.resolve(*xobjects);
  const Dict* names = xobject_dict->dict_or_stream_dict();
  if (names == nullptr) return std::nullopt;
  const Object* entry = names->get(name);
  if (entry == nullptr) return std::nullopt;
  FormCall call;
  if (auto ref = entry->as_ref()) {
    // Only references can be compared with the open forms; by_ref tells the caller whether ref_id
    // was filled in.
    for (const auto& on_stack : entered)
      if (on_stack == *ref) return std::nullopt;  // a form that draws itself
    call.by_ref = true;
    call.ref_id = *ref;
  }
  const auto form = document.resolve(*entry);
  const auto* stream = form->as_stream();
  if (stream == nullptr) return std::nullopt;
  if (stream->dict.name("Subtype") != std::optional<std::string_view>("Form")) return std::nullopt;
  const auto matrix = form_matrix(document, stream->dict.get("Matrix"));
  const Dict* own_resources = nullptr;
  // Keeps the resolved object alive while own_resources points into it, until the copy below is
  // made.
  std::shared_ptr<const Object> resources_object;
  if (const Object* value = stream->dict.get("Resources")) {
    resources_object = document.resolve(*value);
    own_resources = resources_object->dict_or_stream_dict();
  }
  // A form without usable Resources falls back to those of the content that calls it.
  call.resources = own_resources != nullptr ? *own_resources : resources;
  // Counted only once the entry has proved to be a form, so failed lookups do not use up the
  // limit.
  ++forms;
  // When decoding fails within content_limit, the call is still returned, with its content left
  // unset.
  if (auto decoded = stream->decoded_within(content_limit)) call.content = std::move(*decoded);
  // A point goes through the form's matrix first and then through ctm: with a shift by 5 and a
  // scale of 2, x = 1 becomes 6 and then 12, not 7.
  call.matrix = matrix ? matrix->then(ctm) : ctm;
  return call;
}

}  // namespace folvex_edit::text
