#pragma once
// Writing a laid-out XFA form into its PDF: the pages replace the page tree, every widget becomes
// an interactive-form field, pictures are stored once and reused by their SHA-256 across
// renderings, signed signatures are carried over, and a small record of the rendering is left
// in the AcroForm so that a document laid out before is known as such.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/fonts/fallback.h"
#include "folvex/xfa/error.h"
#include "folvex/xfa/layout.h"
#include "folvex/xfa/pdf.h"

namespace folvex_xfa {

// What a rendering reports: its warnings, what it wrote, and how much XFA text it read.
struct Report {
  std::vector<std::string> warnings;
  std::uint64_t pages = 0;
  std::uint64_t fields = 0;
  std::uint64_t packet_bytes = 0;
};

} // namespace folvex_xfa

namespace folvex_xfa::pdf {

constexpr std::size_t max_image_digests = 1000;
constexpr std::size_t max_layout_warnings = 100;

using Digest = std::array<std::uint8_t, 32>;

// A signature kept from the document: its /V as stored and its appearance, when it has one.
struct Signed {
  folvex_cos::object::Object value;
  std::optional<folvex_cos::object::Object> appearance;
};

// The writer's state for one rendering.
struct Emitter {
  folvex_cos::document::Document &doc;
  std::vector<folvex_cos::object::ObjRef> fields; // new top-level fields, in creation order
  std::vector<std::string> warnings;
  std::map<Digest, folvex_cos::object::ObjRef> images;
  std::map<std::string, std::pair<folvex_cos::object::ObjRef,
                                  std::vector<folvex_cos::object::ObjRef>>>
      radio_groups;
  std::map<std::string, std::string> radio_on; // group → on-state name of its chosen button
  std::map<std::string, Signed> signed_fields; // by SOM expression
  std::uint64_t field_count = 0;
  // Digests by the picture bytes they were taken of (shared by every item showing them, alive
  // while the form is written): a picture on many pages or fields is hashed once.
  std::map<const void *, Digest> digests;
  // The built-in faces drawing what the standard fonts cannot: each one's resource name, its
  // font object (reserved when first drawn with, written by `embed_faces` once every page is
  // out) and the glyphs drawn with it.
  struct FaceFont {
    std::string resource;
    folvex_cos::object::ObjRef ref;
    std::map<std::uint32_t, std::string> glyphs; // glyph id to its text
  };
  std::map<const folvex_fonts::fallback::Face *, FaceFont> faces;

  // The content of a text run: what the standard font cannot show is drawn with the built-in
  // faces. The standard font it uses is added to `standard` (resource → base font), the faces'
  // fonts to `face_resources`.
  std::string text_run(const layout::TextRun &run, double page_height,
                       std::map<std::string, const char *> &standard,
                       folvex_cos::object::Dict &face_resources);
  // Writes the faces' fonts, each a subset of its face.
  void embed_faces();

  // Writes one page under the parent page-tree node and gives its reference.
  std::expected<folvex_cos::object::ObjRef, XfaError> page(const layout::Page &page,
                                                           folvex_cos::object::ObjRef parent);
  // "/HeBo 10 Tf 0 0 0 rg": the default appearance of a widget's text style.
  std::string da(const text::Style &style) const;
  // Writes one widget (a radio button as a kid of its group) on the page and gives its reference.
  folvex_cos::object::ObjRef widget(const layout::Widget &widget, std::uint32_t page,
                                    double page_height);
};

// The resource name of a family and style in the standard font table.
const StandardFont &font_for(text::Family family, bool bold, bool italic);

struct Written {
  std::vector<std::string> warnings; // the writer's own: pictures left out
  std::uint64_t pages = 0, fields = 0;
};

// Replaces the document's pages by the laid-out form's and merges its fields into the AcroForm.
// On error the document may be partly changed; the caller drops it.
std::expected<Written, XfaError> write_form(folvex_cos::document::Document &doc,
                                            const layout::Form &form);

// The report an earlier rendering left in the document, or nothing.
std::optional<Report> existing_layout(const folvex_cos::document::Document &doc);

} // namespace folvex_xfa::pdf
