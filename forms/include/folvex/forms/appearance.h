#pragma once
// Field appearances: what the listing and the appearance builders read of a widget's look, and
// the normal appearances drawn for text, choice, check-box and radio widgets.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/fonts/cmap.h"
#include "folvex/fonts/pdf.h"
#include "folvex/forms/field.h"

namespace folvex_forms::appearance {

constexpr double max_da_size = 300; // larger default-appearance sizes are capped here
constexpr double min_auto_size = 4; // automatic sizes never go below this
constexpr double max_auto_size = 12;
constexpr double line_gap = 1.15;   // a line's height as a multiple of the font size
constexpr double text_inset = 2;    // between the border and the text

// A widget's rotation from /MK /R: 0, 90, 180 or 270.
std::int64_t mk_rotation(const folvex_cos::document::Document &doc,
                         const folvex_cos::object::Dict &widget);

// A number as content streams write it: three decimals at most, no trailing zeros, never "-0".
std::string n(double x);

// A parsed default appearance string.
struct DefaultAppearance {
  std::string font = "Helv"; // resource name without its slash
  std::string color = "0 g"; // a complete fill-colour operator
  double size = 0;           // 0 is automatic; never negative, never above 300
  bool operator==(const DefaultAppearance &) const = default;
};
DefaultAppearance parse_da(std::string_view da);

// The fill-colour operator of /MK's "BG" or "BC" array; none for another count of numbers.
std::optional<std::string> color_array(const folvex_cos::document::Document &doc,
                                       const folvex_cos::object::Dict *mk, std::string_view key);
// The stroking counterpart of a fill-colour operator ("0 G" when it is not one).
std::string stroke_op(std::string_view fill);

// The geometry of one appearance XObject, in drawing space (after a quarter-turn swap).
struct FormBox {
  std::optional<std::array<double, 6>> matrix;
  double width = 0;
  double height = 0;
  bool operator==(const FormBox &) const = default;
};
// The box of a widget: its normalised rectangle (at least 1 × 1) turned by its /MK /R.
FormBox widget_box(const folvex_cos::document::Document &doc,
                   const folvex_cos::object::Dict &widget, const std::array<double, 4> &rect);
// Sets /BBox and, with a matrix, /Matrix, as reals.
void set_form_box(folvex_cos::object::Dict &dict, const FormBox &box);

// Background, border and bevel of a widget, and the border width its text inset counts from.
struct Frame {
  std::string content;
  double border = 0;
};
Frame frame(const folvex_cos::document::Document &doc, const folvex_cos::object::Dict &widget,
            double w, double h);

// How a field's text is encoded and measured.
struct FontText {
  struct Standard {};
  struct Simple {
    folvex_fonts::pdf::Metrics metrics;
  };
  struct Cjk {
    folvex_fonts::UnicodeCMap cmap;
  };
  std::variant<Standard, Simple, Cjk> kind;

  bool can_encode(std::string_view text) const;
  // The font's codes of the text; none when the font cannot show it.
  std::optional<std::string> encode(std::string_view text) const;
  double width(std::string_view text, double size) const;
  bool is_cjk() const { return std::holds_alternative<Cjk>(kind); }
};

namespace faces {
class FaceFonts;
}

// While one is alive, the appearances drawn on this thread for the document take the characters
// the standard font cannot show from the built-in faces; the faces' fonts (a subset each, with a
// ToUnicode map) are written into the document once, when the outermost batch ends. Without a
// batch such characters are drawn as "?".
class FaceBatch {
public:
  explicit FaceBatch(folvex_cos::document::Document &doc);
  FaceBatch(const FaceBatch &) = delete;
  FaceBatch &operator=(const FaceBatch &) = delete;
  ~FaceBatch();

private:
  std::unique_ptr<faces::FaceFonts> own_; // none inside an outer batch for the same document
  faces::FaceFonts *outer_ = nullptr;
};

// The normal appearance of a text, combo-box or list-box widget showing the values; other kinds
// are drawn as a single-line text of their first value. Not yet added to the document; the
// faces' fonts it refers to are (see FaceBatch).
folvex_cos::object::Stream field_appearance_as(const folvex_cos::document::Document &doc,
                                               const Field &field, const Widget &widget,
                                               const std::vector<std::string> &values,
                                               bool formatted);

// When the form asks viewers to make appearances (/NeedAppearances true): a copy of the document
// in which the text, combo-box and list-box widgets on the given pages show their fields' values
// (an appearance written since the opening is kept); none when the form does not ask or no
// widget was drawn. For display only: the document itself is not changed.
std::optional<folvex_cos::document::Document>
with_asked_appearances(const folvex_cos::document::Document &doc,
                       std::span<const folvex_cos::object::ObjRef> pages);

// Adds the on and off XObjects of a check-box or radio widget and returns /N << /on … /Off … >>.
folvex_cos::object::Dict check_box_states(folvex_cos::document::Document &doc,
                                          const Widget &widget, FieldKind kind,
                                          std::string_view on_state);

} // namespace folvex_forms::appearance

namespace folvex_forms::author {

// A form XObject of the box over the content and resources, Flate-compressed; not yet added.
folvex_cos::object::Stream form_stream(const appearance::FormBox &box, std::string content,
                                       folvex_cos::object::Dict resources);

// The mark of a check box or radio button, kept as a ZapfDingbats caption in /MK /CA.
struct CheckStyle {
  enum Value : std::uint8_t { Check, Circle, Cross, Diamond, Square, Star };
  Value value = Check;

  // The widget's style; Circle for radio buttons and Check for the rest when it names none.
  static CheckStyle of_widget(const folvex_cos::document::Document &doc,
                              const folvex_cos::object::Dict &widget, FieldKind kind);
  // The one-character caption of the style.
  static std::string_view code(CheckStyle style);
  bool operator==(const CheckStyle &) const = default;
};

} // namespace folvex_forms::author
