// The normal appearance of text fields, combo boxes and list boxes: the font the form offers
// when it can show the text, the laid-out lines, the frame and the highlighted rows.
#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "appearance_faces.h"
#include "author_support.h"
#include "folvex/cos/utf8.h"
#include "folvex/fonts/fallback_pdf.h"
#include "folvex/fonts/text.h"
#include "folvex/forms/af_values.h"
#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"

namespace folvex_forms::appearance {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// PDF numbers the field flags from bit 1, so 0x1000 is bit 13, 0x2000 is bit 14 and 0x1000000 is
// bit 25 of /Ff.
constexpr std::uint32_t flag_multiline = 0x1000;
constexpr std::uint32_t flag_password = 0x2000;
constexpr std::uint32_t flag_comb = 0x1000000;

// A font ready to draw with: the name the content stream calls it by, the object listed under that
// name in the stream's resources, and the encoder that turns UTF-8 into the font's codes. The name
// and the object must stay paired, or the Tf operator would name a font the resources lack.
struct Font {
  std::string resource;
  Object object;
  FontText text;
};

Object fallback_font_object() { return Object(author::support::type1_font("Helvetica")); }

// The pieces are views into `text`, which must outlive them. Empty text gives one empty piece, and
// "a\r\nb" gives "a", "" and "b", since CR and LF each end a piece. That suits checks of what a
// font can show; the drawn lines come from wrap_with instead.
std::vector<std::string_view> line_pieces(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

// The form's font of that resource name when it can show every piece; none otherwise.
std::optional<Font> form_font(const Document &doc, std::string_view name,
                              const std::vector<std::string_view> &pieces) {
  // Each lookup on the way from /DR to the font gives none when an entry is missing or of the
  // wrong type, so a damaged form falls back to another font instead of failing.
  const auto form = acroform(doc);
  if (!form || !form->get("DR"))
    return std::nullopt;
  const auto dr = doc.resolve(*form->get("DR"));
  const Dict *dr_dict = dr->dict_or_stream_dict();
  if (!dr_dict || !dr_dict->get("Font"))
    return std::nullopt;
  const auto fonts = doc.resolve(*dr_dict->get("Font"));
  const Dict *font_dict = fonts->dict_or_stream_dict();
  if (!font_dict || !font_dict->get(name))
    return std::nullopt;
  // The unresolved entry is what the result carries, so a font held by reference is shared with
  // the form and not copied into the appearance.
  const Object &entry = *font_dict->get(name);
  const auto resolved = doc.resolve(entry);
  const Dict *fd = resolved->dict_or_stream_dict();
  if (!fd)
    return std::nullopt;
  const auto subtype = fd->name("Subtype");
  if (!subtype)
    return std::nullopt;
  std::optional<FontText> text;
  if (*subtype == "Type0") {
    const auto encoding = fd->name("Encoding");
    if (!encoding)
      return std::nullopt;
    auto cmap = folvex_fonts::UnicodeCMap::from_name(*encoding);
    if (!cmap)
      return std::nullopt;
    text = FontText{FontText::Cjk{*cmap}};
  } else if (*subtype == "TrueType" || *subtype == "Type1" || *subtype == "MMType1") {
    // These two fonts have symbol encodings of their own: letters encoded as Latin text would
    // appear as signs.
    const auto base = fd->name("BaseFont");
    if (base && (*base == "Symbol" || *base == "ZapfDingbats"))
      return std::nullopt;
    text = FontText{FontText::Simple{folvex_fonts::pdf::Metrics::from_dict(doc, *fd)}};
  } else {
    return std::nullopt;
  }
  // One piece that cannot be encoded refuses the whole font. With no pieces at all, every font
  // that got this far is accepted.
  for (std::string_view piece : pieces)
    if (!text->can_encode(piece))
      return std::nullopt;
  return Font{std::string(name), entry, std::move(*text)};
}

// Writes one asterisk per character, not per byte: "é" takes two bytes in UTF-8 and becomes a
// single "*". `next` moves `i` forward, which is what ends the loop.
std::string masked(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    folvex_cos::utf8::next(text, i, c);
    out.push_back('*');
  }
  return out;
}

// Tm sets the position outright, so a call does not depend on where the previous text ended. No
// font is selected here: the caller must have put a Tf before it. Text the font cannot encode is
// drawn as an empty string.
std::string draw(const FontText &font, double x, double y, std::string_view text) {
  return fmt::format("1 0 0 1 {} {} Tm {} Tj\n", n(x), n(y),
                     folvex_fonts::literal(font.encode(text).value_or("")));
}

// The field's font (or the standard font) together with the built-in faces for the letters it
// lacks. Only the fonts a piece was drawn with are listed in the resources.
struct WithFaces {
  // `fonts` and `own` are references: the batch and the field's font must outlive this object.
  faces::FaceFonts &fonts;
  const FontText &own;  // encodes the pieces left with the field's font
  std::string standard; // that font's resource name
  std::map<std::string, folvex_cos::object::ObjRef> used;
  bool own_used = false;
  std::map<std::string, double, std::less<>> widths; // at size 1, by text

