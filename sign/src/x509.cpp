/*
 * Reads, writes and links X.509 certificates for signing and for judging signatures.
 * Certificate::parse turns DER into fields but also keeps the exact bytes, because names are
 * compared and signatures checked on the encoding and not on decoded text. Certificates read from
 * a file and those made by self_signed both pass through that parser. build_chain_noted climbs
 * from a leaf by matching issuer to subject, then checking the signature, then the candidate's
 * right to issue. Whether a chain ends in trust is not decided here, only how far it reaches and
 * why a candidate was refused.
 */
#include "folvex/sign/x509.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "internal.h"

namespace folvex_sign::x509 {
namespace {

SignError x509_bad(std::string why) { return SignError::malformed(std::move(why)); }

// Types without a row here are shown by display() under their dotted number.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> name_labels = {{
    {"2.5.4.3", "CN"},
    {"2.5.4.6", "C"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "ST"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"1.2.840.113549.1.9.1", "E"},
}};

// A critical extension outside this list ends up in unhandled_critical, which makes
// signing_problem report the certificate. Add an identifier only when a critical extension of that
// kind may be accepted.
constexpr std::array<std::string_view, 11> recognised_extensions = {
    "1.3.6.1.5.5.7.1.1", "1.3.6.1.5.5.7.1.3", "2.5.29.14", "2.5.29.15", "2.5.29.17", "2.5.29.18",
    "2.5.29.19",         "2.5.29.31",         "2.5.29.32", "2.5.29.35", "2.5.29.37",
};

constexpr std::array<std::string_view, 6> signing_purposes = {
    "2.5.29.37.0",        "1.3.6.1.5.5.7.3.4",    "1.3.6.1.5.5.7.3.3",
    "1.3.6.1.5.5.7.3.36", "1.2.840.113583.1.1.5", "1.3.6.1.4.1.311.10.3.12",
};

constexpr std::uint32_t max_path_len = 0xFFFFFFFF;

