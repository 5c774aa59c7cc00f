// Creating an annotation from a request: checks, the dictionary with every key of its shape, the
// appearance, the page's list and a sticky note's pop-up.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "editing.h"
#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "folvex/annot/summary.h"
#include "usable.h"

namespace folvex_annot {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;
using folvex_cos::object::Stream;
namespace s = shapes;

namespace {

// Every component has to pass detail::usable for the colour to count. add_annotation applies this
// to the stroke colour and to the fill before it adds anything to the document.
bool usable_colour(const Colour &c) {
  return std::all_of(c.begin(), c.end(), detail::usable);
}

Object reals(std::initializer_list<double> values) {
  Array out;
  for (const double v : values)
    out.emplace_back(v);
  return Object(std::move(out));
}

// The border style dictionary shared by all stroked shapes: W is the line width and S /S means a
// solid line. Callers pass the width after negative values have been raised to 0.
Object bs(double w) {
  Dict d;
  d.set("W", Object(w));
  d.set("S", Object::name("S"));
  return Object(std::move(d));
}

double text_size(double size) {
  return std::isfinite(size) && size > 0 ? std::clamp(size, 1.0, 400.0) : 12.0;
}

// Builds the default appearance string: three colour components, rg, the font resource name, the
// size, Tf. Components are clamped, so 1.5 is written as 1. The size is written as given, which
// leaves its limits to the callers: text boxes go through text_size, while redactions use their
// own rule that lets 0 through.
std::string da(const Colour &c, std::string_view font, double size) {
  return fmt::format("{} {} {} rg /{} {} Tf", n(std::clamp(c[0], 0.0, 1.0)),
                     n(std::clamp(c[1], 0.0, 1.0)), n(std::clamp(c[2], 0.0, 1.0)), font, n(size));
}

// Flattens the quads into one array of eight numbers each, keeping their order and the order of
// points inside them; two quads give 16 numbers.
Object quad_points(const std::vector<s::Quad> &quads) {
  Array out;
  out.reserve(quads.size() * 8);
  for (const auto &q : quads)
    for (const double v : q)
      out.emplace_back(v);
  return Object(std::move(out));
}

// Writes x and y alternately in one flat array, the form that Vertices and each stroke of an
// InkList take.
Object points(const std::vector<s::Xy> &list) {
  Array out;
  out.reserve(list.size() * 2);
  for (const auto &p : list) {
    out.emplace_back(p[0]);
    out.emplace_back(p[1]);
  }
  return Object(std::move(out));
}

// One array of reals per stroke of at least `least` points.
Object stroke_arrays(const std::vector<s::Stroke> &strokes, std::size_t least) {
  // Shorter strokes are left out, so the result can hold fewer entries than the input and may be
  // empty. Ink passes 1, which drops only strokes without points; a typed signature passes 3, the
  // fewest points that can enclose an area.
  Array out;
  for (const auto &stroke : strokes)
    if (stroke.size() >= least)
      out.push_back(points(stroke));
  return Object(std::move(out));
}

// Puts the lower-left corner first whatever corners were given: {200, 50, 100, 80} becomes {100,
// 50, 200, 80}. The callout's edge comparisons depend on this order.
Box normalised(const s::Corners &r) {
  return {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
}

// Text made of white space alone gives an empty string, which embed_file relies on to refuse a
// blank name. The cast to unsigned char is needed because std::isspace is undefined for negative
// char values, which bytes of non-ASCII text can be.
std::string trim(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
    ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
    --b;
  return std::string(text.substr(a, b - a));
}

// Keeps the characters std::isalnum accepts, so "My Stamp-2" becomes "MyStamp2". The result may be
// empty.
std::string letters_and_digits(std::string_view name) {
  std::string out;
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out.push_back(c);
  return out;
}

// The page's Rotate, inherited through Parent, as 0, 90, 180 or 270.
int page_rotation(const Document &doc, ObjRef page) {
  auto node = doc.get(page.num);
  // The depth limit ends the climb when damaged Parent links form a loop.
  for (int depth = 0; depth < 64 && node; ++depth) {
    const Dict *dict = node->dict_or_stream_dict();
    if (!dict)
      break;
    // The nearest Rotate wins, even when its value is not an integer: it then counts as 0 and the
    // parents are not consulted.
    if (const Object *rotate = dict->get("Rotate")) {
      const auto value = doc.resolve(*rotate)->as_int().value_or(0);
      // The remainder of a negative number is negative in C++, hence the second step: -90 becomes
      // 270, and 450 becomes 90.
      const auto turned = ((value % 360) + 360) % 360;
      // Rounds down to a quarter turn, so 100 gives 90.
      return static_cast<int>(turned - turned % 90);
    }
    const auto parent = dict->reference("Parent");
    if (!parent)
      break;
    node = doc.get(parent->num);
  }
  return 0;
}

// The annotation's /Subtype and the text for its Subj entry. Both views point at string literals,
// so they stay valid after subtype_of returns.
struct Subtype {
  std::string_view subtype;
  std::string_view subject;
};

// Several shapes share a /Subtype and differ in subject: a text box, a typewriter text and a
// callout are all FreeText. The last branch takes whatever the earlier ones did not match, so a
// new shape needs its own branch here; the compile-time check for that is in shape_keys.
Subtype subtype_of(const Shape &shape) {
  return std::visit(
      [](const auto &v) -> Subtype {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, s::Note>)
          return {"Text", "Sticky Note"};
        else if constexpr (std::is_same_v<T, s::Markup>) {
          static constexpr Subtype kinds[] = {{"Highlight", "Highlight"},
                                              {"Underline", "Underline"},
                                              {"StrikeOut", "Strikethrough"},
                                              {"Squiggly", "Squiggly"}};
          // The table follows the numbering of Markup::kind; a kind above 3 is treated as 3,
          // squiggly.
          return kinds[std::min<std::size_t>(v.kind, 3)];
        } else if constexpr (std::is_same_v<T, s::Rectangle>)
          return {"Square", "Rectangle"};
        else if constexpr (std::is_same_v<T, s::Oval>)
          return {"Circle", "Oval"};
        else if constexpr (std::is_same_v<T, s::Line>)
          return {"Line", v.start == LineEnding::None && v.end == LineEnding::OpenArrow ? "Arrow"
                                                                                         : "Line"};
        else if constexpr (std::is_same_v<T, s::Drawing>)
          return {"Ink", "Pencil"};
        else if constexpr (std::is_same_v<T, s::TextBox>)
          return {"FreeText", "Text Box"};
        else if constexpr (std::is_same_v<T, s::Typewriter>)
          return {"FreeText", "Typewriter"};
        else if constexpr (std::is_same_v<T, s::FillSignMark>) {
          static constexpr std::string_view subjects[] = {"Checkmark", "Cross", "Dot", "Line"};
          return {"Stamp", subjects[std::min<std::size_t>(v.kind, 3)]};
        } else if constexpr (std::is_same_v<T, s::SignatureDrawing>)
          return {"Ink", "Signature"};
        else if constexpr (std::is_same_v<T, s::Stamp>)
          return {"Stamp", v.kind.is_tag() ? "Sign Here"
                           : v.kind.is_dynamic() ? "Dynamic stamp"
                                                 : "Stamp"};
        else if constexpr (std::is_same_v<T, s::TypedSignature>)
          return {"Stamp", "Signature"};
        else if constexpr (std::is_same_v<T, s::Picture>)
          return {"Stamp", "Stamp"};
        else if constexpr (std::is_same_v<T, s::Redaction>)
          return {"Redact", "Redact"};
        else if constexpr (std::is_same_v<T, s::Polygon>)
          return {"Polygon", v.cloud ? "Cloud" : "Polygon"};
        else if constexpr (std::is_same_v<T, s::Polyline>)
          return {"PolyLine", "Polygonal Line"};
        else if constexpr (std::is_same_v<T, s::Callout>)
          return {"FreeText", "Callout"};
        else if constexpr (std::is_same_v<T, s::Caret>)
          return {"Caret", "Inserted Text"};
        else
          return {"FileAttachment", "File Attachment"};
      },
      shape.value);
}

// What the shape keys need besides the request.
struct Context {
  Document &doc;
  // Held by reference, like the document and the stamp, so a Context must not outlive the
  // add_annotation call that builds it.
  const NewAnnotation &request;
  const Meta &meta;
  ObjRef page;
  // The annotation's whole Rect as rect_for computed it. For a callout this differs from the text
  // box, and RD records the difference.
  Box rect;
  // The request's width with negative values raised to 0.
  double w;
};

// The request's colour goes into DA as the text colour, while C takes the fill and is not set here
// without one. rich_text must come last, because it derives DS and RC from the Contents, DA and Q
// already in the dictionary.
void text_box_keys(Dict &d, const Context &cx, double size) {
  d.set("DA", Object(PdfString::text(da(cx.request.color, "Helv", text_size(size)))));
  d.set("Q", Object(0));
  if (cx.request.fill)
    d.set("C", rgb(*cx.request.fill));
  d.set("BS", bs(cx.w));
  rich_text(d);
}

// The embedded file and its file specification; "the attached file needs a name" first.
std::expected<ObjRef, AnnotError> embed_file(Document &doc, const s::FileAttachment &file,
                                             const Meta &meta) {
  // The name is checked before attached_file runs, so a refused name leaves no embedded file in
  // the document.
  const std::string name = trim(file.file_name);
  if (name.empty())
    return std::unexpected(AnnotError::invalid("the attached file needs a name"));
  // Stands in for a null data pointer, so a request without bytes embeds an empty file instead of
  // dereferencing null.
  static const folvex_cos::bytes::Buffer no_bytes;
  return attached_file(doc, name, file.data ? *file.data : no_bytes, std::nullopt, meta.date);
}

// Adds the keys that depend on the shape to the dictionary base_dict started. Most branches only
// write into that dictionary; the file attachment also adds objects to the document and is the one
// branch that can fail.
std::expected<void, AnnotError> shape_keys(Dict &d, const Context &cx) {
  const NewAnnotation &r = cx.request;
  const auto C = [&] { d.set("C", rgb(r.color)); };
  const auto IC = [&] {
    if (r.fill)
      d.set("IC", rgb(*r.fill));
  };
  // LE is left out when both ends are plain; one ending is enough to write the pair.
  const auto LE = [&](LineEnding a, LineEnding b) {
    if (a != LineEnding::None || b != LineEnding::None)
      d.set("LE", ending_pair(a, b));
  };
  return std::visit(
      [&](const auto &v) -> std::expected<void, AnnotError> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, s::Note>) {
          C();
          d.set("Name", Object::name(v.icon.name()));
          // 28 is 4 + 8 + 16: print, do not scale with the zoom, do not turn with the page.
          d.set("F", Object(28));
          d.set("Open", Object(false));
        } else if constexpr (std::is_same_v<T, s::Markup>) {
          C();
          d.set("QuadPoints", quad_points(v.quads));
        } else if constexpr (std::is_same_v<T, s::Rectangle> || std::is_same_v<T, s::Oval>) {
          C();
          IC();
          d.set("BS", bs(cx.w));
        } else if constexpr (std::is_same_v<T, s::Line>) {
          C();
          d.set("L", reals({v.from[0], v.from[1], v.to[0], v.to[1]}));
          LE(v.start, v.end);
          d.set("BS", bs(cx.w));
        } else if constexpr (std::is_same_v<T, s::Drawing> ||
                             std::is_same_v<T, s::SignatureDrawing>) {
          C();
          d.set("InkList", stroke_arrays(v.strokes, 1));
          d.set("BS", bs(cx.w));
          // A drawn signature gets the same keys as a pencil drawing plus this marker.
          if constexpr (std::is_same_v<T, s::SignatureDrawing>)
            d.set("QvFillSign", Object(true));
        } else if constexpr (std::is_same_v<T, s::TextBox>) {
          text_box_keys(d, cx, v.font_size);
        } else if constexpr (std::is_same_v<T, s::Typewriter>) {
          d.set("IT", Object::name("FreeTextTypeWriter"));
          text_box_keys(d, cx, v.font_size);
          d.set("QvFillSign", Object(true));
        } else if constexpr (std::is_same_v<T, s::FillSignMark>) {
          static constexpr std::string_view names[] = {"QvCheck", "QvCross", "QvDot", "QvLine"};
          C();
          d.set("Name", Object::name(names[std::min<std::size_t>(v.kind, 3)]));
          d.set("BS", bs(cx.w));
          d.set("QvFillSign", Object(true));
        } else if constexpr (std::is_same_v<T, s::Stamp>) {
          C();
          d.set("Name", Object::name(v.kind.name()));
          d.set("QvStamp", Object(true));
          // The by-line is written whenever the request has one, whatever the stamp's kind.
          if (v.by_line)
            d.set("QvByLine", Object(PdfString::text(*v.by_line)));
        } else if constexpr (std::is_same_v<T, s::TypedSignature>) {
          C();
          d.set("Name", Object::name("QvTypedSignature"));
          // These points stay in the unit coordinates of the rectangle, unlike those of InkList,
          // which are page coordinates.
          d.set("QvOutline", stroke_arrays(v.outline, 3));
          d.set("QvFillSign", Object(true));
        } else if constexpr (std::is_same_v<T, s::Picture>) {
          const std::string plain = letters_and_digits(v.name);
          d.set("Name", Object::name("QvCustom" + plain));
          d.set("QvPicture", Object(v.image_ref));
          d.set("QvPictureImage", Object(v.image));
          d.set("QvPictureSize", reals({v.size[0], v.size[1]}));
          // On a page turned by 90 the key holds 90; on an upright page it is absent.
          if (v.image && (plain == "Initials" || plain == "Signature"))
            if (const int turn = page_rotation(cx.doc, cx.page); turn != 0)
              d.set("QvPictureRotate", Object(turn));
          if (v.image && (v.name == "Initials" || v.name == "Signature"))
            d.set("QvFillSign", Object(true));
        } else if constexpr (std::is_same_v<T, s::Redaction>) {
          C();
          IC(); // none without a fill: applied, the area keeps the paper colour
          d.set("QuadPoints", quad_points(v.quads));
          // Without overlay text none of OverlayText, DA, Q and Repeat is written, so the font,
          // size and alignment of the request have no effect.
          if (!v.overlay.empty()) {
            static constexpr std::string_view fonts[] = {"Helv", "TiRo", "Cour"};
            // Unlike text_size this keeps 0, which in a DA string asks for automatic sizing;
            // negative sizes and NaN also end up as 0, and anything above 400 becomes 400.
            const double size = v.font_size > 0 ? std::min(v.font_size, 400.0) : 0.0;
            d.set("OverlayText", Object(PdfString::text(v.overlay)));
            d.set("DA", Object(PdfString::text(
                            da(v.text_color, fonts[std::min<std::size_t>(v.font, 2)], size))));
            d.set("Q", Object(std::min<int>(v.align, 2)));
            if (v.repeat)
              d.set("Repeat", Object(true));
          }
        } else if constexpr (std::is_same_v<T, s::Polygon>) {
          C();
          IC();
          d.set("Vertices", points(v.vertices));
          // The border effect dictionary selects the cloudy style (S /C) at intensity 1. A plain
          // polygon has neither IT nor BE.
          if (v.cloud) {
            d.set("IT", Object::name("PolygonCloud"));
            Dict be;
            be.set("S", Object::name("C"));
            be.set("I", Object(1));
            d.set("BE", Object(std::move(be)));
          }
          d.set("BS", bs(cx.w));
        } else if constexpr (std::is_same_v<T, s::Polyline>) {
          C();
          d.set("Vertices", points(v.vertices));
          LE(v.start, v.end);
          d.set("BS", bs(cx.w));
        } else if constexpr (std::is_same_v<T, s::Callout>) {
          const Box box = normalised(v.rect);
          const double cx_mid = (box[0] + box[2]) / 2, cy_mid = (box[1] + box[3]) / 2;
          // The leader joins the box at the middle of an edge, and the sides take precedence over
          // top and bottom. For a box of 100, 100, 200, 150, a knee at (50, 300) attaches at (100,
          // 125), one at (150, 80) at (150, 100) and one at (150, 180) at (150, 150). A knee
          // inside the box uses the bottom edge.
          s::Xy attach{cx_mid, v.knee[1] <= box[3] ? box[1] : box[3]};
          if (v.knee[0] < box[0])
            attach = {box[0], cy_mid};
          else if (v.knee[0] > box[2])
            attach = {box[2], cy_mid};
          d.set("IT", Object::name("FreeTextCallout"));
          // The order matters: the line runs from the tip through the knee to the box, and the
          // ending in LE belongs to its first point.
          d.set("CL", reals({v.tip[0], v.tip[1], v.knee[0], v.knee[1], attach[0], attach[1]}));
          // A single name rather than a pair, written even when it is None.
          d.set("LE", Object::name(v.start.name()));
          // The gaps between Rect and the text box at the left, bottom, right and top. A Rect of
          // 40, 70, 210, 160 around a box of 100, 100, 200, 150 gives 60, 30, 10, 10.
          d.set("RD", reals({box[0] - cx.rect[0], box[1] - cx.rect[1], cx.rect[2] - box[2],
                             cx.rect[3] - box[3]}));
          text_box_keys(d, cx, v.font_size);
        } else if constexpr (std::is_same_v<T, s::Caret>) {
          C();
          d.set("Sy", Object::name("None"));
        } else {
          // A shape added to the variant without a branch above stops compilation here instead of
          // being written as a file attachment.
          static_assert(std::is_same_v<T, s::FileAttachment>);
          static constexpr std::string_view icons[] = {"PushPin", "Paperclip", "Graph", "Tag"};
          // The file is embedded before the other keys are set, since FS needs the reference of
          // its specification and a failure must end the request.
          auto spec = embed_file(cx.doc, v, cx.meta);
          if (!spec)
            return std::unexpected(spec.error());
          C();
          d.set("Name", Object::name(icons[std::min<std::size_t>(v.icon, 3)]));
          d.set("F", Object(28));
          d.set("FS", Object(*spec));
          // An attachment without a comment text shows its trimmed file name instead: " plan.pdf "
          // gives "plan.pdf".
          if (r.contents.empty())
            d.set("Contents", Object(PdfString::text(trim(v.file_name))));
        }
        return {};
      },
      r.shape.value);
}

} // namespace