  // Widths grow in proportion to the size, so each text is split and measured once at size 1 and
  // then scaled: a text 2.5 wide at size 1 is 30 wide at 12. The search for an automatic size,
  // which measures the same text at many sizes, relies on this.
  double width(std::string_view text, double size) {
    auto it = widths.find(text);
    if (it == widths.end()) {
      double w = 0;
      for (const auto &piece : faces::pieces(text))
        w += piece.width();
      it = widths.emplace(std::string(text), w).first;
    }
    return it->second * size;
  }

  // Only the first piece is positioned; the others follow on from where the text shown before them
  // ended. Each piece selects its font again, since its neighbour may use another.
  std::string draw(double size, double x, double y, std::string_view text) {
    std::string out = fmt::format("1 0 0 1 {} {} Tm\n", n(x), n(y));
    for (const auto &piece : faces::pieces(text)) {
      if (!piece.face) {
        own_used = true;
        out += fmt::format("/{} {} Tf {} Tj\n", standard, n(size),
                           folvex_fonts::literal(own.encode(piece.text).value_or("")));
        continue;
      }
      const auto [resource, ref] = fonts.font(*piece.face);
      used[resource] = ref;
      // Without this record `embed` would not know that the face's font file needs these glyphs.
      fonts.use(*piece.face, piece.glyphs);
      out += fmt::format("/{} {} Tf ", resource, n(size)) +
             folvex_fonts::fallback::show_glyphs(piece.glyphs, size, n);
    }
    return out;
  }
};

// The parts of the texts that stay with the field's font when the faces draw the rest.
std::vector<std::string> own_parts(const std::vector<std::string_view> &texts) {
  // The parts are owned strings, because the pieces they come from are gone after each line.
  std::vector<std::string> out;
  for (std::string_view text : texts)
    for (std::string_view line : line_pieces(text))
      for (auto &piece : faces::pieces(line))
        if (!piece.face)
          out.push_back(std::move(piece.text));
  return out;
}

// Quadding 1 centres, 2 aligns right and any other value aligns left. With w 100, p 4, area 92 and
// a text 40 wide, x is 30, 56 or 4.
double quadded_x(std::int64_t q, double w, double p, double area, double width) {
  if (q == 2)
    return w - p - width;
  if (q == 1)
    return p + (area - width) / 2;
  return p;
}

std::optional<std::int64_t> whole_number(const Document &doc, const Dict &d,
                                         std::string_view key) {
  const Object *entry = d.get(key);
  if (!entry)
    return std::nullopt;
  return doc.resolve(*entry)->as_int();
}

} // namespace

bool FontText::can_encode(std::string_view text) const { return encode(text).has_value(); }

std::optional<std::string> FontText::encode(std::string_view text) const {
  if (const auto *simple = std::get_if<Simple>(&kind)) {
    // A tab is encoded as a space, so that a tab in the value does not make the font count as
    // unable to show it.
    std::string spaced(text);
    for (char &c : spaced)
      if (c == '\t')
        c = ' ';
    return simple->metrics.encode(spaced);
  }
  if (const auto *cjk = std::get_if<Cjk>(&kind)) {
    // A font of a predefined CJK character collection is taken to hold the CJK blocks and the
    // Latin letters; Cyrillic, Greek or symbols drawn with it would take a substitute's glyphs
    // at its full-width advances.
    bool shown = true;
    // The visit goes through the whole text; once `shown` is false the later characters are no
    // longer tested.
    folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
      if (shown && c != '\t' && !folvex_fonts::cjk_em(c) && !folvex_fonts::win_ansi_byte(c))
        shown = false;
    });
    if (!shown)
      return std::nullopt;
    return cjk->cmap.encode(text);
  }
  return folvex_fonts::win_ansi(text);
}

double FontText::width(std::string_view text, double size) const {
  return is_cjk() ? folvex_fonts::cjk_width(text, size) : folvex_fonts::helvetica_width(text, size);
}