std::string_view x509_trim(std::string_view s) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// The view borrows the characters, so the string must outlive it.
ByteView x509_view(std::string_view s) {
  return ByteView(reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
}

// A value inside one extension that must be a single element filling it.
std::optional<der::Tlv> x509_single(ByteView value) {
  auto read = der::Tlv::only(value, false);
  return read ? std::optional<der::Tlv>(*read) : std::nullopt;
}

void x509_read_extension(Certificate &cert, std::string_view id, ByteView value) {
  if (id == "2.5.29.15") {
    // The usage starts as an empty set, so an extension that cannot be read permits nothing,
    // whereas a missing one leaves key_usage unset and sets no limit.
    cert.key_usage = std::uint16_t{0};
    if (auto bits = x509_single(value); bits && bits->contents.size() > 1) {
      std::uint16_t set = 0;
      // Octet 0 of a BIT STRING counts the unused bits, so the flags start at index 1. Two octets
      // are enough for the nine usages X.509 defines and fill the 16-bit set.
      for (std::size_t i = 1; i < bits->contents.size() && i <= 2; ++i) {
        for (int b = 0; b < 8; ++b) {
          // ASN.1 numbers bits from the top of each octet, while the set numbers them from the
          // bottom. An octet of 0xC0 has bits 0 and 1 and becomes 0x3; 0x04 has bit 5 and becomes
          // 0x20.
          if (bits->contents[i] & (0x80 >> b))
            set |= static_cast<std::uint16_t>(1u << ((i - 1) * 8 + b));
        }
      }
      cert.key_usage = set;
    }
  } else if (id == "2.5.29.14") {
    if (auto key_id = x509_single(value))
      cert.subject_key_id = Bytes(key_id->contents.begin(), key_id->contents.end());
  } else if (id == "2.5.29.37") {
    if (auto list = x509_single(value)) {
      auto purposes = list->children();
      if (!purposes) {
        cert.ext_key_usage.reset();
        return;
      }
      std::vector<std::string> out;
      for (const der::Tlv &p : *purposes) {
        if (auto oid = p.oid())
          out.push_back(std::move(*oid));
      }
      // A list that ends up empty is still stored, and signing_problem refuses it because none of
      // its purposes fits.
      cert.ext_key_usage = std::move(out);
    }
  } else if (id == "2.5.29.19") {
    // This is set before the value is read, so even an unreadable extension makes
    // x509_issuer_problem go by is_ca.
    cert.has_basic_constraints = true;
    if (auto bc = x509_single(value)) {
      auto fields = bc->children();
      if (!fields) {
        cert.is_ca = false;
        cert.path_len.reset();
        return;
      }
      // The flag defaults to false and may be left out, so an empty sequence or one starting with
      // another tag is no CA. Any content except a single zero octet counts as true.
      cert.is_ca = !fields->empty() && (*fields)[0].tag == 0x01 &&
                   !((*fields)[0].contents.size() == 1 && (*fields)[0].contents[0] == 0);
      for (const der::Tlv &f : *fields) {
        if (f.tag == 0x02) {
          const auto n = f.u64();
          // A number that u64 cannot read becomes 0, the strictest limit. Larger ones are capped
          // so that the cast to 32 bits does not wrap.
          cert.path_len =
              static_cast<std::uint32_t>(std::min<std::uint64_t>(n.value_or(0), max_path_len));
          break;
        }
      }
    }
  }
}

// Broken nesting fails the whole certificate, while an entry that lacks a readable identifier or a
// final OCTET STRING is just skipped.
std::expected<void, SignError> x509_read_extensions(Certificate &cert, const der::Tlv &field) {
  SIGN_TRY(inner, der::Tlv::only(field.contents, false));
  SIGN_TRY(extensions, inner->children());
  for (const der::Tlv &ext : *extensions) {
    SIGN_TRY(parts, ext.children());
    if (parts->empty() || parts->back().tag != 0x04)
      continue;
    auto id = (*parts)[0].oid();
    if (!id)
      continue;
    // The critical flag is optional and sits between identifier and value, so it can only be
    // present when there are three parts.
    const bool critical = parts->size() == 3 && (*parts)[1].tag == 0x01 &&
                          !((*parts)[1].contents.size() == 1 && (*parts)[1].contents[0] == 0);
    if (critical && std::find(recognised_extensions.begin(), recognised_extensions.end(), *id) ==
                        recognised_extensions.end())
      cert.unhandled_critical.push_back(*id);
    x509_read_extension(cert, *id, parts->back().contents);
  }
  return {};
}

constexpr char base64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Four digits give 24 bits and so three bytes: "TWFu" becomes 4D 61 6E. Blanks and "=" are passed
// over wherever they stand, and the number of digits left at the end decides how many bytes
// remain.
std::expected<Bytes, SignError> x509_base64(std::string_view text) {
  Bytes out;
  std::uint32_t acc = 0;
  int count = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '=')
      continue;
    const char *at = std::find(base64_alphabet, base64_alphabet + 64, c);
    if (at == base64_alphabet + 64 || c == '\0')
      return std::unexpected(x509_bad("PEM base64"));
    acc = (acc << 6) | static_cast<std::uint32_t>(at - base64_alphabet);
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(acc >> 16));
      out.push_back(static_cast<std::uint8_t>(acc >> 8));
      out.push_back(static_cast<std::uint8_t>(acc));
      acc = 0;
      count = 0;
    }
  }
  // Two digits hold 12 bits, of which the lowest 4 are filler: "TQ" gives 0x4D0 and so the byte
  // 4D. Three digits hold 18 bits, with 2 of filler after two bytes.
  if (count == 2) {
    out.push_back(static_cast<std::uint8_t>(acc >> 4));
  } else if (count == 3) {
    out.push_back(static_cast<std::uint8_t>(acc >> 10));
    out.push_back(static_cast<std::uint8_t>(acc >> 2));
  }
  return out;
}

std::string x509_utf8_lossy(ByteView bytes) {
  // A UTF8String element reads any bytes as text with replacements; reuse that decoder.
  const Bytes element = der::tlv(0x0C, bytes);
  // The element was built just above and fills its bytes exactly, which is why the result is used
  // without a test.
  return der::Tlv::only(element, false)->text().value_or(std::string());
}

