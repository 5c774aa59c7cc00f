/*
 * Puts a fixed set of authored fields on the first page of the caller's document and returns the
 * rectangles they were given, so that drawing and checking work from the same coordinates. The
 * picture is stored first because the image button's icon refers to it; the check boxes and the
 * radio button are each added and then given a value with no scripts run. The document must
 * already have a page. The first failure ends the work, and fields added before it stay in the
 * document.
 */
#pragma once
// The authored fields whose looks other readers and the program's window are checked against:
// a push button with a caption, an image button showing a 2 × 1 red picture, a signature field,
// six checked check boxes, one of each check style, and a chosen radio button, on the first page.
#include <array>
#include <expected>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/forms/author.h"
#include "folvex/forms/write.h"

namespace folvex_forms_tests {

// The single rectangles are fixed here, while checks starts empty and is filled in style order, so
// checks[i] is the box drawn with style i.
struct AuthoredLooks {
  std::array<double, 4> button{50, 700, 150, 730};
  std::array<double, 4> image{200, 680, 260, 740};
  std::array<double, 4> signature{300, 690, 450, 730};
  std::vector<std::array<double, 4>> checks;
  std::array<double, 4> radio{360, 600, 390, 630};
};

// Adds the fields; the first failure's message.
inline std::expected<AuthoredLooks, std::string> author_looks(folvex_cos::document::Document &doc) {
  namespace author = folvex_forms::author;
  using folvex_cos::object::Object;
  using NewField = author::NewField;
  AuthoredLooks looks;
  const auto fail = [](const folvex_forms::FormError &e) { return std::unexpected(e.message()); };
  folvex_cos::object::Dict image;
  for (const auto &[key, value] : {std::pair<std::string, Object>{"Type", Object::name("XObject")},
                                   {"Subtype", Object::name("Image")},
                                   {"Width", Object(2)},
                                   {"Height", Object(1)},
                                   {"ColorSpace", Object::name("DeviceRGB")},
                                   {"BitsPerComponent", Object(8)}})
    image.set(key, value);
  // Two pixels of three bytes each, as /Width, /Height, the RGB colour space and 8 bits per
  // component require: 2 × 1 × 3 = 6.
  const std::uint8_t red[] = {255, 0, 0, 255, 0, 0};
  const auto picture = doc.add(Object(folvex_cos::object::Stream::flate(image, red)));
  if (auto r = author::add_field(doc, 0, looks.button, {NewField::Button{"Press"}}, {}); !r)
    return fail(r.error());
  // Named explicitly because the icon is set by field name just below. The other fields pass no
  // name, and where one is needed later the name returned by add_field is used.
  if (auto r = author::add_field(doc, 0, looks.image, {NewField::Image{}}, "Picture"); !r)
    return fail(r.error());
  // The size must repeat that of the image dictionary, since the icon's form takes its dimensions
  // from these arguments.
  if (auto r = author::set_button_icon(doc, "Picture", picture, 2, 1); !r)
    return fail(r.error());
  if (auto r = author::add_field(doc, 0, looks.signature, {NewField::Signature{}}, {}); !r)
    return fail(r.error());
  // Boxes 20 wide stand 40 apart: the last one, style 5, runs from x = 250 to 270, so no two
  // touch.
  for (int style = 0; style < 6; ++style) {
    const double x = 50 + 40 * style;
    looks.checks.push_back({x, 600, x + 20, 620});
    const auto name = author::add_field(doc, 0, looks.checks.back(), {NewField::CheckBox{}}, {});
    if (!name)
      return fail(name.error());
    author::FieldProps props;
    props.check_style = author::CheckStyle{static_cast<author::CheckStyle::Value>(style)};
    if (auto r = author::set_props(doc, *name, props); !r)
      return fail(r.error());
    folvex_forms::scripting::NoScripts none;
    if (auto r =
            folvex_forms::set_value_with(doc, *name, {folvex_forms::FieldValue::Check{true}}, none);
        !r)
      return fail(r.error());
  }
  // The value chosen below has to be this button's own name, Choice1.
  const auto radio = author::add_field(doc, 0, looks.radio, {NewField::Radio{"Choice1", {}}}, {});
  if (!radio)
    return fail(radio.error());
  folvex_forms::scripting::NoScripts none;
  if (auto r = folvex_forms::set_value_with(doc, *radio,
                                            {folvex_forms::FieldValue::Radio{"Choice1"}}, none);
      !r)
    return fail(r.error());
  return looks;
}

} // namespace folvex_forms_tests
