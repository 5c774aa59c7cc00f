#pragma once
// How every content edit reads a page: the page record, its content streams as decoded bytes,
// entering form XObjects, the interpreter's text state and the fill colour of a state. Reading
// never fails on damaged data; only a missing page is an error.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/content/matrix.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/error.h"
#include "folvex/fonts/pdf.h"
#include "folvex/model/pages.h"

namespace folvex_edit::text {

using folvex_content::Matrix;
using folvex_content::Op;

constexpr std::uint64_t content_limit = 1073741824;  // 1 GiB of decoded content: beyond is a bomb
constexpr std::size_t max_forms = 4096;              // forms entered in one walk of a page
constexpr std::size_t max_form_depth = 12;           // referenced forms nested inside each other
constexpr std::size_t max_saved_states = 1024;  // "q" copies kept; a stream of "q" costs no more

// The zero-based page; NoPage past the end.
std::expected<folvex_model::pages::Page, EditError> page_dict(
    const folvex_cos::document::Document& document, std::uint64_t page);

// One element of a page's "Contents" as written, and its decoded bytes (empty when it cannot
// be read).
struct ContentElement {
  folvex_cos::object::Object element;
  folvex_cos::bytes::Buffer bytes;
};

std::vector<ContentElement> content_streams(const folvex_cos::document::Document& document,
                                            const folvex_cos::object::Dict& page);

// A form XObject about to be entered.
struct FormCall {
  folvex_cos::bytes::Buffer content;
  folvex_cos::object::Dict resources;
  Matrix matrix;
  bool by_ref = false;
  folvex_cos::object::ObjRef ref_id;
};

// None when the form cannot or may not be entered; counts the forms it gives.
std::optional<FormCall> form_call(const folvex_cos::document::Document& document,
                                  const folvex_cos::object::Dict& resources,
                                  std::string_view name, const Matrix& ctm,
                                  const std::vector<folvex_cos::object::ObjRef>& entered,
                                  std::size_t& forms);

// The interpreter's running state.
struct Ts {
  std::vector<Op> fill_ops;
  std::optional<std::pair<std::string, std::shared_ptr<const folvex_fonts::pdf::Metrics>>> font;
  std::optional<std::string> fallback;  // base font of our own Japanese fallback when current
  Matrix ctm;
  double size = 0;
  double char_spacing = 0;
  double word_spacing = 0;
  double h_scale = 1;
  double leading = 0;
  double rise = 0;
  std::int64_t render = 0;
};

// A state and its saved states, carried from one content stream of a page to the next. Saves
// past max_saved_states are only counted, so that their restores stay balanced.
struct Carry {
  Ts ts;
  std::vector<Ts> saved;
  std::size_t uncounted = 0;
};

// What a text line keeps of a state.
struct TextState {
  std::vector<Op> fill_ops;
  std::optional<std::string> font;  // resource name, invalid UTF-8 replaced
  double size = 0;                  // 0 without a font
  double char_spacing = 0;
  double word_spacing = 0;
  double h_scale = 1;
  double leading = 0;
  double rise = 0;

  static TextState of(const Ts& ts);
  // "Tf" (with a font), "Tc", "Tw", "Tz", "TL", "Ts", then the fill operators.
  std::vector<Op> ops() const;
};

// Red, green, blue in 0..1 of the last "rg", "g" or "k"; black without one.
std::array<double, 3> fill_color(const std::vector<Op>& fill_ops);

}  // namespace folvex_edit::text