// Gives null when the candidate may issue; otherwise the middle of the sentence that
// build_chain_noted completes, so the wording must fit after "The certificate of X". chain_len
// counts the leaf and must be at least 1, or the subtraction below would wrap.
const char *x509_issuer_problem(const Certificate &candidate, std::size_t chain_len,
                                const std::optional<der::Time> &at) {
  constexpr const char *not_ca = "is not a CA certificate that may issue certificates";
  // The encoded version is one less than its name, so 2 means v3. Older certificates normally have
  // no basic constraints, and one of those is accepted only when it is self-issued and its own key
  // verifies it.
  if (candidate.version > 1 || candidate.has_basic_constraints) {
    if (!candidate.is_ca)
      return not_ca;
  } else {
    const bool self_issued = candidate.subject.der == candidate.issuer.der;
    if (!candidate.is_ca && !(self_issued && candidate.signed_by(candidate.public_key)))
      return not_ca;
  }
  // Bit 5 is the right to sign certificates. A certificate without key usage is not limited by it.
  if (candidate.key_usage && (*candidate.key_usage & (1u << 5)) == 0)
    return not_ca;
  // The leaf is not a CA below the candidate, hence the minus one. With a leaf and one
  // intermediate in the chain, chain_len is 2, so a candidate with path length 0 is refused and
  // one with 1 passes.
  if (candidate.path_len && *candidate.path_len < chain_len - 1)
    return "does not allow this many CA certificates below it (path length)";
  if (at && !candidate.valid_at(*at))
    return "was not valid at the time of signing";
  return nullptr;
}

} // namespace

std::expected<Name, SignError> Name::parse(const der::Tlv &element) {
  SIGN_TRY(name, element.expect(0x30, "Name"));
  SIGN_TRY(rdns, name->children());
  Name out;
  for (const der::Tlv &rdn : *rdns) {
    SIGN_TRY(attributes, rdn.children());
    for (const der::Tlv &attribute : *attributes) {
      SIGN_TRY(pair, attribute.children());
      if (pair->size() != 2)
        continue;
      SIGN_TRY(type, (*pair)[0].oid());
      // Text that cannot be decoded becomes empty rather than failing the name, since names are
      // matched by der and the attributes serve for display.
      out.attributes.emplace_back(std::move(*type), (*pair)[1].text().value_or(std::string()));
    }
  }
  out.der.assign(element.encoding.begin(), element.encoding.end());
  return out;
}

// Attributes are written in a fixed order, each in a set of its own, and blank ones are left out.
// The same order goes into attributes, so a built name displays as it would after parsing.
Name Name::build(std::string_view common_name, std::string_view unit, std::string_view organization,
                 std::string_view email, std::string_view country) {
  Name out;
  std::vector<Bytes> rdns;
  const auto add = [&](std::string_view type, std::uint8_t tag, std::string value) {
    // The encoding is made first, because value is moved away two lines further on.
    const Bytes attribute = der::seq({der::oid(type), der::tlv(tag, x509_view(value))});
    rdns.push_back(der::tlv(0x31, attribute));
    out.attributes.emplace_back(std::string(type), std::move(value));
  };
  std::string c(x509_trim(country));
  for (char &ch : c) {
    if (ch >= 'a' && ch <= 'z')
      ch = static_cast<char>(ch - 'a' + 'A');
  }
  // Only a two-letter code fits this attribute: " se " is written as SE, while "Sweden" is left
  // out without an error.
  if (c.size() == 2)
    add("2.5.4.6", 0x13, c);
  if (auto o = x509_trim(organization); !o.empty())
    add("2.5.4.10", 0x0C, std::string(o));
  if (auto ou = x509_trim(unit); !ou.empty())
    add("2.5.4.11", 0x0C, std::string(ou));
  if (auto cn = x509_trim(common_name); !cn.empty())
    add("2.5.4.3", 0x0C, std::string(cn));
  if (auto e = x509_trim(email); !e.empty())
    add("1.2.840.113549.1.9.1", 0x16, std::string(e));
  out.der = der::seq(rdns);
  return out;
}

std::string Name::display() const {
  std::string out;
  for (const auto &[type, value] : attributes) {
    if (!out.empty())
      out += ", ";
    const auto label = std::find_if(name_labels.begin(), name_labels.end(),
                                    [&](const auto &row) { return row.first == type; });
    out += label != name_labels.end() ? std::string(label->second) : type;
    out += "=";
    out += value;
  }
  return out;
}

