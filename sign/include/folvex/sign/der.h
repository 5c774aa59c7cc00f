#pragma once
// Reading DER (with opt-in BER forms) as views into the caller's buffer, small DER encoders,
// and the UTC time of certificates and signatures.
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/sign/error.h"

namespace folvex_sign {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

} // namespace folvex_sign

namespace folvex_sign::der {

constexpr int max_ber_nesting = 48;         // indefinite lengths within one measurement
constexpr int max_octet_segment_depth = 15; // deepest constructed OCTET STRING segment level

struct Time;
class Octets;

// One element as read: views into the caller's buffer, which must outlive it.
struct Tlv {
  std::uint8_t tag = 0;
  ByteView contents;
  ByteView encoding;
  bool ber = false; // BER forms accepted here and below

  // One element from the front of bytes, and the bytes after it.
  static std::expected<std::pair<Tlv, ByteView>, SignError> read(ByteView bytes, bool ber);
  // One element that fills bytes.
  static std::expected<Tlv, SignError> only(ByteView bytes, bool ber);

  std::expected<std::vector<Tlv>, SignError> children() const;
  std::expected<Tlv, SignError> expect(std::uint8_t tag, std::string_view label) const;
  std::expected<std::string, SignError> oid() const;
  std::expected<std::uint64_t, SignError> u64() const;
  std::expected<ByteView, SignError> bits() const;
  std::expected<Octets, SignError> join(std::string_view label) const;
  std::optional<std::string> text() const;
  std::expected<Time, SignError> time() const;
};

// The octets of an OCTET STRING: borrowed from the input, or joined from BER segments.
class Octets {
public:
  explicit Octets(ByteView borrowed) : view_(borrowed) {}
  explicit Octets(Bytes joined) : owned_(std::move(joined)), view_(owned_), owns_(true) {}
  Octets(const Octets &o)
      : owned_(o.owned_), view_(o.owns_ ? ByteView(owned_) : o.view_), owns_(o.owns_) {}
  Octets(Octets &&o) noexcept
      : owned_(std::move(o.owned_)), view_(o.owns_ ? ByteView(owned_) : o.view_), owns_(o.owns_) {}
  Octets &operator=(Octets o) noexcept {
    owned_ = std::move(o.owned_);
    owns_ = o.owns_;
    view_ = owns_ ? ByteView(owned_) : o.view_;
    return *this;
  }
  ByteView bytes() const { return view_; }

private:
  Bytes owned_;
  ByteView view_;
  bool owns_ = false;
};

// A calendar time in UTC, compared field by field.
struct Time {
  std::uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

  static Time from_unix(std::int64_t seconds);
  static std::optional<Time> from_pdf(std::string_view text);
  // UTCTime for 1950 to 2049, GeneralizedTime otherwise.
  Bytes encode() const;
  // "2024.03.07 09:05:00 UTC"
  std::string display() const;
  auto operator<=>(const Time &) const = default;
};

Bytes tlv(std::uint8_t tag, ByteView contents);
Bytes seq(std::span<const Bytes> parts);
Bytes seq(std::initializer_list<ByteView> parts);
Bytes set_of(std::span<const Bytes> parts);
Bytes uint(ByteView big_endian);
Bytes null();
Bytes bit_string(ByteView bytes);
// For the system's own constant identifiers; outside text goes through try_oid.
Bytes oid(std::string_view dotted);
std::expected<Bytes, SignError> try_oid(std::string_view dotted);
Bytes algorithm(std::string_view oid_text, std::optional<ByteView> params);

} // namespace folvex_sign::der
