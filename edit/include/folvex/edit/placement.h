#pragma once
// Attaching content of our own to an existing page: every stream we add carries a tag in its
// dictionary ("QvMark") so that later edits find exactly what we added, the page's own content
// is wrapped once in a "q"/"Q" pair so a state it leaves open cannot leak into what follows, and
// the small writers every content-adding edit shares (numbers, colours, mark openings, text lines,
// fitted pictures, the resources they name).
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/error.h"
#include "folvex/edit/mark_kind.h"
#include "folvex/model/pages.h"

namespace folvex_edit {

// The kind's name: the tag of its streams and the QvMark of its marked content.
std::string_view mark_name(MarkKind kind);

// The picture of a watermark or background: an image or form XObject already in the document.
struct Picture {
  folvex_cos::object::ObjRef image;
  double width = 0;   // pixels of an image, points of a form
  double height = 0;
  bool is_image = true;  // an image is drawn as a unit square; a form measures width × height
  bool operator==(const Picture&) const = default;
};

// The page's own "Contents" as a list (a direct stream is moved into an object of its own).
std::vector<folvex_cos::object::Object> contents(folvex_cos::document::Document& document,
                                                 folvex_cos::object::ObjRef page);
// The elements of the page dictionary's own "Contents" for reading: an array (or an array
// object) gives its elements, any other value is the only element; none without the entry.
std::vector<folvex_cos::object::Object> content_elements(
    const folvex_cos::document::Document& document, const folvex_cos::object::Dict& page);
// The element's QvMark name, when it has one.
std::optional<std::string> stream_tag(const folvex_cos::document::Document& document,
                                      const folvex_cos::object::Object& element);
// A dictionary holding only QvMark with the tag.
folvex_cos::object::Dict tagged(std::string_view tag);

// Adds the content as a stream of its own with the tag: first in "Contents" when prepending,
// else last, after the wrap pair made the first time untagged content is followed.
std::expected<void, EditError> place_tagged(folvex_cos::document::Document& document,
                                            folvex_cos::object::ObjRef page, std::string_view tag,
                                            std::string content, bool prepend);

// Gives the page direct Resources with QvHelv (and QvTimes / QvCour when the content names
// them) and, with an opacity, the graphics state QvGS{opacity × 100}.
std::expected<void, EditError> add_resources(folvex_cos::document::Document& document,
                                             const folvex_model::pages::Page& page,
                                             std::optional<double> opacity,
                                             std::optional<std::string_view> content);
// Names the picture QvPic{object number} among the page's XObjects.
std::expected<void, EditError> add_picture_resource(folvex_cos::document::Document& document,
                                                    folvex_cos::object::ObjRef page,
                                                    const Picture& picture);

// A number of added content: at most three decimals, trailing zeros dropped, "0" for a value
// below 0.0005 in magnitude or not finite.
std::string n(double value);
// "r g b rg" with each component clamped to 0..1.
std::string rgb(double red, double green, double blue);
// "q", the artifact opening with the kind's QvMark, and the matrix as "cm"; each line ended.
std::string begin(MarkKind kind, std::string_view subtype, const std::array<double, 6>& matrix);
// "1 0 0 1 x y Tm (text) Tj" in WinAnsiEncoding, ended by a newline.
std::string text_op(std::string_view text, double x, double y);
// The picture centred on the page (moved by the shifts), fitted, scaled and turned.
std::string picture(const Picture& picture, double page_width, double page_height, double scale,
                    double rotation, double x_shift, double y_shift);

// The page's view matrix as six numbers.
std::array<double, 6> view_numbers(const folvex_model::pages::Page& page,
                                   const folvex_cos::document::Document& document);

}  // namespace folvex_edit