// The outer loop runs over the wanted types, so a common name wins over an organization even when
// it comes later in the name. With neither, the full name is shown.
std::string Name::display_name() const {
  for (const std::string_view wanted : {"2.5.4.3", "2.5.4.10"}) {
    for (const auto &[type, value] : attributes) {
      if (type == wanted)
        return value;
    }
  }
  return display();
}

std::expected<Certificate, SignError> Certificate::parse(ByteView bytes) {
  SIGN_TRY(outer, der::Tlv::only(bytes, false));
  if (auto seq = outer->expect(0x30, "Certificate"); !seq)
    return std::unexpected(std::move(seq.error()));
  auto parts = outer->children();
  if (!parts || parts->size() != 3)
    return std::unexpected(x509_bad("Certificate"));
  Certificate cert;
  // The bytes are copied as received, since signed_by must digest exactly what the issuer signed
  // and a fresh encoding could differ.
  cert.der.assign(bytes.begin(), bytes.end());
  const der::Tlv &tbs = (*parts)[0];
  cert.tbs.assign(tbs.encoding.begin(), tbs.encoding.end());
  cert.signature_algorithm.assign((*parts)[1].encoding.begin(), (*parts)[1].encoding.end());
  SIGN_TRY(signature, (*parts)[2].bits());
  cert.signature.assign(signature->begin(), signature->end());
  SIGN_TRY(fields, tbs.children());
  std::size_t at = 0;
  // Fields are taken strictly in order, so the calls below must follow the order of the standard.
  // Each names the field to report if the certificate ends too early.
  const auto next = [&](const char *missing) -> std::expected<const der::Tlv *, SignError> {
    if (at >= fields->size())
      return std::unexpected(x509_bad(missing));
    return &(*fields)[at++];
  };
  if (!fields->empty() && (*fields)[0].tag == 0xA0) {
    auto inner = der::Tlv::only((*fields)[0].contents, false);
    auto version = inner ? inner->u64()
                         : std::expected<std::uint64_t, SignError>(std::unexpected(inner.error()));
    // An unreadable version counts as v3, for which x509_issuer_problem insists on is_ca. The
    // field is optional, so at moves on only when it is present.
    cert.version = version.value_or(2);
    ++at;
  }
  SIGN_TRY(serial, next("serial"));
  if (auto s = (*serial)->expect(0x02, "serial"); !s)
    return std::unexpected(std::move(s.error()));
  cert.serial.assign((*serial)->contents.begin(), (*serial)->contents.end());
  if (at < fields->size())
    ++at; // the inner signature algorithm, repeated outside
  SIGN_TRY(issuer, next("issuer"));
  SIGN_TRY(issuer_name, Name::parse(**issuer));
  cert.issuer = std::move(*issuer_name);
  SIGN_TRY(validity, next("validity"));
  auto times = (*validity)->children();
  if (!times || times->size() != 2)
    return std::unexpected(x509_bad("validity"));
  SIGN_TRY(not_before, (*times)[0].time());
  SIGN_TRY(not_after, (*times)[1].time());
  cert.not_before = *not_before;
  cert.not_after = *not_after;
  SIGN_TRY(subject, next("subject"));
  SIGN_TRY(subject_name, Name::parse(**subject));
  cert.subject = std::move(*subject_name);
  SIGN_TRY(spki, next("public key"));
  SIGN_TRY(key, keys::PublicKey::from_spki(**spki));
  cert.public_key = std::move(*key);
  // Optional fields may follow the key; only the one tagged 0xA3 holds extensions, and the others
  // are passed over.
  for (; at < fields->size(); ++at) {
    if ((*fields)[at].tag != 0xA3)
      continue;
    if (auto read = x509_read_extensions(cert, (*fields)[at]); !read)
      return std::unexpected(std::move(read.error()));
  }
  return cert;
}

