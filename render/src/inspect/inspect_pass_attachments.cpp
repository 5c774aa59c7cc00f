// Embedded files: records made from file specifications (of the embedded-files name tree and of
// file-attachment annotations), and the bytes of a listed file fetched again on request.
#include "folvex/render/inspect/attachments.h"

#include <functional>
#include <type_traits>
#include <variant>

#include "folvex/cos/document.h"
#include "inspect/inspect_passes.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

// Decoded size allowed for one attachment's bytes.
constexpr std::uint64_t max_attachment_bytes = std::uint64_t{1} << 30;

// The embedded stream's size: "Params" "Size" when given, else the bytes stored.
std::optional<std::uint64_t> embedded_size(const Inspector &inspector, const st::Dictionary &spec) {
  const st::Object *ef = spec.find("EF");
  const st::Dictionary *files = ef ? inspector.dict(*ef) : nullptr;
  if (!files)
    return std::nullopt;
  const st::Object *entry = files->find("F");
  if (!entry)
    entry = files->find("UF");
  if (!entry)
    return std::nullopt;
  const st::Stream *stream = inspector.resolve(*entry).as_stream();
  if (!stream)
    return std::nullopt;
  if (const st::Object *params = stream->dict.find("Params")) {
    if (const st::Dictionary *p = inspector.dict(*params)) {
      // A negative "Size" is no size at all; the stored length is used instead.
      if (const st::Object *size = p->find("Size"); size && size->as_integer() >= 0)
        return static_cast<std::uint64_t>(*size->as_integer());
    }
  }
  return stream->data.size();
}

using Bytes = std::expected<std::vector<std::uint8_t>, std::string>;

std::expected<const st::Object *, std::string>
annotation_spec(const Inspector &inspector, const AttachmentOrigin::Annotation &origin) {
  const st::ObjectId *page_id = nullptr;
  for (const auto &[id, index] : inspector.page_index) {
    if (index == origin.page)
      page_id = &id;
  }
  if (!page_id)
    return std::unexpected("page not found");
  auto page = inspector.structure.get_dictionary(*page_id);
  if (!page)
    return std::unexpected(page.error().message());
  auto annots = (*page)->get("Annots");
  if (!annots)
    return std::unexpected(annots.error().message());
  auto followed = inspector.structure.dereference(**annots);
  if (!followed)
    return std::unexpected(followed.error().message());
  const st::Array *items = followed->object->as_array();
  if (!items)
    return std::unexpected(
        st::StructureError::wrong_type(st::ObjectKind::Array, followed->object->kind()).message());
  if (origin.index >= items->size())
    return std::unexpected("annotation not found");
  const st::Dictionary *annot = inspector.dict((*items)[origin.index]);
  const st::Object *spec = annot ? annot->find("FS") : nullptr;
  if (!spec)
    return std::unexpected("annotation has no file");
  return spec;
}

std::expected<const st::Object *, std::string> named_spec(const Inspector &inspector,
                                                          const AttachmentOrigin::Named &origin) {
  auto catalog = inspector.structure.catalog();
  const st::Object *names = catalog ? (*catalog)->find("Names") : nullptr;
  const st::Dictionary *names_dict = names ? inspector.dict(*names) : nullptr;
  if (!names_dict)
    return std::unexpected("no /Names");
  const st::Object *files = names_dict->find("EmbeddedFiles");
  const st::Dictionary *tree = files ? inspector.dict(*files) : nullptr;
  if (!tree)
    return std::unexpected("no /EmbeddedFiles");
  NodeSet visited;
  for (const auto &[key, value] : name_tree(inspector, *tree, visited, 0)) {
    if (key == origin.key)
      return value;
  }
  return std::unexpected("attachment not found");
}

// Reads the embedded stream that a file specification's "EF" entry leads to, once it is known to
// be a stream: `found` is what dereferencing that entry gave.
using StreamReader = std::function<Bytes(const st::Dereferenced &found)>;

