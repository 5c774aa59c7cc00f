#include "folvex/quarn-ui/icons.h"

#include "folvex/cos/utf8.h"

namespace quarn_ui::icons {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out += to;
  }
  if (pos == 0) return;
  out.append(s, pos);
  s = std::move(out);
}

}  // namespace

std::string prepare_svg(std::span<const std::uint8_t> svg, const IconStyle& style) {
  std::string text = folvex_cos::utf8::lossy(
      std::string_view(reinterpret_cast<const char*>(svg.data()), svg.size()));
  replace_all(text, "currentColor", style.color);
  if (style.stroke_width) {
    replace_all(text, "stroke-width=\"2\"", "stroke-width=\"" + *style.stroke_width + "\"");
  }
  return text;
}

SvgIconSet::SvgIconSet(std::span<const NamedSvg> icons, const IconStyle& style,
                       std::string uri_prefix, std::string fallback)
    : uri_prefix_(std::move(uri_prefix)), fallback_(std::move(fallback)) {
  for (const NamedSvg& icon : icons) {
    icons_.insert_or_assign(std::string(icon.name),
                            std::make_shared<const std::string>(prepare_svg(icon.svg, style)));
  }
}

const SvgBytes* SvgIconSet::find(std::string_view name) const {
  auto it = icons_.find(name);
  return it == icons_.end() ? nullptr : &it->second;
}

ImageSource SvgIconSet::source(std::string_view name) const {
  ImageSource out;
  out.address.reserve(uri_prefix_.size() + name.size() + 4);
  out.address.append(uri_prefix_).append(name).append(".svg");
  if (const SvgBytes* bytes = find(name)) {
    out.bytes = *bytes;
  } else if (const SvgBytes* fb = find(fallback_)) {
    out.bytes = *fb;
  } else {
    out.bytes = std::make_shared<const std::string>();
  }
  return out;
}

}  // namespace quarn_ui::icons
