// The recording steps of validation and the check of a signature's byte range and contents.
#include "folvex/sign/validate.h"

#include <cmath>
#include <limits>

namespace folvex_sign::pdf {

// Trust means the identical encoded certificate is in the store; issuers are not consulted here.
bool TrustStore::trusts(const x509::Certificate &certificate) const {
  for (const auto &entry : certificates)
    if (entry.der == certificate.der)
      return true;
  return false;
}

// Decodes hex digits as in a PDF hex string: white space is skipped and an odd last digit is taken
// as followed by 0, so "ABC" gives AB C0. Any other character gives none.
std::optional<Bytes> unhex(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 2 + 1);
  // The first digit of a pair waits here; -1 means none is waiting.
  int high = -1;
  for (const char c : text) {
    int nibble = 0;
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ')
      continue;
    if (c >= '0' && c <= '9')
      nibble = c - '0';
    else if (c >= 'a' && c <= 'f')
      nibble = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      nibble = c - 'A' + 10;
    else
      return std::nullopt;
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
      high = -1;
    }
  }
  if (high >= 0)
    out.push_back(static_cast<std::uint8_t>(high << 4));
  return out;
}

// Replaces the status but keeps earlier messages.
void fail(SignatureInfo &info, std::string message) {
  info.status = SignatureStatus::Invalid;
  info.messages.push_back(std::move(message));
}

// Overwrites any earlier status, Invalid included, so the order of calls matters.
void cannot_check(SignatureInfo &info, const SignError &error) {
  info.status = SignatureStatus::Unknown;
  info.messages.push_back("Folvex can't check this signature yet: " + error.text + ".");
}

// Reads the range as two spans, b bytes from a and d bytes from c, with the hex contents between
// them. The second span may end before the file does, as when an update was appended. On failure
// info already holds the message.
std::optional<CheckedRange> check_range(const folvex_cos::document::Document &doc,
                                        const folvex_cos::object::Dict &signature, ByteView bytes,
                                        const RangeMessages &messages, SignatureInfo &info) {
  const auto numbers = nums(doc, signature, "ByteRange");
  if (!numbers || numbers->size() != 4) {
    fail(info, std::string(messages.no_range));
    return std::nullopt;
  }
  std::array<std::size_t, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = (*numbers)[i];
    // NaN and negative values must go before the cast, which is undefined for them.
    if (std::isnan(x) || x < 0) {
      fail(info, std::string(messages.no_range));
      return std::nullopt;
    }
    // Beyond any file's length: saturate, and the length check below refuses it.
    v[i] = x >= 1.8e19 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(x);
  }
  CheckedRange out{v[0], v[1], v[2], v[3], {}};
  const bool overflows = out.d > std::numeric_limits<std::size_t>::max() - out.c;
  // The order matters: c < b is ruled out before c - b, and overflow before c + d, as both would
  // wrap around. The gap needs at least the two delimiters, which also keeps the indexing below in
  // bounds.
  if (out.a != 0 || out.c < out.b || overflows || out.c + out.d > bytes.size() ||
      out.c - out.b < 2) {
    fail(info, std::string(messages.mismatch));
    return std::nullopt;
  }
  if (bytes[out.b] != '<' || bytes[out.c - 1] != '>') {
    fail(info, std::string(messages.not_delimited));
    return std::nullopt;
  }
  // With b = 100 and c = 110 the digits are the eight bytes from 101 to 108.
  const ByteView gap = bytes.subspan(out.b + 1, out.c - out.b - 2);
  auto decoded = unhex(std::string_view(reinterpret_cast<const char *>(gap.data()), gap.size()));
  if (!decoded) {
    fail(info, std::string(messages.not_hex));
    return std::nullopt;
  }
  out.contents = std::move(*decoded);
  return out;
}

} // namespace folvex_sign::pdf
