#pragma once
// The interface's embedded assets: the line icons (SVG text), the font faces and
// the wordmark pictures (PNG).
#include <cstdint>
#include <span>
#include <string_view>

namespace folvex_ui::assets {

struct Asset {
  std::string_view name;
  const unsigned char* begin;
  const unsigned char* end;
  std::span<const std::uint8_t> bytes() const {
    return {begin, static_cast<std::size_t>(end - begin)};
  }
};

std::span<const Asset> icons();  // by icon name
std::span<const Asset> fonts();  // "Inter", "Inter-Medium", "Inter-SemiBold", "JetBrainsMono"
std::span<const Asset> images();  // "folvex-logo.png", "folvex-logo-white.png"

}  // namespace folvex_ui::assets