Bytes spec_data(const Inspector &inspector, const st::Object &spec_object,
                const StreamReader &read) {
  const st::Dictionary *spec = inspector.dict(spec_object);
  if (!spec)
    return std::unexpected("bad file specification");
  const st::Object *ef = spec->find("EF");
  const st::Dictionary *files = ef ? inspector.dict(*ef) : nullptr;
  if (!files)
    return std::unexpected("the file is not embedded (external reference)");
  const st::Object *entry = files->find("UF");
  if (!entry)
    entry = files->find("F");
  if (!entry)
    return std::unexpected("no embedded stream");
  auto followed = inspector.structure.dereference(*entry);
  if (!followed)
    return std::unexpected(followed.error().message());
  if (!followed->object->as_stream())
    return std::unexpected(
        st::StructureError::wrong_type(st::ObjectKind::Stream, followed->object->kind()).message());
  return read(*followed);
}

Bytes fetch(const Inspector &inspector, const Attachment &wanted, const StreamReader &read) {
  std::expected<const st::Object *, std::string> spec = std::visit(
      [&](const auto &origin) {
        using T = std::decay_t<decltype(origin)>;
        if constexpr (std::is_same_v<T, AttachmentOrigin::Annotation>) {
          return annotation_spec(inspector, origin);
        } else {
          return named_spec(inspector, origin);
        }
      },
      wanted.origin.value);
  if (!spec)
    return std::unexpected(std::move(spec.error()));
  return spec_data(inspector, **spec, read);
}

// The stream as the platform model stored it: its filters applied, or its bytes as they are.
Bytes model_stream(const st::Dereferenced &found) {
  const st::Stream &stream = *found.object->as_stream();
  if (!stream.dict.contains("Filter"))
    return stream.data;
  auto data = st::decoded(stream, max_attachment_bytes);
  if (!data)
    return std::unexpected(data.error().message());
  return std::move(*data);
}

// The stream loaded again by the object layer, which decrypts it with the crypt filter that
// embedded files use (the platform model leaves such streams encrypted).
Bytes object_layer_stream(const folvex_cos::document::Document &document,
                          const st::Dereferenced &found) {
  if (!found.id)
    return model_stream(found);
  auto loaded = document.try_get(found.id->number);
  if (!loaded)
    return std::unexpected(loaded.error().message());
  const folvex_cos::object::Stream *stream = (*loaded)->as_stream();
  if (!stream)
    return model_stream(found);
  auto data = stream->decoded_within(max_attachment_bytes);
  if (!data)
    return std::unexpected(data.error().message());
  return std::move(*data);
}

} // namespace

Attachment attachment(const Inspector &inspector, std::string fallback_name,
                      const st::Object &file_spec, AttachmentOrigin origin) {
  Attachment record{std::nullopt, std::move(fallback_name), std::nullopt, std::move(origin)};
  const st::Dictionary *spec = inspector.dict(file_spec);
  if (!spec)
    return record;
  record.size = embedded_size(inspector, *spec);
  if (auto name = inspector.text(*spec, "UF")) {
    record.name = std::move(*name);
  } else if (auto file = inspector.text(*spec, "F")) {
    record.name = std::move(*file);
  }
  record.description = inspector.text(*spec, "Desc");
  return record;
}

void read_embedded_files(const Inspector &inspector, const st::Dictionary &tree, DocInfo &summary) {
  NodeSet visited;
  for (auto &[key, value] : name_tree(inspector, tree, visited, 0)) {
    summary.attachments.push_back(
        attachment(inspector, key, *value, {AttachmentOrigin::Named{key}}));
  }
}

std::expected<std::vector<std::uint8_t>, std::string>
attachment_data(folvex_cos::bytes::SharedBuffer bytes, const std::optional<std::string> &password,
                const Attachment &wanted) {
  // The object layer reads the file first when it opens it cleanly, as the summary does: it
  // decrypts embedded files that have their own crypt filter. The platform model serves the rest.
  auto opened = folvex_cos::document::Document::open_with_stream_limit(
      bytes, password, folvex_cos::document::max_stream_limit);
  if (opened && (!opened->notes || opened->notes->empty())) {
    if (auto lazy = st::LazyStructure::build(std::move(*opened))) {
      const Inspector inspector(*lazy);
      const auto &document = lazy->document();
      auto data = fetch(inspector, wanted, [&](const st::Dereferenced &found) {
        return object_layer_stream(document, found);
      });
      if (data || !lazy->conversion_failed())
        return data;
    }
  }
  auto model = st::ModelStructure::open(std::move(bytes), password, st::model_stream_cap);
  if (!model)
    return std::unexpected(model.error().message());
  const Inspector inspector(*model);
  return fetch(inspector, wanted, model_stream);
}

} // namespace folvex_render::inspect
