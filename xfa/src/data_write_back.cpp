// The write-back of field values: the wants of the fields, the datasets packet found under
// /AcroForm /XFA, merged, and stored as a new stream (or over the one this open document's last
// write-back made); the packet object the file holds is never changed.
#include <fmt/core.h>

#include "folvex/platform/deflate.h"
#include "folvex/xfa/data_write.h"
#include "folvex/xfa/script.h"

namespace folvex_xfa::data {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

bool is_name(const Object &o, std::string_view text) {
  const auto *s = o.as_string();
  return s && s->to_text() == text;
}

// The packet compressed at libdeflate's level 6: it is written again after every edit, and the
// object layer's level 9 costs some three times as long for a few per cent.
Object packet_stream(std::span<const std::uint8_t> bytes) {
  Dict dict;
  dict.set("Filter", Object::name("FlateDecode"));
  return Object(folvex_cos::object::Stream{
      std::move(dict), folvex_cos::bytes::Bytes::from(folvex_platform::deflate::compress_zlib(
                           bytes, 6, bytes.size() / 4 + 64))});
}

// The merged text stored in its packet's encoding. UTF-8 without a mark is the text itself,
// compressed where it lies rather than copied once more first.
ObjRef put_text(folvex_cos::document::Document &doc, const Object &old, std::optional<ObjRef> keep,
                const std::string &text, packets::Encoding encoding) {
  if (encoding == packets::Encoding{})
    return put_stream(doc, old, keep,
                      std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
  return put_stream(doc, old, keep, packets::encode(text, encoding));
}

} // namespace

std::vector<Want> wanted(const folvex_cos::document::Document &doc,
                         const std::vector<FieldDatum> &fields, const model::Template *form) {
  std::vector<Want> out;
  std::optional<Binder> binder;
  if (form)
    binder.emplace(*form);
  for (const FieldDatum &field : fields) {
    if (field.kind == FieldDatum::Kind::Other)
      continue;
    std::string som = som_of(doc, field);
    Path path = binder ? binder->path(som) : som_to_path(som);
    if (path.empty())
      continue;
    std::string value;
    switch (field.kind) {
    case FieldDatum::Kind::Text: {
      value = field.value.value_or("");
      if (const auto format = date_pattern_of(doc, field.object))
        if (auto iso = pattern_to_iso(value, *format))
          value = std::move(*iso);
      break;
    }
    case FieldDatum::Kind::CheckBox: {
      auto [on, off] = items_of(doc, field.object);
      value = field.on ? std::move(on) : std::move(off);
      break;
    }
    case FieldDatum::Kind::Radio:
      value = field.value.value_or("");
      break;
    case FieldDatum::Kind::Other:
      break;
    }
    out.push_back(Want{std::move(som), std::move(path), std::move(value), false});
  }
  return out;
}

std::optional<std::pair<std::string, packets::Encoding>>
packet_text(const folvex_cos::document::Document &doc, const Object &packet,
            std::vector<std::string> &notes) {
  const auto object = doc.resolve(packet);
  const auto *stream = object ? object->as_stream() : nullptr;
  if (!stream) {
    notes.emplace_back("The XFA data packet is not a stream; the field values were not written to it");
    return std::nullopt;
  }
  // Strictly: a damaged stream's cut-off text written back would lose the rest for good.
  const auto bytes = stream->decoded_strict_within(packets::max_packet_bytes);
  if (!bytes) {
    notes.push_back(fmt::format(
        "The XFA data could not be decoded ({}); the field values were not written to it",
        bytes.error().message()));
    return std::nullopt;
  }
  auto decoded = packets::decode(*bytes);
  if (!decoded) {
    notes.emplace_back("The XFA data is neither UTF-8 nor UTF-16; the field values were not "
                       "written to it, so it stays as it was");
    return std::nullopt;
  }
  return decoded;
}

ObjRef put_stream(folvex_cos::document::Document &doc, const Object &old,
                  std::optional<ObjRef> keep, std::span<const std::uint8_t> bytes) {
  Object stream = packet_stream(bytes);
  const auto ref = old.as_ref();
  if (ref && keep && *ref == *keep) {
    doc.set(ref->num, ref->gen, std::move(stream));
    return *ref;
  }
  return doc.add(std::move(stream));
}

std::expected<DatasetsWrite, XfaError> rewrite(folvex_cos::document::Document &doc,
                                               const std::vector<Group> &groups,
                                               std::optional<ObjRef> keep) {
  DatasetsWrite out;
  if (groups.empty())
    return out;
  const auto root = doc.trailer.reference("Root");
  auto form = script::acroform(doc);
  if (!root || !form || !form->dict.get("XFA"))
    return out;
  const auto xfa = doc.resolve(*form->dict.get("XFA"));
  if (!xfa)
    return out;

  if (const auto *array_in = xfa->as_array()) {
    folvex_cos::object::Array array = *array_in;
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i + 1 < array.size(); i += 2)
      if (is_name(array[i], "datasets")) {
        at = i;
        break;
      }
    if (at) {
      const Object &old = array[*at + 1];
      auto text = packet_text(doc, old, out.notes);
      if (!text)
        return out;
      auto merged = merge_all(text->first, false, groups, out.notes);
      if (!merged)
        return out;
      const ObjRef written = put_text(doc, old, keep, *merged, text->second);
      array[*at + 1] = Object(written);
      out.written = written;
    } else {
      std::size_t first = 0;
      while (first < groups.size() && !std::holds_alternative<std::vector<Want>>(groups[first]))
        ++first;
      if (first == groups.size())
        return out;
      std::string text = fmt::format(
          "<xfa:datasets xmlns:xfa=\"{}\"><xfa:data>{}</xfa:data></xfa:datasets>", data_namespace,
          build_children(std::get<std::vector<Want>>(groups[first]), out.notes));
      const std::vector<Group> later(groups.begin() + first + 1, groups.end());
      if (auto merged = merge_all(text, false, later, out.notes))
        text = std::move(*merged);
      const auto bytes = packets::encode(text, {});
      const ObjRef written = doc.add(packet_stream(bytes));
      std::size_t place = array.size();
      for (std::size_t i = 0; i < array.size(); ++i)
        if (is_name(array[i], "postamble")) {
          place = i;
          break;
        }
      array.insert(array.begin() + place,
                   {Object(PdfString::text("datasets")), Object(written)});
      out.written = written;
    }
    form->dict.set("XFA", Object(std::move(array)));
  } else if (xfa->as_stream()) {
    const Object old = *form->dict.get("XFA");
    auto text = packet_text(doc, old, out.notes);
    if (!text)
      return out;
    auto merged = merge_all(text->first, true, groups, out.notes);
    if (!merged)
      return out;
    const ObjRef written = put_text(doc, old, keep, *merged, text->second);
    form->dict.set("XFA", Object(written));
    out.written = written;
  } else {
    return out;
  }

  if (form->reference) {
    doc.set(form->reference->num, form->reference->gen, Object(std::move(form->dict)));
  } else {
    auto updated = doc.update_dict(*root, [&](Dict &catalog) {
      catalog.set("AcroForm", Object(std::move(form->dict)));
    });
    if (!updated)
      return std::unexpected(XfaError::cos(std::move(updated.error())));
  }
  out.changed = true;
  return out;
}

std::expected<DatasetsWrite, XfaError>
write_datasets_with(folvex_cos::document::Document &doc, const model::Template *form,
                    const std::vector<FieldDatum> &fields, std::optional<ObjRef> keep) {
  std::optional<model::Template> own;
  if (!form)
    if (auto parsed = script::template_of(doc)) {
      own = std::move(*parsed);
      form = &*own;
    }
  std::vector<Group> groups;
  groups.emplace_back(wanted(doc, fields, form));
  return rewrite(doc, groups, keep);
}

} // namespace folvex_xfa::data