// Settles the text, then the font, then the size, and only then draws, since each step needs the
// one before. `values` stays as given for matching list rows, while `shown` is the copy that
// formatting may change.
folvex_cos::object::Stream field_appearance_as(const Document &doc, const Field &field,
                                               const Widget &widget,
                                               const std::vector<std::string> &values,
                                               bool formatted) {
  std::vector<std::string> shown = values;
  const bool text_or_combo = field.kind == FieldKind::Text || field.kind == FieldKind::Combo;
  if (formatted && text_or_combo && shown.size() == 1 && !field.actions.format.is_none())
    shown[0] = af::format_value(field.actions.format, shown[0]);

  const auto object = doc.get(widget.id.num);
  // Stands in for a widget that is not a dictionary, so the lookups below find nothing and the
  // field's own settings hold. It is static because `wd` refers to it.
  static const Dict empty;
  const Dict *wd_ptr = object->dict_or_stream_dict();
  const Dict &wd = wd_ptr ? *wd_ptr : empty;
  const FormBox box = widget_box(doc, wd, widget.rect);
  const double w = box.width, h = box.height;

  // The widget's own /DA goes before the field's; one that is not a string is ignored.
  std::string da_text = field.da;
  if (const Object *own = wd.get("DA")) {
    const auto resolved = doc.resolve(*own);
    if (const auto *s = resolved->as_string())
      da_text = s->to_text();
  }
  const DefaultAppearance da = parse_da(da_text);

  std::string text;
  if (field.kind == FieldKind::Combo) {
    // An exported value is replaced by the first matching option's display text: with the option
    // ("us", "United States"), "us" is drawn as "United States". A value that matches no option is
    // drawn as it stands, and several values are joined with commas.
    for (std::size_t i = 0; i < shown.size(); ++i) {
      std::string item = shown[i];
      for (const auto &[exported, display] : field.options)
        if (exported == item) {
          item = display;
          break;
        }
      text += (i ? ", " : "") + item;
    }
  } else if (!shown.empty()) {
    text = shown[0];
  }
  // Masking comes before the font is chosen, so the font only has to show asterisks.
  if (field.flags & flag_password)
    text = masked(text);

  const bool list = field.kind == FieldKind::List;
  const bool multiline = field.kind == FieldKind::Text && (field.flags & flag_multiline);
  // These views point into `text` or the field's options, so `text` must not change from here on.
  std::vector<std::string_view> pieces;
  if (list)
    for (const auto &option : field.options)
      pieces.push_back(option.second);
  else if (multiline)
    pieces = line_pieces(text);
  else
    pieces.push_back(text);
  std::optional<Font> own = form_font(doc, da.font, pieces);
  // What the field's font cannot show comes from the built-in faces, when the caller gathers
  // their fonts; the letters it has stay with it (or with the standard font when it is not
  // one the form offers).
  faces::FaceFonts *face_fonts = nullptr;
  if (!own && std::any_of(pieces.begin(), pieces.end(),
                          [](std::string_view piece) { return faces::wanted(piece); }))
    face_fonts = faces::open_fonts(doc);
  if (face_fonts) {
    // The second try asks the form's font only for the parts the faces leave over, so a font
    // refused for one foreign letter can still draw the rest.
    const std::vector<std::string> parts = own_parts(pieces);
    own = form_font(doc, da.font, std::vector<std::string_view>(parts.begin(), parts.end()));
  }
  Font font =
      std::move(own).value_or(Font{"Helv", fallback_font_object(), FontText{FontText::Standard{}}});
  std::optional<WithFaces> with_faces;
  // Keeps a reference to `font.text`, so `font` must stay in place while the drawing goes on.
  if (face_fonts)
    with_faces.emplace(WithFaces{*face_fonts, font.text, font.resource, {}, false, {}});

  Frame fr = frame(doc, wd, w, h);
  const double b = fr.border, p = b + text_inset;
  std::int64_t q = field.quadding;
  if (const auto own_q = whole_number(doc, wd, "Q"))
    q = *own_q;

  std::string ops;
  // `draw_text` reads `size` when it is called, so an automatic size must be settled before the
  // first call. `measure` takes the size as an argument because the search tries several.
  double size = da.size;
  const auto measure = [&](std::string_view t, double s) {
    return with_faces ? with_faces->width(t, s) : font.text.width(t, s);
  };
  const auto draw_text = [&](double x, double y, std::string_view t) {
    return with_faces ? with_faces->draw(size, x, y, t) : draw(font.text, x, y, t);
  };
  if (list) {
    size = size == 0 ? max_auto_size : size;
    const double r = line_gap * size;
    // /TI is the index of the first visible row; a missing or negative one counts as 0.
    const std::int64_t top = std::max<std::int64_t>(whole_number(doc, wd, "TI").value_or(0), 0);
    double y = h - p;
    std::size_t i = 0;
    if (top > 0) {
      // An index past the last option shows no rows.
      if (field.options.size() <= static_cast<std::uint64_t>(top))
        i = field.options.size();
      else
        i = static_cast<std::size_t>(top);
    }
    for (; i < field.options.size(); ++i) {
      // `y` is now the bottom edge of the row. The first row that would reach below the box ends
      // the list.
      y -= r;
      if (y < 0)
        break;
      const auto &[exported, display] = field.options[i];
      // Selection is matched on the exported value, not on the display text. The bar goes into the
      // frame's content, which is written before the text and so lies beneath it.
      if (std::find(values.begin(), values.end(), exported) != values.end())
        fr.content +=
            fmt::format("0.6 0.75 0.86 rg\n{} {} {} {} re f\n", n(b), n(y), n(w - 2 * b), n(r));
      ops += draw_text(p, y + 0.25 * size, display);
    }
  } else if (multiline) {
    // Keeps the wrapping width positive in a box narrower than its own insets.
    const double area = std::max(w - 2 * p, 1.0);
    if (size == 0) {
      size = min_auto_size;
      // Tries sizes from the largest down in half points and takes the first at which all wrapped
      // lines fit the height. The text is wrapped anew each time, because a smaller size also
      // changes the number of lines. When none fits, the smallest size set above remains.
      for (double s = max_auto_size; s >= 4.5; s -= 0.5) {
        const auto lines = folvex_fonts::wrap_with(measure, text, s, area);
        if (s * static_cast<double>(lines.size()) * line_gap <= h - 2 * p) {
          size = s;
          break;
        }
      }
    }
    const auto lines = folvex_fonts::wrap_with(measure, text, size, area);
    double y = h - p - 0.85 * size;
    for (const auto &line : lines) {
      // A line partly below the box is still written and the clip cuts it. At size 10 a baseline
      // at -9 is drawn, while one at -12 ends the loop.
      if (y < -size)
        break;
      ops += draw_text(quadded_x(q, w, p, area, measure(line, size)), y, line);
      y -= line_gap * size;
    }
  } else {
    const double area = std::max(w - 2 * p, 1.0);
    // Comb cells need a non-zero maximum length and are dropped for multiline and password fields.
    const bool comb = (field.flags & flag_comb) && !(field.flags & flag_multiline) &&
                      !(field.flags & flag_password) && field.max_len && *field.max_len != 0;
    if (size == 0) {
      size = std::clamp((h - 2 * p) / line_gap, min_auto_size, max_auto_size);
      const double width = measure(text, size);
      // Width is proportional to size, so one division finds the fit: 200 wide at size 12 in an
      // area of 100 gives 6. Comb text is left out because its characters are spread over cells.
      if (!comb && width > area)
        size = std::max(area * size / width, min_auto_size);
    }
    // Centres a band 0.925 of the size high and puts the baseline 0.207 of the size above its
    // bottom: height 20 and size 12 give 4.45 + 2.484 = 6.934.
    const double y = (h - 0.925 * size) / 2 + 0.207 * size;
    if (comb) {
      const std::size_t cells = std::max<std::size_t>(*field.max_len, 1);
      const double cell = w / static_cast<double>(cells);
      std::size_t at = 0;
      // Each character is centred in its own cell, and quadding plays no part. With a width of 100
      // and 5 cells, a third character 6 wide starts at 40 + (20 - 6) / 2 = 47. Characters beyond
      // the last cell are not drawn.
      for (std::size_t i = 0; i < cells && at < text.size(); ++i) {
        const std::size_t from = at;
        char32_t c = 0;
        folvex_cos::utf8::next(text, at, c);
        const std::string_view ch = std::string_view(text).substr(from, at - from);
        ops += draw_text(cell * static_cast<double>(i) + (cell - measure(ch, size)) / 2, y, ch);
      }
    } else {
      ops += draw_text(quadded_x(q, w, p, area, measure(text, size)), y, text);
    }
  }

  // With the faces every piece sets its own font, so the field's font is named only when a
  // piece is drawn with it.
  const std::string font_op =
      with_faces ? std::string() : fmt::format("/{} {} Tf\n", font.resource, n(size));
  // The frame and the highlights come before the clip, so the border is not cut by it. The text is
  // clipped to the inside of the border, and the colour is set once for all the pieces, which
  // change only the font.
  const std::string content =
      fr.content + fmt::format("/Tx BMC\nq\n{} {} {} {} re W n\nBT\n{}{}\n", n(b), n(b),
                               n(w - 2 * b), n(h - 2 * b), font_op, da.color) +
      ops + "ET\nQ\nEMC\n";
  Dict fonts;
  // Without the faces the font is listed even for empty text, because the Tf above names it.
  if (!with_faces || with_faces->own_used)
    fonts.set(font.resource, std::move(font.object));
  if (with_faces)
    for (const auto &[resource, ref] : with_faces->used)
      fonts.set(resource, Object(ref));
  Dict resources;
  resources.set("Font", Object(std::move(fonts)));
  return author::form_stream(box, content, std::move(resources));
}

} // namespace folvex_forms::appearance
