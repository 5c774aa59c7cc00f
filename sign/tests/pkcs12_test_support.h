#pragma once
// What the digital-ID tests share: identities made by our own key and certificate code, the
// openssl command with its diagnostics captured, and DER pieces of hand-built PKCS#12 files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folvex/sign/pkcs12.h"
#include "folvex/sign/pkcs12_pbe.h"
#include "sign_test_support.h"

namespace p12_test {

using namespace folvex_sign;

constexpr std::string_view oid_data = "1.2.840.113549.1.7.1";
constexpr std::string_view oid_encrypted_data = "1.2.840.113549.1.7.6";
constexpr std::string_view oid_key_bag = "1.2.840.113549.1.12.10.1.1";
constexpr std::string_view oid_shrouded_key_bag = "1.2.840.113549.1.12.10.1.2";
constexpr std::string_view oid_cert_bag = "1.2.840.113549.1.12.10.1.3";
constexpr std::string_view oid_x509 = "1.2.840.113549.1.9.22.1";
constexpr std::string_view oid_local_key_id = "1.2.840.113549.1.9.21";
constexpr std::string_view oid_friendly_name = "1.2.840.113549.1.9.20";

// openssl with its standard error merged into the output, as its -info lines go there; the
// arguments reach it as a list through the shell's "$@", never parsed by the shell.
inline folvex_testing::ToolResult openssl_all(std::vector<std::string> args) {
  args.insert(args.begin(), {"sh", "-c", "exec openssl \"$@\" 2>&1", "sh"});
  return folvex_testing::run_tool(args);
}

// A new P-256 identity with a self-signed certificate for the common name.
inline pkcs12::DigitalId new_identity(std::string_view common_name) {
  auto key = keys::PrivateKey::generate_p256();
  EXPECT_TRUE(key);
  auto cert =
      x509::Certificate::self_signed(x509::Name::build(common_name, "", "", "", ""), *key,
                                     der::Time{2025, 1, 1, 0, 0, 0}, 2, sign_test::hex("0102"));
  EXPECT_TRUE(cert);
  return pkcs12::DigitalId{std::move(*key), std::move(*cert), {}, std::string(common_name)};
}

inline Bytes octets(ByteView bytes) { return der::tlv(0x04, bytes); }
inline Bytes explicit0(ByteView inner) { return der::tlv(0xA0, inner); }

// An attribute of a bag: SEQUENCE { OID, SET { value } }.
inline Bytes attribute(std::string_view oid, const Bytes &value) {
  return der::seq({der::oid(oid), der::tlv(0x31, value)});
}

inline Bytes bmp_string(std::string_view text) {
  Bytes units = pkcs12::bmp(text);
  units.resize(units.size() - 2);
  return der::tlv(0x1E, units);
}

// A SafeBag; attributes (the members of the SET) only when given.
inline Bytes safe_bag(std::string_view bag_id, const Bytes &value,
                      const std::vector<Bytes> &attributes = {}) {
  if (attributes.empty())
    return der::seq({der::oid(bag_id), explicit0(value)});
  Bytes members;
  for (const Bytes &a : attributes)
    members.insert(members.end(), a.begin(), a.end());
  return der::seq({der::oid(bag_id), explicit0(value), der::tlv(0x31, members)});
}

inline Bytes key_bag(const keys::PrivateKey &key, const std::vector<Bytes> &attributes = {}) {
  return safe_bag(oid_key_bag, key.pkcs8, attributes);
}

inline Bytes cert_bag(ByteView certificate, const std::vector<Bytes> &attributes = {}) {
  return safe_bag(oid_cert_bag, der::seq({der::oid(oid_x509), explicit0(octets(certificate))}),
                  attributes);
}

// A plain ContentInfo of the bags.
inline Bytes data_info(const std::vector<Bytes> &bags) {
  return der::seq({der::oid(oid_data), explicit0(octets(der::seq(bags)))});
}

// A PFX of the ContentInfos with the MacData when given (none: no integrity check).
inline Bytes pfx(const std::vector<Bytes> &content_infos, const Bytes &mac_data = {}) {
  const Bytes auth_safe = der::seq(content_infos);
  const Bytes auth_info = der::seq({der::oid(oid_data), explicit0(octets(auth_safe))});
  if (mac_data.empty())
    return der::seq({der::uint(Bytes{3}), auth_info});
  return der::seq({der::uint(Bytes{3}), auth_info, mac_data});
}

inline std::string text_of(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }
inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

} // namespace p12_test
