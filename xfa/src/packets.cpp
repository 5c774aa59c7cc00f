// Finding the packets under /AcroForm /XFA and turning their bytes into text.
#include "folvex/xfa/packets.h"

#include "folvex/cos/utf8.h"

namespace folvex_xfa::packets {

namespace {

using folvex_cos::object::Object;

bool starts(std::span<const std::uint8_t> b, std::initializer_list<std::uint8_t> prefix) {
  if (b.size() < prefix.size())
    return false;
  std::size_t i = 0;
  for (std::uint8_t p : prefix)
    if (b[i++] != p)
      return false;
  return true;
}

std::string_view chars(std::span<const std::uint8_t> b) {
  return {reinterpret_cast<const char *>(b.data()), b.size()};
}

// Strict UTF-16: nothing for an odd length or an unpaired surrogate.
std::optional<std::string> utf16_strict(std::span<const std::uint8_t> b, bool big_endian) {
  if (b.size() % 2 != 0)
    return std::nullopt;
  std::string out;
  out.reserve(b.size() / 2);
  for (std::size_t i = 0; i < b.size(); i += 2) {
    const auto unit = [&](std::size_t at) -> char32_t {
      return big_endian ? (b[at] << 8) | b[at + 1] : (b[at + 1] << 8) | b[at];
    };
    char32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF)
      return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 3 >= b.size())
        return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF)
        return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    folvex_cos::utf8::append(out, c);
  }
  return out;
}

std::string utf8_lossy(std::string_view s) {
  if (folvex_cos::utf8::valid(s))
    return std::string(s);
  std::string out;
  out.reserve(s.size());
  folvex_cos::utf8::for_each(s, [&](char32_t c, std::size_t, std::size_t) {
    folvex_cos::utf8::append(out, c);
  });
  return out;
}

// The packet's bytes as text whatever they hold, when the strict reading refused them.
std::string lossy(std::span<const std::uint8_t> b) {
  if (starts(b, {0x00, 0x3C}))
    return to_text(b, true);
  if (starts(b, {0x3C, 0x00}))
    return to_text(b, false);
  if (starts(b, {0xFE, 0xFF}))
    return to_text(b.subspan(2), true);
  if (starts(b, {0xFF, 0xFE}))
    return to_text(b.subspan(2), false);
  if (starts(b, {0xEF, 0xBB, 0xBF}))
    return utf8_lossy(chars(b.subspan(3)));
  return utf8_lossy(chars(b));
}

// Reads one packet object onto the text; a stream is decoded within the per-stream bound and
// counted toward the total.
std::expected<void, XfaError> read_one(const folvex_cos::document::Document &doc,
                                       const Object &packet, std::uint64_t &total,
                                       std::string &text) {
  const auto object = doc.resolve(packet);
  const auto *stream = object ? object->as_stream() : nullptr;
  if (!stream)
    return {};
  auto bytes = stream->decoded_within(max_packet_bytes);
  if (!bytes)
    return std::unexpected(XfaError::cos(std::move(bytes.error())));
  if (__builtin_add_overflow(total, bytes->size(), &total))
    total = UINT64_MAX;
  if (total > max_packet_bytes)
    return std::unexpected(XfaError::message_error("the XFA packets are larger than 64 MB"));
  if (auto decoded = decode(*bytes))
    text += decoded->first;
  else
    text += lossy(*bytes);
  text.push_back('\n');
  return {};
}

const folvex_cos::object::Dict *dict_of(const Object *object) {
  if (!object)
    return nullptr;
  if (const auto *d = object->as_dict())
    return d;
  if (const auto *s = object->as_stream())
    return &s->dict;
  return nullptr;
}

std::optional<bool> boolean_at(const folvex_cos::document::Document &doc,
                               const folvex_cos::object::Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return std::nullopt;
  const auto resolved = doc.resolve(*value);
  return resolved ? resolved->as_bool() : std::nullopt;
}

} // namespace

std::string to_text(std::span<const std::uint8_t> b, bool big_endian) {
  std::string out;
  out.reserve(b.size() / 2);
  const std::size_t units = b.size() / 2;
  const auto unit = [&](std::size_t k) -> char32_t {
    const std::size_t at = 2 * k;
    return big_endian ? (b[at] << 8) | b[at + 1] : (b[at + 1] << 8) | b[at];
  };
  for (std::size_t k = 0; k < units; ++k) {
    char32_t c = unit(k);
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units) {
      const char32_t low = unit(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++k;
      }
    }
    folvex_cos::utf8::append(out, c); // a lone surrogate becomes U+FFFD
  }
  return out;
}

