#pragma once
// A set of SVG icons prepared once for tinting: every "currentColor" becomes one colour (white,
// so that the tint alone gives the drawn colour) and the default stroke width may be replaced.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quarn_ui::icons {

using SvgBytes = std::shared_ptr<const std::string>;

struct IconStyle {
  std::string color;                        // replaces every "currentColor"
  std::optional<std::string> stroke_width;  // replaces the value of each stroke-width="2"
};

// What to rasterise and where its texture is cached: the address carries the requested name.
struct ImageSource {
  std::string address;
  SvgBytes bytes;
};

struct NamedSvg {
  std::string_view name;
  std::span<const std::uint8_t> svg;
};

class SvgIconSet {
 public:
  // A later icon of the same name replaces an earlier one. Invalid UTF-8 becomes U+FFFD.
  SvgIconSet(std::span<const NamedSvg> icons, const IconStyle& style, std::string uri_prefix,
             std::string fallback);

  // Address prefix + name + ".svg"; the named icon's bytes, else the fallback's, else empty.
  ImageSource source(std::string_view name) const;
  // The prepared bytes of a name, or null.
  const SvgBytes* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  std::size_t size() const { return icons_.size(); }
  const std::string& fallback() const { return fallback_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, SvgBytes, Hash, std::equal_to<>> icons_;
  std::string uri_prefix_;
  std::string fallback_;
};

// The SVG text with the style's replacements applied (exposed for tests).
std::string prepare_svg(std::span<const std::uint8_t> svg, const IconStyle& style);

}  // namespace quarn_ui::icons
