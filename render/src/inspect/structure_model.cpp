// ModelStructure: a document read by the platform's PDF object model, its values converted into
// the structure's model when first asked for.
#include "folvex/platform/mupdf_objects.h"
#include "folvex/render/inspect/structure.h"

namespace folvex_render::structure {

namespace mupdf = folvex_platform::mupdf;

namespace {

// The adapter bounds nesting (max_model_depth), so this recursion is bounded too.
Object from_model(const mupdf::ModelValue& v);

Dictionary dict_from_model(const mupdf::ModelValue& v) {
  Dictionary out;
  for (std::size_t i = 0; i < v.keys.size() && i < v.items.size(); ++i) {
    out.set(v.keys[i], from_model(v.items[i]));
  }
  return out;
}

Object from_model(const mupdf::ModelValue& v) {
  using K = mupdf::ModelValue::Kind;
  switch (v.kind) {
    case K::Null:
      return Object();
    case K::Boolean:
      return Object(v.boolean);
    case K::Integer:
      return Object(v.integer);
    case K::Real:
      return Object(v.real);
    case K::Name:
      return Object::name(v.bytes);
    case K::String:
      return Object::string(v.bytes);  // the model keeps no written form
    case K::Array: {
      Array out;
      out.reserve(v.items.size());
      for (const mupdf::ModelValue& item : v.items) out.push_back(from_model(item));
      return Object(std::move(out));
    }
    case K::Dictionary:
      return Object(dict_from_model(v));
    case K::Stream:
      return Object(Stream{dict_from_model(v), v.data});
    case K::Reference:
      return Object(ObjectId{v.number, v.generation});
  }
  return Object();
}

StructureError error_from_model(const mupdf::ModelError& e, ObjectId id) {
  switch (e.kind) {
    case mupdf::ModelError::Kind::NotFound:
      return StructureError::not_found(id);
    case mupdf::ModelError::Kind::TooDeep:
      return StructureError::nesting_limit();
    case mupdf::ModelError::Kind::Failed:
      return StructureError::model(e.text);
  }
  return StructureError::model(e.text);
}

}  // namespace

ModelStructure::ModelStructure(std::unique_ptr<mupdf::ModelDocument> doc, Dictionary trailer)
    : doc_(std::move(doc)), trailer_(std::move(trailer)) {}
ModelStructure::ModelStructure(ModelStructure&&) noexcept = default;
ModelStructure& ModelStructure::operator=(ModelStructure&&) noexcept = default;
ModelStructure::~ModelStructure() = default;

std::expected<ModelStructure, StructureError> ModelStructure::open(
    folvex_cos::bytes::SharedBuffer bytes, std::optional<std::string> password,
    std::uint64_t stream_cap) {
  auto doc = mupdf::ModelDocument::open(std::move(bytes), password, stream_cap);
  if (!doc) return std::unexpected(error_from_model(doc.error(), {}));
  auto trailer = (*doc)->trailer();
  if (!trailer) return std::unexpected(error_from_model(trailer.error(), {}));
  return ModelStructure(std::move(*doc), dict_from_model(*trailer));
}

std::expected<const Object*, StructureError> ModelStructure::get_object(ObjectId id) const {
  auto it = objects_.find(id);
  if (it == objects_.end()) {
    // Failures are not kept: a later lookup asks the model again and gets the same answer.
    auto value = doc_->object(id.number, id.generation);
    if (!value) return std::unexpected(error_from_model(value.error(), id));
    it = objects_.emplace(id, std::make_unique<const Object>(from_model(*value))).first;
  }
  return it->second.get();
}

bool ModelStructure::encrypted() const {
  mupdf::ModelEncryption e = doc_->encryption();
  return e.dictionary_found || e.decrypted || trailer_.contains("Encrypt");
}

std::expected<Dereferenced, StructureError> ModelStructure::dereference(
    const Object& object) const {
  auto ref = object.as_reference();
  if (!ref) return Dereferenced{std::nullopt, &object};
  ObjectId id = *ref;
  for (std::uint32_t hops = 1;; ++hops) {
    auto target = get_object(id);
    if (!target) return std::unexpected(target.error());
    if (hops >= max_reference_hops) return std::unexpected(StructureError::reference_limit());
    auto next = (*target)->as_reference();
    if (!next) return Dereferenced{id, *target};
    id = *next;
  }
}

std::expected<const Dictionary*, StructureError> ModelStructure::get_dictionary(ObjectId id) const {
  auto stored = get_object(id);
  if (!stored) return std::unexpected(stored.error());
  auto final = dereference(**stored);
  if (!final) return std::unexpected(final.error());
  if (const Dictionary* d = final->object->as_dictionary()) return d;
  return std::unexpected(StructureError::wrong_type(ObjectKind::Dictionary, final->object->kind()));
}

std::expected<const Dictionary*, StructureError> ModelStructure::catalog() const {
  auto root = trailer_.get("Root");
  if (!root) return std::unexpected(root.error());
  auto ref = (*root)->as_reference();
  if (!ref) {
    return std::unexpected(StructureError::wrong_type(ObjectKind::Reference, (*root)->kind()));
  }
  return get_dictionary(*ref);
}

PageMap ModelStructure::get_pages() const {
  PageMap pages;
  std::uint32_t number = 0;
  for (const auto& [num, gen] : doc_->pages()) {
    if (number > max_page_count) break;
    pages.emplace(++number, ObjectId{num, gen});
  }
  return pages;
}

std::expected<FontMap, StructureError> ModelStructure::get_page_fonts(ObjectId page) const {
  auto found = doc_->page_fonts(page.number, page.generation);
  if (!found) return std::unexpected(error_from_model(found.error(), page));
  FontMap fonts;
  for (const mupdf::ModelFont& f : *found) {
    if (fonts.contains(f.name)) continue;
    fonts_.push_back(std::make_unique<const Dictionary>(dict_from_model(f.dict)));
    fonts.emplace(f.name, fonts_.back().get());
  }
  return fonts;
}

}  // namespace folvex_render::structure
