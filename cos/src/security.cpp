// Reading the /Encrypt dictionary for the security handler, and the encryption walk over one
// indirect object.
#include "folvex/cos/security.h"

#include <limits>

namespace folvex_cos::security {

using document::Document;
using folvex_crypt::Bytes;
using folvex_crypt::CryptTarget;
using folvex_crypt::Method;
using folvex_crypt::SecurityHandler;
using object::Array;
using object::Dict;
using object::Object;

namespace {

constexpr std::int64_t default_v4_bits = 128;    // /V 4 without a StdCF /Length
constexpr std::int64_t default_legacy_bits = 40; // /V below 4 without /Length
constexpr std::int64_t aes256_bits = 256;
constexpr std::int64_t max_length_in_bytes =
    32; // smaller /Length values of a crypt filter count bytes

Bytes bytes_from(std::string_view s) {
  const auto *data = reinterpret_cast<const std::uint8_t *>(s.data());
  return Bytes(data, data + s.size());
}

// The dictionary of a value that is (or refers to) a dictionary or a stream. The loaded object
// is kept alive by holder.
const Dict *followed_dict(const Document &document, const Object *value,
                          document::SharedObject &holder) {
  if (!value)
    return nullptr;
  if (value->as_ref()) {
    holder = document.resolve(*value);
    return holder->dict_or_stream_dict();
  }
  return value->dict_or_stream_dict();
}

std::optional<std::int64_t> followed_int(const Document &document, const Dict &dict,
                                         std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return std::nullopt;
  if (value->as_ref())
    return document.resolve(*value)->as_int();
  return value->as_int();
}

Method method_of(std::optional<std::string_view> cfm) {
  if (!cfm)
    return Method::Identity;
  if (*cfm == "V2")
    return Method::Rc4;
  if (*cfm == "AESV2")
    return Method::AesV2;
  if (*cfm == "AESV3")
    return Method::AesV3;
  return Method::Identity;
}

std::int64_t key_length(const Document &document, const Dict &dict, std::int64_t v) {
  if (v >= 5)
    return aes256_bits;
  if (v == 4) {
    document::SharedObject cf_holder;
    document::SharedObject std_holder;
    const Dict *cf = followed_dict(document, dict.get("CF"), cf_holder);
    const Dict *std_cf = cf ? followed_dict(document, cf->get("StdCF"), std_holder) : nullptr;
    const Object *length = std_cf ? std_cf->get("Length") : nullptr;
    const auto value = length ? length->as_int() : std::nullopt;
    if (!value)
      return default_v4_bits;
    if (*value > max_length_in_bytes)
      return *value;
    std::int64_t bits = 0;
    if (__builtin_mul_overflow(*value, 8, &bits))
      return std::numeric_limits<std::int64_t>::min();
    return bits;
  }
  return followed_int(document, dict, "Length").value_or(default_legacy_bits);
}

bool is_signature_dict(const Dict &dict) {
  if (const auto type = dict.name("Type"); type && (*type == "Sig" || *type == "DocTimeStamp")) {
    return true;
  }
  const Object *contents = dict.get("Contents");
  const Object *range = dict.get("ByteRange");
  return contents && contents->as_string() && range && range->as_array();
}

// Which crypt filter a stream's data is under.
CryptTarget stream_target(const Dict &dict) {
  std::vector<std::string_view> names;
  if (const Object *filter = dict.get("Filter")) {
    if (const auto name = filter->as_name()) {
      names.push_back(*name);
    } else if (const Array *items = filter->as_array()) {
      for (const Object &item : *items) {
        if (const auto name = item.as_name())
          names.push_back(*name);
      }
    }
  }
  for (std::size_t t = 0; t < names.size(); ++t) {
    if (names[t] != "Crypt")
      continue;
    const Dict *parms = nullptr;
    if (const Object *p = dict.get("DecodeParms")) {
      if (t == 0 && p->as_dict()) {
        parms = p->as_dict();
      } else if (const Array *items = p->as_array(); items && t < items->size()) {
        parms = (*items)[t].dict_or_stream_dict();
      }
    }
    const auto name = parms ? parms->name("Name") : std::nullopt;
    return CryptTarget::named(name ? std::string(*name) : std::string("Identity"));
  }
  if (dict.name("Type") == std::optional<std::string_view>("EmbeddedFile")) {
    return CryptTarget::embedded_file();
  }
  return CryptTarget::stream();
}

struct Walker {
  const SecurityHandler &handler;
  std::uint32_t num;
  std::uint16_t gen;
  bool decrypting;
  Method string_method;

  std::expected<Bytes, CosError> apply(Method method, std::span<const std::uint8_t> data) const {
    auto done = SecurityHandler::apply(handler.file_key, method, num, gen, data, !decrypting);
    if (!done)
      return std::unexpected(CosError::unsupported_security(done.error().message()));
    return std::move(*done);
  }