// The finished bytes go through parse, so the returned fields are read from the encoding and
// cannot disagree with it.
std::expected<Certificate, SignError>
Certificate::self_signed(const Name &subject, const keys::PrivateKey &key, der::Time not_before,
                         std::uint32_t years, ByteView serial) {
  const keys::DigestAlg digest = key.public_key.kind == keys::PublicKey::Kind::P384
                                     ? keys::DigestAlg::Sha384
                                     : keys::DigestAlg::Sha256;
  const Bytes alg = key.signature_algorithm(digest);
  der::Time not_after = not_before;
  not_after.year += years;
  const Bytes spki = key.public_key.spki();
  const Bytes critical_true{0x01, 0x01, 0xFF};
  // A BIT STRING of two octets: 6 unused bits, then 0xC0 for digital signature and
  // non-repudiation. It reads back as 0x3, the mask signing_problem tests.
  const Bytes key_usage_bits{0x03, 0x02, 0x06, 0xC0};
  const Bytes key_id = der::tlv(0x04, keys::DigestAlg(keys::DigestAlg::Sha1).digest({spki}));
  const Bytes purposes =
      der::seq({der::oid("1.3.6.1.5.5.7.3.4"), der::oid("1.2.840.113583.1.1.5")});
  const Bytes extensions = der::seq({
      der::seq({der::oid("2.5.29.15"), critical_true, der::tlv(0x04, key_usage_bits)}),
      der::seq({der::oid("2.5.29.14"), der::tlv(0x04, key_id)}),
      der::seq({der::oid("2.5.29.37"), der::tlv(0x04, purposes)}),
  });
  const Bytes version{0x02, 0x01, 0x02};
  // The subject stands in the issuer's place too, which is how build_chain_noted recognizes the
  // end of a chain. The algorithm must be the same here and in the outer sequence.
  const Bytes tbs = der::seq({der::tlv(0xA0, version), der::uint(serial), alg, subject.der,
                              der::seq({not_before.encode(), not_after.encode()}), subject.der,
                              spki, der::tlv(0xA3, extensions)});
  SIGN_TRY(signature, key.sign(digest, tbs));
  const Bytes certificate = der::seq({tbs, alg, der::bit_string(*signature)});
  return parse(certificate);
}

// Only the first problem found is returned. Absent usage extensions set no limit, so a certificate
// without them passes both usage tests.
std::optional<std::string> Certificate::signing_problem() const {
  if (key_usage && (*key_usage & 0x3) == 0)
    return "The signer's certificate does not allow digital signatures (its key usage has "
           "neither digital signature nor non-repudiation).";
  if (ext_key_usage &&
      std::none_of(ext_key_usage->begin(), ext_key_usage->end(), [](const std::string &p) {
        return std::find(signing_purposes.begin(), signing_purposes.end(), p) !=
               signing_purposes.end();
      }))
    return "The signer's certificate is not issued for signing documents (its extended key "
           "usage has no document-signing purpose).";
  if (!unhandled_critical.empty())
    return fmt::format("The signer's certificate has critical extensions Folvex does not "
                       "recognize ({}).",
                       fmt::join(unhandled_critical, ", "));
  return std::nullopt;
}

bool Certificate::valid_at(const der::Time &time) const {
  return not_before <= time && time <= not_after;
}

// Tells only whether the key made the signature, not whether its owner was entitled to issue;
// x509_issuer_problem judges that. An algorithm that cannot be read or checked gives false.
bool Certificate::signed_by(const keys::PublicKey &key) const {
  auto element = der::Tlv::only(signature_algorithm, false);
  if (!element)
    return false;
  auto alg = keys::signature_algorithm(*element);
  if (!alg)
    return false;
  // Ed25519 signs the message itself, so the whole tbs is passed and no digest is made.
  if (alg->kind == keys::SignatureAlgorithm::Kind::Ed25519) {
    auto verified = key.verify_message(*alg, tbs, signature);
    return verified && *verified;
  }
  if (!alg->digest)
    return false;
  const Bytes digest = alg->digest->digest({tbs});
  keys::Notes notes;
  auto verified = key.verify_noting(*alg, *alg->digest, digest, signature, notes);
  return verified && *verified;
}

std::string Certificate::serial_hex() const {
  std::string out;
  for (const std::uint8_t b : serial)
    out += fmt::format("{:02X}", b);
  return out;
}