std::optional<std::pair<std::string, Encoding>> decode(std::span<const std::uint8_t> b) {
  const auto utf16 = [&](std::span<const std::uint8_t> units, bool big_endian,
                         bool bom) -> std::optional<std::pair<std::string, Encoding>> {
    auto text = utf16_strict(units, big_endian);
    if (!text)
      return std::nullopt;
    return std::pair{std::move(*text),
                     Encoding{big_endian ? Encoding::Utf16Be : Encoding::Utf16Le, bom}};
  };
  if (starts(b, {0xFE, 0xFF}))
    return utf16(b.subspan(2), true, true);
  if (starts(b, {0xFF, 0xFE}))
    return utf16(b.subspan(2), false, true);
  if (starts(b, {0x00, 0x3C}))
    return utf16(b, true, false);
  if (starts(b, {0x3C, 0x00}))
    return utf16(b, false, false);
  const bool bom = starts(b, {0xEF, 0xBB, 0xBF});
  const std::string_view s = chars(bom ? b.subspan(3) : b);
  if (!folvex_cos::utf8::valid(s))
    return std::nullopt;
  return std::pair{std::string(s), Encoding{Encoding::Utf8, bom}};
}

std::vector<std::uint8_t> encode(std::string_view text, Encoding encoding) {
  std::vector<std::uint8_t> out;
  if (encoding.kind == Encoding::Utf8) {
    if (encoding.bom)
      out = {0xEF, 0xBB, 0xBF};
    out.insert(out.end(), text.begin(), text.end());
    return out;
  }
  const bool big = encoding.kind == Encoding::Utf16Be;
  out.reserve(text.size() * 2 + 2);
  const auto put = [&](std::uint16_t u) {
    if (big) {
      out.push_back(static_cast<std::uint8_t>(u >> 8));
      out.push_back(static_cast<std::uint8_t>(u));
    } else {
      out.push_back(static_cast<std::uint8_t>(u));
      out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
  };
  if (encoding.bom)
    put(0xFEFF);
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (c >= 0x10000) {
      c -= 0x10000;
      put(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
      put(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<std::uint16_t>(c));
    }
  });
  return out;
}

std::expected<std::optional<Packets>, XfaError>
read_packets(const folvex_cos::document::Document &doc) {
  return read_packets_without(doc, {});
}

std::expected<std::optional<Packets>, XfaError>
read_packets_without(const folvex_cos::document::Document &doc, std::string_view left_out) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::nullopt;
  const auto catalog_object = doc.get(root->num);
  const auto *catalog = dict_of(catalog_object.get());
  if (!catalog || !catalog->get("AcroForm"))
    return std::nullopt;
  const auto form_object = doc.resolve(*catalog->get("AcroForm"));
  const auto *form = form_object ? form_object->as_dict() : nullptr;
  if (!form || !form->get("XFA"))
    return std::nullopt;
  const auto xfa = doc.resolve(*form->get("XFA"));

  Packets out;
  out.needs_rendering = boolean_at(doc, *catalog, "NeedsRendering")
                            .value_or(boolean_at(doc, *form, "NeedsRendering").value_or(false));
  if (const Object *fields = form->get("Fields")) {
    const auto resolved = doc.resolve(*fields);
    out.has_fields = resolved && resolved->as_array() && !resolved->as_array()->empty();
  }

  std::uint64_t total = 0;
  if (xfa && xfa->as_stream()) {
    if (auto read = read_one(doc, *xfa, total, out.text); !read)
      return std::unexpected(std::move(read.error()));
  } else if (const auto *array = xfa ? xfa->as_array() : nullptr) {
    for (std::size_t i = 0; i < array->size();) {
      // A name string says what the next element holds; the text keeps every packet anyway.
      const bool named = (*array)[i].as_string() != nullptr;
      const std::size_t at = named ? i + 1 : i;
      if (at >= array->size())
        break;
      if (named && !left_out.empty() && (*array)[i].as_string()->to_text() == left_out) {
        i = at + 1;
        continue;
      }
      if (auto read = read_one(doc, (*array)[at], total, out.text); !read)
        return std::unexpected(std::move(read.error()));
      i = at + 1;
    }
  }
  if (out.text.find("<template") == std::string::npos)
    out.text.clear();
  return out;
}

} // namespace folvex_xfa::packets