  std::expected<Dict, CosError> dict(const Dict &source, bool signature) const {
    Dict out;
    auto &entries = out.entries();
    entries.reserve(source.size());
    for (const auto &entry : source.iter()) {
      if (signature && entry.key == "Contents" && entry.value.as_string()) {
        entries.push_back(entry);
        continue;
      }
      auto value = object(entry.value);
      if (!value)
        return std::unexpected(std::move(value.error()));
      entries.push_back(object::DictEntry{entry.key, std::move(*value)});
    }
    return out;
  }

  std::expected<Object, CosError> stream(const object::Stream &source) const {
    auto walked = dict(source.dict, false);
    if (!walked)
      return std::unexpected(std::move(walked.error()));
    const auto type = source.dict.name("Type");
    const bool keep = type == std::optional<std::string_view>("XRef") ||
                      (type == std::optional<std::string_view>("Metadata") &&
                       !handler.encrypt_dict.encrypt_metadata);
    if (keep)
      return Object(object::Stream{std::move(*walked), source.data});
    auto data = apply(handler.method(stream_target(source.dict)), source.data.view());
    if (!data)
      return std::unexpected(std::move(data.error()));
    return Object(object::Stream{std::move(*walked), bytes::Bytes::from(std::move(*data))});
  }

  std::expected<Object, CosError> object(const Object &source) const {
    switch (source.kind()) {
    case Object::Kind::String: {
      const object::PdfString &s = *source.as_string();
      auto data = apply(string_method, bytes_from(s.bytes));
      if (!data)
        return std::unexpected(std::move(data.error()));
      return Object(
          object::PdfString{std::string(data->begin(), data->end()), decrypting ? s.hex : true});
    }
    case Object::Kind::Array: {
      Array out;
      out.reserve(source.as_array()->size());
      for (const Object &item : *source.as_array()) {
        auto value = object(item);
        if (!value)
          return std::unexpected(std::move(value.error()));
        out.push_back(std::move(*value));
      }
      return Object(std::move(out));
    }
    case Object::Kind::Dictionary: {
      const Dict &d = *source.as_dict();
      auto walked = dict(d, is_signature_dict(d));
      if (!walked)
        return std::unexpected(std::move(walked.error()));
      return Object(std::move(*walked));
    }
    case Object::Kind::Stream:
      return stream(*source.as_stream());
    default:
      return source;
    }
  }
};

} // namespace

Bytes bytes_of(const Document &document, const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return {};
  if (value->as_ref()) {
    const auto loaded = document.resolve(*value);
    if (const auto *s = loaded->as_string())
      return bytes_from(s->bytes);
    return {};
  }
  if (const auto *s = value->as_string())
    return bytes_from(s->bytes);
  return {};
}

folvex_crypt::EncryptDict read_encrypt_dict(const Document &document, const Dict &dict) {
  folvex_crypt::EncryptDict out;
  if (const auto filter = dict.name("Filter"))
    out.filter = std::string(*filter);
  out.o = bytes_of(document, dict, "O");
  out.u = bytes_of(document, dict, "U");
  out.oe = bytes_of(document, dict, "OE");
  out.ue = bytes_of(document, dict, "UE");
  out.perms = bytes_of(document, dict, "Perms");

  document::SharedObject cf_holder;
  if (const Dict *cf = followed_dict(document, dict.get("CF"), cf_holder)) {
    for (const auto &entry : cf->iter()) {
      document::SharedObject holder;
      const Dict *filter = followed_dict(document, &entry.value, holder);
      if (!filter)
        continue;
      out.crypt_filters.emplace_back(entry.key, method_of(filter->name("CFM")));
    }
  }
  if (const auto stmf = dict.name("StmF"))
    out.stmf = std::string(*stmf);
  if (const auto strf = dict.name("StrF"))
    out.strf = std::string(*strf);
  if (const auto eff = dict.name("EFF"))
    out.eff = std::string(*eff);
  out.v = followed_int(document, dict, "V").value_or(0);
  out.r = followed_int(document, dict, "R").value_or(0);
  // /P is 32 bits of flags; files that write it unsigned (4294967292) mean the same bits.
  if (const auto p = followed_int(document, dict, "P")) {
    out.p = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*p)));
  }
  out.length = key_length(document, dict, out.v);
  if (const Object *metadata = dict.get("EncryptMetadata")) {
    if (const auto flag = metadata->as_bool())
      out.encrypt_metadata = *flag;
  }
  return out;
}

Bytes first_id(const Dict &trailer) {
  const Object *id = trailer.get("ID");
  const Array *items = id ? id->as_array() : nullptr;
  if (!items || items->empty())
    return {};
  if (const auto *s = (*items)[0].as_string())
    return bytes_from(s->bytes);
  return {};
}

std::expected<Object, CosError> walk(const Object &object, const SecurityHandler &handler,
                                     std::uint32_t num, std::uint16_t gen, bool decrypting) {
  const Walker walker{handler, num, gen, decrypting, handler.method(CryptTarget::string())};
  return walker.object(object);
}

CosError open_error(const folvex_crypt::CryptError &error, bool password_given) {
  using Kind = folvex_crypt::CryptError::Kind;
  if (error.kind == Kind::BadPassword) {
    return password_given ? CosError::wrong_password() : CosError::password_required();
  }
  return CosError::unsupported_security(error.message());
}

} // namespace folvex_cos::security