// The chain holds pointers to leaf and into pool, so both must outlive it and the pool must not be
// resized meanwhile.
Chain build_chain_noted(const Certificate &leaf, std::span<const Certificate> pool,
                        std::optional<der::Time> at) {
  Chain chain{{&leaf}, std::nullopt};
  while (chain.certificates.size() < max_chain) {
    const Certificate &current = *chain.certificates.back();
    if (current.subject.der == current.issuer.der)
      break;
    const Certificate *found = nullptr;
    std::size_t verified = 0;
    for (const Certificate &candidate : pool) {
      if (candidate.subject.der != current.issuer.der)
        continue;
      // Without this, two authorities that certified each other would be added in turn until the
      // chain reached its maximum length.
      if (std::any_of(chain.certificates.begin(), chain.certificates.end(),
                      [&](const Certificate *c) { return *c == candidate; }))
        continue;
      // A pool of thousands under one subject must not cost thousands of verifications.
      if (verified == max_candidates_per_step)
        break;
      ++verified;
      if (!current.signed_by(candidate.public_key))
        continue;
      // The signature fits but the candidate may not issue. The search goes on, because another
      // certificate with the same subject and key may be allowed to.
      if (const char *problem = x509_issuer_problem(candidate, chain.certificates.size(), at)) {
        chain.note =
            fmt::format("The certificate of {} {}, so it is not used to vouch for {}.",
                        candidate.subject.display_name(), problem, current.subject.display_name());
        continue;
      }
      found = &candidate;
      break;
    }
    if (found == nullptr)
      break;
    chain.certificates.push_back(found);
    // Finding an issuer drops the notes on those refused at this step, so a note that survives
    // belongs to the step where the chain ended.
    chain.note.reset();
  }
  return chain;
}

// A first byte of 0x30 opens a DER sequence and is read as one certificate; other input is read as
// PEM text. One bad block fails the whole load, even after good ones.
std::expected<std::vector<Certificate>, SignError> load_certificates(ByteView bytes) {
  if (!bytes.empty() && bytes[0] == 0x30) {
    SIGN_TRY(one, Certificate::parse(bytes));
    return std::vector<Certificate>{std::move(*one)};
  }
  const std::string text = x509_utf8_lossy(bytes);
  std::vector<Certificate> out;
  std::optional<std::string> block;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    line = x509_trim(line);
    if (line == "-----BEGIN CERTIFICATE-----") {
      // A new opening line discards a block that was never closed. Text outside blocks is ignored.
      block.emplace();
    } else if (block && line == "-----END CERTIFICATE-----") {
      SIGN_TRY(der_bytes, x509_base64(*block));
      SIGN_TRY(cert, Certificate::parse(*der_bytes));
      out.push_back(std::move(*cert));
      block.reset();
    } else if (block) {
      *block += line;
    }
    // For the last line end equals the text size, so start passes it and the loop stops.
    start = end + 1;
  }
  if (out.empty())
    return std::unexpected(x509_bad("no certificate found (expected DER or PEM)"));
  return out;
}

std::string to_pem(const Certificate &certificate) {
  std::string b64;
  const Bytes &d = certificate.der;
  for (std::size_t i = 0; i < d.size(); i += 3) {
    // Bytes missing at the end count as zero here and show as "=" below. A single byte 4D gives
    // 0x4D0000 and is written "TQ==".
    const std::uint32_t chunk = (std::uint32_t{d[i]} << 16) |
                                (i + 1 < d.size() ? std::uint32_t{d[i + 1]} << 8 : 0) |
                                (i + 2 < d.size() ? std::uint32_t{d[i + 2]} : 0);
    b64 += base64_alphabet[(chunk >> 18) & 63];
    b64 += base64_alphabet[(chunk >> 12) & 63];
    b64 += i + 1 < d.size() ? base64_alphabet[(chunk >> 6) & 63] : '=';
    b64 += i + 2 < d.size() ? base64_alphabet[chunk & 63] : '=';
  }
  constexpr std::size_t pem_line = 64;
  std::string out = "-----BEGIN CERTIFICATE-----\n";
  for (std::size_t i = 0; i < b64.size(); i += pem_line) {
    out.append(b64, i, pem_line);
    out += '\n';
  }
  out += "-----END CERTIFICATE-----\n";
  return out;
}

} // namespace folvex_sign::x509