// Returns the new annotation's position in the page's Annots. The request is checked and the
// dictionary filled first; then the object is added, given its appearance and finally listed on
// the page. An error before the last step leaves the page's list as it was.
std::expected<std::size_t, AnnotError> add_annotation(Document &doc, const NewAnnotation &request,
                                                      const Meta &meta) {
  const auto pages = page_refs(doc);
  if (!pages)
    return std::unexpected(pages.error());
  // Pages count from 0, so a document of three pages accepts 0 to 2; the check must come before
  // the indexing below.
  if (request.page >= pages->size())
    return std::unexpected(AnnotError::no_page(request.page));
  const ObjRef page = (*pages)[request.page];
  // The fill is held to the colour's rule too: requests also come from the automation channel.
  if (!usable_colour(request.color) || (request.fill && !usable_colour(*request.fill)) ||
      !std::isfinite(request.opacity) || !std::isfinite(request.width))
    return std::unexpected(AnnotError::invalid("invalid style"));
  // Non-finite widths have been refused by now, so only negative ones are left to correct. The
  // corrected width is used for both the rectangle and the border.
  const double w = std::max(request.width, 0.0);
  const auto box = rect_for(request.shape, w);
  if (!box)
    return std::unexpected(box.error());

  const auto [subtype, subject] = subtype_of(request.shape);
  Dict d = base_dict(subtype, *box, page, request.contents, request.author, meta);
  d.set("Subj", Object(PdfString::text(subject)));
  // CA is written only for opacities below 1, its default when absent: 0.5 is stored, 1.7 is
  // clamped to 1 and left out.
  if (const double o = std::clamp(request.opacity, 0.0, 1.0); o < 1)
    d.set("CA", Object(o));
  const Context cx{doc, request, meta, page, *box, w};
  if (auto keys = shape_keys(d, cx); !keys)
    return std::unexpected(keys.error());

  // The object has to be in the document before set_appearance, which takes a reference and works
  // on the object behind it.
  const ObjRef annot = doc.add(Object(std::move(d)));
  if (auto shown = set_appearance(doc, annot); !shown)
    return std::unexpected(shown.error());
  auto entries = annots(doc, page);
  // Taken before the append, so it is the new entry's own position; every existing entry counts,
  // comment or not.
  const std::size_t index = entries.size();
  entries.emplace_back(annot);
  if (const auto *note = std::get_if<s::Note>(&request.shape.value)) {
    const double x = note->at[0], y = note->at[1];
    Dict popup;
    popup.set("Type", Object::name("Annot"));
    popup.set("Subtype", Object::name("Popup"));
    // A window 200 wide and 120 high, its top level with the note's and its left edge 10 beyond
    // the 20-wide icon: a note at (100, 700) gives 130, 580, 330, 700.
    popup.set("Rect", reals({x + 30, y - 120, x + 230, y}));
    popup.set("Parent", Object(annot));
    popup.set("Open", Object(false));
    popup.set("F", Object(28));
    const ObjRef popup_ref = doc.add(Object(std::move(popup)));
    // Note and pop-up refer to each other, so the note is added first, the pop-up names it as
    // Parent, and the note is then edited to carry the pop-up's reference.
    auto edit = detail::edit_object(doc, annot);
    if (!edit)
      return std::unexpected(edit.error());
    edit->dict().set("Popup", Object(popup_ref));
    edit->store(doc);
    // The pop-up goes after the note, which keeps the returned index pointing at the note.
    entries.emplace_back(popup_ref);
  }
  // annots gave copies, so the new entries reach the page only through this call.
  if (auto written = set_annots(doc, page, std::move(entries)); !written)
    return std::unexpected(written.error());
  return index;
}

} // namespace folvex_annot
