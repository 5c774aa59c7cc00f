#pragma once
// Form authoring: widget looks, redrawing authored fields and button icons, deleting and
// duplicating fields, new fields with the form dictionary they need, and field properties.
// Everything works on the caller's document in place; authoring unlinks and never destroys, so
// replaced objects stay until a whole-file write drops what nothing reaches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/forms/actions.h"
#include "folvex/forms/af.h"
#include "folvex/forms/appearance.h"
#include "folvex/forms/error.h"
#include "folvex/forms/field.h"
#include "folvex/forms/listing_memo.h"

namespace folvex_forms::author {

using Rgb = std::array<double, 3>;

constexpr double max_border_width = 12; // thicker borders swallow a field's text
constexpr double min_field_side = 4;    // narrower or lower widgets cannot be hit or read
constexpr double max_field_font = 100;  // default-appearance sizes written by da_string

// ---- Widget looks -------------------------------------------------------------------------

// The font of a field's text, by the resource name its default appearance writes.
enum class FieldFont : std::uint8_t { Helvetica, Times, Courier };
std::string_view font_resource(FieldFont font); // "Helv", "TiRo", "Cour"

enum class BorderStyle : std::uint8_t { Solid, Dashed, Beveled, Inset, Underline };
std::string_view style_name(BorderStyle style); // "S", "D", "B", "I", "U"

// A widget's look as the properties dialog shows it.
struct Look {
  std::optional<Rgb> border;
  std::optional<Rgb> background;
  double border_width = 1;
  BorderStyle border_style = BorderStyle::Solid;
  Rgb text_color{0, 0, 0};
  FieldFont font = FieldFont::Helvetica;
  bool operator==(const Look &) const = default;
};

// A colour of a look patch: left as it is, removed, or set.
struct ColorChange {
  struct Unchanged {
    bool operator==(const Unchanged &) const = default;
  };
  struct Remove {
    bool operator==(const Remove &) const = default;
  };
  std::variant<Unchanged, Remove, Rgb> value;
  bool unchanged() const { return std::holds_alternative<Unchanged>(value); }
  const Rgb *set() const { return std::get_if<Rgb>(&value); }
  bool operator==(const ColorChange &) const = default;
};

// A partial change of look; what is not set stays.
struct LookPatch {
  ColorChange border;
  ColorChange background;
  std::optional<double> border_width;
  std::optional<BorderStyle> border_style;
  std::optional<Rgb> text_color;
  std::optional<FieldFont> font;
  bool operator==(const LookPatch &) const = default;
};

// The look and the check style of a field, read from its first widget; never fail.
Look look(const folvex_cos::document::Document &doc, const Field &field);
CheckStyle check_style(const folvex_cos::document::Document &doc, const Field &field);
// Applies the patch's colours, border width and style to the widget's /MK and /BS.
std::expected<void, FormError> patch_widget_look(folvex_cos::document::Document &doc,
                                                 folvex_cos::object::ObjRef widget,
                                                 const LookPatch &patch);
// The default appearance with the patch's font, the size and the patch's text colour put in.
std::string patch_da(std::string_view da, std::optional<double> size, const LookPatch &patch);
// [r g b] as reals, and the RGB colour of a gray, RGB or CMYK array.
folvex_cos::object::Object rgb(const Rgb &color);
std::optional<Rgb> rgb_of(const folvex_cos::document::Document &doc,
                          const folvex_cos::object::Object *object);

// ---- Redrawing and button icons ------------------------------------------------------------

// The background and border of a widget, and the box they are drawn in.
std::pair<std::string, appearance::FormBox> frame_only(const folvex_cos::document::Document &doc,
                                                       const Widget &widget);
// Gives every widget of the field a fresh normal appearance, by the field's kind.
std::expected<void, FormError> redraw_field(folvex_cos::document::Document &doc,
                                            std::string_view name);
// redraw_field of a field already listed by fields_with_adopted: redrawing many fields then
// lists the form once, not once a field.
std::expected<void, FormError> redraw_listed(folvex_cos::document::Document &doc,
                                             const Field &field);
// Makes the image object (width × height pixels) the push button's icon and redraws it.
std::expected<void, FormError> set_button_icon(folvex_cos::document::Document &doc,
                                               std::string_view name,
                                               folvex_cos::object::ObjRef image,
                                               std::uint32_t width, std::uint32_t height);

// ---- The field tree ------------------------------------------------------------------------

// Unlinks the field's widgets from their pages and the field from its parent or /Fields.
std::expected<void, FormError> delete_field(folvex_cos::document::Document &doc,
                                            std::string_view name);
// New widgets of the field on those of the pages that do not show it yet; how many were added.
std::expected<std::size_t, FormError> duplicate_field(folvex_cos::document::Document &doc,
                                                      std::string_view name,
                                                      const std::vector<std::uint64_t> &pages);
// Appends the annotation to the page's /Annots.
std::expected<void, FormError> add_to_page(folvex_cos::document::Document &doc,
                                           folvex_cos::object::ObjRef page,
                                           folvex_cos::object::ObjRef annotation);
// Appends the field to the form dictionary's /Fields.
void add_to_fields(folvex_cos::document::Document &doc, folvex_cos::object::ObjRef form,
                   folvex_cos::object::ObjRef field);
// The base followed by the first number from 1 that no field has as its name or name prefix.
std::string free_name(std::string_view base, const std::vector<Field> &fields);

// ---- New fields ----------------------------------------------------------------------------

// The kinds of new field, each with the settings only creation needs. They stand outside
// NewField so that its variant is complete, and default-constructible, where it is declared.
namespace new_field {
struct Text {
  bool multiline = false;
  bool operator==(const Text &) const = default;
};
struct Date {
  bool operator==(const Date &) const = default;
};
struct CheckBox {
  bool operator==(const CheckBox &) const = default;
};
struct Radio {
  std::string export_value; // the new button's on state
  std::optional<std::string> group;
  bool operator==(const Radio &) const = default;
};
struct Combo {
  std::vector<std::string> options;
  bool editable = false;
  bool operator==(const Combo &) const = default;
};
struct List {
  std::vector<std::string> options;
  bool multi_select = false;
  bool operator==(const List &) const = default;
};
struct Button {
  std::string label;
  bool operator==(const Button &) const = default;
};
struct Image {
  bool operator==(const Image &) const = default;
};
struct Signature {
  bool operator==(const Signature &) const = default;
};
} // namespace new_field

// The kind of field to create.
struct NewField {
  using Text = new_field::Text;
  using Date = new_field::Date;
  using CheckBox = new_field::CheckBox;
  using Radio = new_field::Radio;
  using Combo = new_field::Combo;
  using List = new_field::List;
  using Button = new_field::Button;
  using Image = new_field::Image;
  using Signature = new_field::Signature;
  std::variant<Text, Date, CheckBox, Radio, Combo, List, Button, Image, Signature> value;
  bool operator==(const NewField &) const = default;
};
// The prefix of the names generated for a kind: "Text", "Check Box", "Dropdown", ….
std::string_view name_prefix(const NewField &kind);

// The form dictionary with /Fields, /DA and the Helv, TiRo and Cour fonts; made when missing.
std::expected<folvex_cos::object::ObjRef, FormError>
ensure_form(folvex_cos::document::Document &doc);
// Puts a new field with one widget on the page (zero-based); its full name.
std::expected<std::string, FormError> add_field(folvex_cos::document::Document &doc,
                                                std::uint64_t page, std::array<double, 4> rect,
                                                const NewField &kind,
                                                std::optional<std::string> name);
// A new field's name and the document's field listing after it was added, as
// `fields_with_adopted` gives it.
struct Added {
  std::string name;
  Fields fields;
};
// `add_field` that also gives the listing after the change, found from the one it reads first at
// the cost of the new field where that gives what a fresh listing would.
std::expected<Added, FormError> add_field_listing(folvex_cos::document::Document &doc,
                                                  std::uint64_t page, std::array<double, 4> rect,
                                                  const NewField &kind,
                                                  std::optional<std::string> name);
// A new field's name and the memo of the document's listing after it was added.
struct AddedMemo {
  std::string name;
  std::shared_ptr<ListingMemo> memo;
};
// `add_field_listing` that starts from the listing `before` holds when that memo serves the
// document (taking it over when nothing else holds it), and keeps the listing after the change.
std::expected<AddedMemo, FormError> add_field_memo(folvex_cos::document::Document &doc,
                                                   std::uint64_t page, std::array<double, 4> rect,
                                                   const NewField &kind,
                                                   std::optional<std::string> name,
                                                   std::shared_ptr<ListingMemo> before);
// "/Helv 12 Tf 0 0 0 rg" for the font, colour and size (clamped to 0 to 100).
std::string da_string(FieldFont font, const Rgb &color, double size);
// The refusal carrying the message.
std::unexpected<FormError> invalid(std::string message);

// The JavaScript action of a script, as every form writer stores it: /JS as PDF text.
folvex_cos::object::Dict js_action(std::string_view script);

// ---- Field properties ----------------------------------------------------------------------

// A change of one field's properties; what is absent stays as it is.
struct FieldProps {
  std::optional<std::string> name;    // new partial name
  std::optional<std::string> tooltip; // empty removes it
  std::optional<bool> read_only;
  std::optional<bool> required;
  std::optional<bool> multiline; // text fields only
  std::optional<std::optional<std::size_t>> max_len;
  std::optional<std::vector<std::string>> options;
  std::optional<double> font_size; // 0 is automatic
  std::optional<std::pair<std::size_t, std::array<double, 4>>> rect;
  std::optional<Look> look;
  std::optional<LookPatch> look_patch;
  std::optional<af::Format> format;
  std::optional<af::Validate> validate;
  std::optional<af::Calculate> calculate;
  std::vector<std::pair<std::uint32_t, bool>> flags; // further flags switched on or off
  std::optional<std::uint32_t> alignment;
  std::optional<std::optional<std::string>> default_value;
  std::optional<bool> locked;
  std::optional<std::vector<std::pair<actions::Trigger, actions::FieldAction>>> actions;
  std::optional<CheckStyle> check_style;
  std::optional<std::pair<std::size_t, std::int64_t>> rotation;
  bool operator==(const FieldProps &) const = default;
};

// Checks and writes the request; the field's full name afterwards.
std::expected<std::string, FormError> set_props(folvex_cos::document::Document &doc,
                                                std::string_view name, const FieldProps &props);

} // namespace folvex_forms::author
