#pragma once
// The PDF values the XFA page and widget writers repeat: numbers and colours of content streams,
// the standard fonts' dictionaries, an empty form XObject, check-box state names, JavaScript
// actions, and the frame header of JPEG pictures they embed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/xfa/model.h"

namespace folvex_xfa::pdf {

struct JpegInfo {
  std::uint32_t width = 0, height = 0;
  std::uint8_t components = 0;
  bool adobe = false; // an APP14 "Adobe" segment came before the frame header
};

// The first start-of-frame header of a JPEG, scanning at most 9,999 steps.
std::optional<JpegInfo> jpeg_info(std::span<const std::uint8_t> bytes);

// A number for a content stream: at most 3 decimals, no trailing zeros, "0" below 0.0005.
std::string n(double x);
// "r g b" of the colour's components, each by n.
std::string rgb(const model::Color &color);

// The standard fonts with the resource names the writers give them.
struct StandardFont {
  const char *resource; // "Helv"
  const char *base;     // "Helvetica"
};
inline constexpr StandardFont standard_fonts[] = {
    {"Helv", "Helvetica"},      {"HeBo", "Helvetica-Bold"},
    {"HeOb", "Helvetica-Oblique"}, {"HeBO", "Helvetica-BoldOblique"},
    {"Cour", "Courier"},        {"CoBo", "Courier-Bold"},
    {"CoOb", "Courier-Oblique"}, {"CoBO", "Courier-BoldOblique"},
    {"TiRo", "Times-Roman"},    {"TiBo", "Times-Bold"},
    {"TiIt", "Times-Italic"},   {"TiBI", "Times-BoldItalic"},
};
// The font of check-box and radio-button marks.
inline constexpr StandardFont dingbats = {"ZaDb", "ZapfDingbats"};

// A direct Type 1 font dictionary with WinAnsiEncoding.
folvex_cos::object::Dict standard_font(std::string_view base);
// Adds an empty form XObject with the box [0 0 width height] and gives its reference.
folvex_cos::object::ObjRef empty_form(folvex_cos::document::Document &doc, double width,
                                      double height);
// The on-state name of a check box or radio button for a value: never "Off", never empty.
std::string state_name(std::string_view value);
// A direct JavaScript action running the script.
folvex_cos::object::Dict js_action(std::string_view script);

} // namespace folvex_xfa::pdf
