#pragma once
// A print-ready file's PDF/X identification (output intents, version, conformance, trapping):
// read from one document, compared with another's, and written into a new document with a fresh
// XMP packet.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/copier.h"
#include "folvex/organize/error.h"

namespace folvex_organize::pdfx {

constexpr std::uint64_t max_profile_bytes = 67108864;   // one decoded output profile
constexpr std::uint64_t max_profiles_bytes = 268435456; // every profile of one document
constexpr std::uint64_t max_metadata_bytes = 67108864;

struct OutputIntentRecord {
  std::string subtype;
  std::string condition;
  std::array<std::uint8_t, 32> profile_digest{}; // SHA-256 of the profile bytes
  bool profile_read = true; // false when the budget ran out: such a record equals nothing
  friend bool operator==(const OutputIntentRecord &, const OutputIntentRecord &) = default;
};

struct PrintStandard {
  std::vector<OutputIntentRecord> records;
  std::optional<folvex_cos::object::Object> output_intents; // as the catalog writes it
  std::optional<std::string> version;
  std::optional<std::string> conformance;
  std::optional<std::string> trapped;
  bool metadata = false;

  static PrintStandard of(const folvex_cos::document::Document &document);
  bool same_as(const PrintStandard &other) const;
};

// Writes the identification into the target; the map holds the source objects already copied.
std::expected<void, OrganizeError> carry(folvex_cos::document::Document &target,
                                         const folvex_cos::document::Document *source,
                                         const PrintStandard &standard, import::RefMap references);
std::string packet(const folvex_cos::document::Document &target, const PrintStandard &standard,
                   std::string_view version);
std::string esc(std::string_view text);
std::string unescape(std::string_view text);
std::optional<std::string> xmp_value(std::string_view xmp, std::string_view property);

} // namespace folvex_organize::pdfx
