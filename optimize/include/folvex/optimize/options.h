#pragma once
// What one optimisation run is told and what it answers: the options with the settings of each
// image class, the progress stages and callback, the error and the report of counters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include <fmt/core.h>

#include "folvex/cos/error.h"

namespace folvex_optimize {

// How a replaced image is encoded.
struct Compression {
  struct Jpeg {
    std::uint8_t quality = 60; // 0 counts as 1, above 100 as 100
    friend bool operator==(const Jpeg &, const Jpeg &) = default;
  };
  struct Zip {
    friend bool operator==(const Zip &, const Zip &) = default;
  };
  // Only images that must be resampled, in their own kind of encoding.
  struct Retain {
    friend bool operator==(const Retain &, const Retain &) = default;
  };
  std::variant<Jpeg, Zip, Retain> value = Jpeg{};

  static Compression jpeg(std::uint8_t quality) { return {Jpeg{quality}}; }
  static Compression zip() { return {Zip{}}; }
  static Compression retain() { return {Retain{}}; }
  friend bool operator==(const Compression &, const Compression &) = default;
};

// JPEG qualities the optimise dialog offers by name.
constexpr std::uint8_t quality_minimum = 25;
constexpr std::uint8_t quality_low = 45;
constexpr std::uint8_t quality_medium = 60;
constexpr std::uint8_t quality_high = 80;
constexpr std::uint8_t quality_maximum = 95;

struct ImageSettings {
  double target_ppi = 150; // "Bicubic downsampling to"
  double above_ppi = 225;  // "for images above": resampled only when strictly above
  Compression compression = Compression::jpeg(quality_medium);
  bool downsample = true;
  friend bool operator==(const ImageSettings &, const ImageSettings &) = default;
};

struct OptimizeOptions {
  ImageSettings colour;                  // three colour components
  ImageSettings grey;                    // one colour component
  bool discard_thumbnails = true;        // "Discard embedded page thumbnails"
  bool discard_alternates = true;        // "Discard alternate images"
  bool discard_tags = false;             // "Discard document tags"
  bool discard_print_settings = false;   // "Discard embedded print settings"
  bool flate_streams = true;             // "Use Flate to encode streams that are not encoded"
  bool remove_invalid_links = true;      // "Remove invalid links and bookmarks"
  bool remove_unreferenced_dests = true; // "Remove unreferenced named destinations"
  friend bool operator==(const OptimizeOptions &, const OptimizeOptions &) = default;
};

// The settings of "Reduce file size" and of the action runner's optimisation step.
OptimizeOptions reduce_file_size_defaults();

// What the progress callback is told.
struct Stage {
  // Image `done` (from 0) of `total` is next; once more with done == total at the stage's end.
  struct Images {
    std::size_t done = 0;
    std::size_t total = 0;
    friend bool operator==(const Images &, const Images &) = default;
  };
  // The stages after the images.
  struct Cleanup {
    friend bool operator==(const Cleanup &, const Cleanup &) = default;
  };
  std::variant<Images, Cleanup> value;
  friend bool operator==(const Stage &, const Stage &) = default;
};

// Answers true to go on, false to cancel; never kept beyond the call it is passed to.
using Progress = std::function<bool(const Stage &)>;

struct OptimizeError {
  enum class Kind {
    NoPageTree, // "the document has no page tree"
    Cos,        // the object layer's error, unchanged
    Cancelled,  // "the optimization was cancelled"
  };
  Kind kind = Kind::NoPageTree;
  folvex_cos::CosError cos; // Cos

  static OptimizeError no_page_tree() { return {}; }
  static OptimizeError cancelled() { return {Kind::Cancelled, {}}; }
  static OptimizeError from_cos(folvex_cos::CosError error) {
    return {Kind::Cos, std::move(error)};
  }

  std::string message() const;
  bool operator==(const OptimizeError &) const = default;
};

// Why the image stage left a drawn image exactly as it was.
enum class LeftAlone : std::uint8_t {
  ColourSpace, // neither grey nor RGB (indexed, CMYK, Lab, separations, patterns)
  Decode,      // a /Decode other than the identity
  Masked,      // a /Mask, or an image mask itself
  Bits,        // not 8 bits per component
  Encoding,    // a filter the stage cannot re-encode (JPEG 2000, JBIG2, CCITT fax…)
  Size,        // no usable width and height, or more pixels than the stage takes on
};
inline constexpr std::size_t left_alone_kinds = 6;

struct OptimizeReport {
  std::size_t images_found = 0;        // drawn image streams, soft masks excluded
  std::size_t images_downsampled = 0;  // replaced with other pixel dimensions
  std::size_t images_recompressed = 0; // replaced at the same dimensions
  std::size_t image_bytes_before = 0;  // stored data of the replaced images, before
  std::size_t image_bytes_after = 0;   // and after (soft masks not counted)
  std::size_t thumbnails_removed = 0;
  std::size_t alternates_removed = 0;
  std::size_t print_settings_removed = 0; // viewer-preference keys
  std::size_t streams_encoded = 0;        // by the Flate pass
  std::size_t links_removed = 0;
  std::size_t bookmarks_fixed = 0;
  std::size_t dests_removed = 0;
  std::size_t unused_removed = 0; // XObject resource entries
  bool tags_removed = false;
  // Drawn images that the image stage never tried, counted by LeftAlone.
  std::array<std::size_t, left_alone_kinds> images_left{};
  friend bool operator==(const OptimizeReport &, const OptimizeReport &) = default;
};

} // namespace folvex_optimize

template <> struct fmt::formatter<folvex_optimize::OptimizeError> : fmt::formatter<std::string> {
  fmt::format_context::iterator format(const folvex_optimize::OptimizeError &e,
                                       fmt::format_context &ctx) const;
};
