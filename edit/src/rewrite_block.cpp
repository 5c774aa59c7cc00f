// Re-typesetting one paragraph: its operators are removed and one self-contained block that
// sets the new text in lines takes their place.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "block_placement.h"
#include "edit_common.h"
#include "folvex/cos/utf8.h"
#include "folvex/edit/fallback_fonts.h"
#include "folvex/edit/rewrite.h"
#include "folvex/fonts/text.h"

namespace folvex_edit::text {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_fonts::pdf::Metrics;

using Run = std::pair<std::string, std::string>;  // font resource name, code bytes

// Sets a paragraph anew: chooses its font and width, breaks the text into lines and builds one
// block of operators to stand in place of the old ones. setting_of makes the choices, and
// Setting::measure supplies the widths that wrap breaks by. set_lines stops there and returns the
// lines, while rewrite_block_with_limit writes them through place_block, splice and store_page.
// Both first turn away a style with numbers that aren't finite, since std::clamp and std::max can
// let NaN through; setting_of checks the offset and width itself.
bool all_finite(const BlockStyle& style) {
  const auto ok = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
  bool colour = true;
  if (style.color)
    for (double c : *style.color) colour = colour && std::isfinite(c);
  return ok(style.size) && colour && ok(style.line_spacing) && ok(style.char_spacing) &&
         ok(style.h_scale);
}

// Text without words gives an empty string, and no space is put before the first word or after the
// last.
std::string joined_words(std::string_view text) {
  std::string out;
  for (const std::string& word : detail::words_of(text)) {
    if (!out.empty()) out.push_back(' ');
    out += word;
  }
  return out;
}

// Counts decoded characters, not bytes, since spacing is added per character: "é" is two bytes in
// UTF-8 but counts as one.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  folvex_cos::utf8::for_each(s, [&](char32_t, std::size_t, std::size_t) { ++n; });
  return n;
}

// Null means the font can't be used, whether its entry is missing or doesn't lead to a dictionary;
// setting_of then turns to a substitute family.
std::shared_ptr<const Metrics> own_metrics(const folvex_cos::document::Document& document,
                                           const Dict& fonts, const std::string& name) {
  const Object* value = fonts.get(name);
  if (value == nullptr) return nullptr;
  const auto resolved = document.resolve(*value);
  const Dict* dict = resolved->dict_or_stream_dict();
  if (dict == nullptr) return nullptr;
  return std::make_shared<const Metrics>(Metrics::from_dict(document, *dict));
}

// Fill operators turned into the stroke operators of the same colour.
std::vector<Op> stroke_ops(const std::vector<Op>& fill) {
  std::vector<Op> out;
  for (const Op& op : fill) {
    // The operands stay as they are, because stroke and fill operators take the same ones. Names
    // not listed here, scn among them, become SCN.
    std::string name = op.operator_ == "cs"   ? "CS"
                       : op.operator_ == "sc" ? "SC"
                       : op.operator_ == "rg" ? "RG"
                       : op.operator_ == "g"  ? "G"
                       : op.operator_ == "k"  ? "K"
                                              : "SCN";
    out.push_back(Op::make(name, op.operands));
  }
  return out;
}


// Steps 6-13 and the measure: the state, font and width the new text is set in.
struct Setting {
  // size is in text units, while available, dx and dy are in user space, and v converts between
  // them: size 12 with v 0.5 is drawn 6 high.
  double v = 1, size = 0, available = 0, dx = 0, dy = 0;
  TextState written;
  bool use_own = false;
  std::shared_ptr<const Metrics> own;
  added::Family family = added::Family::Helvetica;
  bool bold = false, italic = false;
  double own_word = 0;

  // The width of a text in user space; `fallback` the Type3 widths when the text needs them.
  double measure(std::string_view s,
                 const std::vector<std::pair<char32_t, double>>* fallback) const {
    const double tc = written.char_spacing, th = written.h_scale;
    double width = 0;
    if (use_own) {
      // setting_of sets use_own after the whole text has been encoded with this font, so the lines
      // cut from it are expected to encode as well.
      if (auto bytes = own->encode(s)) {
        for (const auto& code : own->codes(*bytes)) {
          width += own->width(code.code) * size + tc;
          if (code.code == 32 && code.length == 1) width += own_word;
        }
      }
    } else if (!fallback) {
      const double n = static_cast<double>(char_count(s));
      // These are estimates from the Helvetica widths, apart from Courier, where each character is
      // 0.6 of the size wide: 10 characters at size 10 give 60.
      switch (family) {
        case added::Family::Helvetica:
          width = folvex_fonts::helvetica_width(s, size) * (bold ? 1.05 : 1.0);
          break;
        case added::Family::Times:
          width = folvex_fonts::helvetica_width(s, size) * 0.92;
          break;
        case added::Family::Courier:
          width = size * 0.6 * n;
          break;
      }
      width += tc * n;
    } else {
      const std::u32string chars = folvex_cos::utf8::decode(s);
      // Each listed character adds its count times its advance, so the list must hold a character
      // once; one listed twice would be counted twice.
      for (const auto& [c, advance] : *fallback)
        width += size * static_cast<double>(std::count(chars.begin(), chars.end(), c)) * advance;
      width += tc * static_cast<double>(chars.size());
    }
    // Horizontal scale stretches character spacing as well as glyphs, so it is applied to the sum.
    // 100 text units with th 0.9 and v 2 make 180 in user space.
    return width * th * v;
  }
};

std::expected<Setting, EditError> setting_of(const folvex_cos::document::Document& document,
                                             const detail::PageText& pt, const TextBlock& block,
                                             const Dict& fonts, const std::string& text,
                                             const BlockStyle& style) {
  // Needs a block with at least one line; the first line supplies the state for the whole
  // paragraph.
  const TextLine& first = pt.lines[block.lines.front()];
  Setting st;
  // 6-8: the state of the new text.
  if (!first.state.font) return std::unexpected(EditError::message_of("the paragraph has no font"));
  // NaN needs its own test: std::max returns its first argument when the comparison with NaN is
  // false. The lower bound also keeps the divisions by v from dividing by zero.
  st.v = std::isnan(first.v_scale) ? min_v_scale : std::max(first.v_scale, min_v_scale);
  // A requested size is in user space and is divided by v: 12 with v 2 is written as 6. The
  // paragraph's existing size is in text units already.
  st.size = style.size ? std::max(*style.size / st.v, 0.1) : first.state.size;
  st.written = first.state;
  if (style.char_spacing) st.written.char_spacing = *style.char_spacing / st.v;
  // The style gives a percentage and the state holds a factor, so 90 becomes 0.9; the limits are
  // 10 and 1000 percent.
  if (style.h_scale) st.written.h_scale = std::clamp(*style.h_scale / 100, 0.1, 10.0);
  st.own_word = first.state.word_spacing;

  // 9-10: the paragraph's own font, or the family of another.
  st.own = own_metrics(document, fonts, *first.state.font);
  // Any value for bold, false included, rules out the own font, as does a chosen face or a single
  // character the font can't encode.
  st.use_own = st.own && !style.face && !style.bold && st.own->encode(text).has_value();
  st.family = style.face ? style.face->family : source_family(block.base_font);
  // An explicit bold wins over the face's weight, and that over the weight the paragraph had.
  st.bold = style.bold ? *style.bold : style.face ? style.face->bold : block.bold;
  st.italic = style.face ? style.face->italic : block.italic;

  // 11-13: geometry.
  const std::array<double, 2> offset = style.offset.value_or(std::array<double, 2>{0, 0});
  st.dx = offset[0];
  st.dy = offset[1];
  if (!std::isfinite(st.dx) || !std::isfinite(st.dy))
    return std::unexpected(EditError::message_of("the paragraph can't be moved that far"));
  if (style.width && !std::isfinite(*style.width))
    return std::unexpected(EditError::message_of("the paragraph's width must be a number"));
  const double box_width = block.bbox[2] - block.bbox[0];
  if (style.width) {
    // When the font alone is wider than the largest width, the font's width wins.
    st.available = std::max(std::min(*style.width, max_block_width), st.size * st.v);
  } else {
    // A width below one font size would leave no room for a character, so the font size is the
    // least width.
    st.available = std::max(box_width, st.size * st.v);
    // A single line doesn't show how wide its column is, so it may grow to 36 units before the
    // crop box's right edge. With that edge at 612, the line starting at 72 and no move, 504 is
    // available. If the move leaves less than the old width, the old width stays.
    if (block.lines.size() == 1) {
      const double right = pt.page.crop(document).x1;
      st.available = std::max(st.available, right - 36 - (st.dx + block.bbox[0]));
    }
  }
  return st;
}

}  // namespace

// Gives the line breaks for a new text without changing the document. The widths are in user
// space, like available.
std::expected<SetLines, EditError> set_lines(const folvex_cos::document::Document& document,
                                             std::uint64_t page, std::uint64_t paragraph,
                                             std::string_view new_text, const BlockStyle& style) {
  if (!all_finite(style))
    return std::unexpected(EditError::message_of("the paragraph style must be finite"));
  auto read = detail::read_page_text(document, page);
  if (!read) return std::unexpected(read.error());
  const auto blocks = group_blocks(read->lines);
  if (paragraph >= blocks.size())
    return std::unexpected(EditError::message_of(
        fmt::format("page {} has no paragraph {}", page + 1, paragraph + 1)));
  const TextBlock& block = blocks[paragraph];
  const std::string text = joined_words(new_text);
  const auto fonts = detail::resource_copies(document, read->page.dict).fonts;
  auto set = setting_of(document, *read, block, fonts, text, style);
  if (!set) return std::unexpected(set.error());
  const Setting& st = *set;
  SetLines out;
  out.available = st.available;
  // Text that needs a Type3 face is measured by its family: the face is made only when written.
  const auto measure = [&](std::string_view s) { return st.measure(s, nullptr); };
  // The half unit keeps text that just fits from breaking over small rounding differences;
  // rewrite_block_with_limit allows the same amount.
  out.lines = wrap(text, measure, st.available + 0.5);
  for (const std::string& line : out.lines) out.widths.push_back(measure(line));
  return out;
}

// Without new_text the paragraph keeps its words and just takes on the style. Returns the name of
// a font that had to stand in for the paragraph's own, and nothing when the own font or a face
// named in the style is used.
std::expected<std::optional<std::string>, EditError> rewrite_block_with_limit(
    folvex_cos::document::Document& document, std::uint64_t page, std::uint64_t paragraph,
    const std::optional<std::string>& new_text, const BlockStyle& style) {
  // A style from outside whose numbers are not finite would be written as 0 ("Tf 0").
  if (!all_finite(style))
    return std::unexpected(EditError::message_of("the paragraph style must be finite"));
  // 1-4: the page read once.
  auto read = detail::read_page_text(document, page);
  if (!read) return std::unexpected(read.error());
  const detail::PageText& pt = *read;
  const auto blocks = group_blocks(pt.lines);
  if (paragraph >= blocks.size())
    return std::unexpected(EditError::message_of(
        fmt::format("page {} has no paragraph {}", page + 1, paragraph + 1)));
  const TextBlock& block = blocks[paragraph];
  const TextLine& first = pt.lines[block.lines.front()];
  detail::ResourceCopies copies = detail::resource_copies(document, pt.page.dict);

  // 5: the words, joined by single spaces.
  const std::string text = joined_words(new_text ? *new_text : block.text);
  auto set = setting_of(document, pt, block, copies.fonts, text, style);
  if (!set) return std::unexpected(set.error());
  const Setting& st = *set;
  const double v = st.v, size = st.size;
  // A copy, because the font, size, word spacing and colour are changed below while st stays as
  // measured.
  TextState written = st.written;
  const bool use_own = st.use_own;
  const auto& own = st.own;
  const added::Family family = st.family;
  const bool bold = st.bold, italic = st.italic;
  const double dx = st.dx, dy = st.dy, available = st.available;
  double tx = 0, ty = 0;
  const bool moved = dx != 0 || dy != 0;
  if (moved) {
    // The cm stands inside the paragraph's matrix, so the user space move is taken back through
    // the inverse of a, b, c, d. With 2 0 0 -2 and a move of 10, 6, det is -4 and tx, ty are 5,
    // -3.
    const double a = first.ctm[0], b = first.ctm[1], c = first.ctm[2],
                 d = first.ctm[3];
    const double det = a * d - b * c;
    // A determinant near zero means the matrix flattens the plane, and there is no inverse to
    // divide by.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
      return std::unexpected(
          EditError::message_of("the paragraph is drawn in a space it can't be moved in"));
    tx = (d * dx - c * dy) / det;
    ty = (a * dy - b * dx) / det;
  }

  // 14: the fallback fonts.
  std::optional<Type3Fallback> fallback;
  // Comes before the line breaking, because the widths of the fallback fonts are needed to measure
  // the lines.
  if (!use_own && needs_type3(text)) {
    auto built = type3_font(document, copies.fonts, text);
    if (!built) return std::unexpected(built.error());
    fallback = std::move(*built);
  }
  const auto measure = [&](std::string_view s) {
    return st.measure(s, fallback ? &fallback->widths : nullptr);
  };
  const double th = written.h_scale;

  // 15: line breaking.
  const std::vector<std::string> lines = wrap(text, measure, available + 0.5);

  // 16: the block's font, its encoder and the substitute name.
  std::string font_name;
  // Turns a line into runs of font name and bytes, or nothing when it can't be shown. The lambdas
  // hold references to the locals above, so encode must not outlive this call.
  std::function<std::optional<std::vector<Run>>(const std::string&)> encode;
  std::optional<std::string> substitute;
  bool single_byte = true;
  if (use_own) {
    font_name = *first.state.font;
    // Tw acts on the single-byte code 32 alone, so a composite font can't be justified through it.
    single_byte = !own->composite;
    encode = [&](const std::string& line) -> std::optional<std::vector<Run>> {
      auto bytes = own->encode(line);
      if (!bytes) return std::nullopt;
      return std::vector<Run>{{font_name, std::move(*bytes)}};
    };
  } else if (fallback) {
    if (fallback->names.empty()) return std::unexpected(no_japanese_font());
    font_name = fallback->names.front();
    encode = [&](const std::string& line) { return type3_encode(*fallback, line); };
    substitute = fmt::format("{} Type3", fallback->family);
  } else {
    const std::string base = added::base_font(family, bold, italic);
    // Checked for the whole text up front, so that encode can convert each line without a failure
    // case.
    if (detail::win_ansi_loses(text))
      return std::unexpected(EditError::message_of(fmt::format(
          "\"{}\" has characters neither {} nor {} can show", text, block.base_font, base)));
    if (style.face) {
      font_name = "QvEd" + base;
      std::erase(font_name, '-');
    } else {
      font_name = "QvEdHelv";
      substitute = base;
    }
    copies.fonts.set(font_name, Object(detail::standard_font(base)));
    encode = [&](const std::string& line) -> std::optional<std::vector<Run>> {
      return std::vector<Run>{{font_name, folvex_fonts::win_ansi(line)}};
    };
  }

  // 17: the line distance in text units.
  double distance = 0;
  if (style.line_spacing) {
    // The spacing is a multiple of the font size: 1.5 at size 12 gives 18 text units.
    distance = size * std::clamp(*style.line_spacing, 0.5, 5.0);
  } else if (block.lines.size() == 1) {
    // With one line there is no distance to measure, so its leading is used, or 1.2 times the size
    // when none is set.
    distance = first.state.leading > 0 ? first.state.leading : size * 1.2;
  } else {
    const TextLine& second = pt.lines[block.lines[1]];
    // The distance between the first two baselines is brought into text units and scaled with the
    // font: 14 apart at size 10 with v 1 becomes 28 at size 20. An old size of 0 makes this
    // infinite or NaN, which the next line catches.
    distance = (first.y - second.y) / v * size / first.state.size;
    if (!std::isfinite(distance)) distance = size * 1.2;
  }

  // 18-26: the block.
  std::vector<Op> out;
  // The outer q and Q keep the block's matrix, font and colour from reaching the operators after
  // it.
  out.push_back(Op::make("q", {}));
  // The move stands before BT because cm isn't allowed inside a text object, and there it moves
  // the underline too.
  if (moved)
    out.push_back(Op::make("cm", {Object(1), Object(0), Object(0), Object(1), number(tx),
                                  number(ty)}));
  out.push_back(Op::make("BT", {}));
  written.word_spacing = 0;
  written.font = font_name;
  written.size = size;
  if (style.color)
    written.fill_ops = {Op::make("rg", {number((*style.color)[0]), number((*style.color)[1]),
                                        number((*style.color)[2])})};
  for (Op& op : written.ops()) out.push_back(std::move(op));
  // The first line's own matrix puts the new text where the old began; the Td operators below are
  // relative to it.
  out.push_back(detail::six_op("Tm", first.tm));
  // 1 centres, 2 aligns right and 3 justifies; other values align left, and so does 3 when the
  // font isn't single-byte.
  const int align = style.align.value_or(0);
  const bool justified = align == 3 && single_byte;
  double previous_shift = 0, word_spacing = 0;
  std::string current_font = font_name;
  struct Extent {
    double from, to, height;
  };
  std::vector<Extent> underlines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const double w = measure(line);
    // The unused width in text units, and zero for a line wider than the space, so that it is
    // never shifted left.
    const double slack = std::max(available - w, 0.0) / v;
    const double shift = align == 2 ? slack : align == 1 ? slack / 2 : 0;
    // Td counts from the start of the previous line, so the previous shift is subtracted: shifts
    // of 10 and then 30 give x moves of 10 and 20. An unshifted first line needs no Td.
    if (i > 0 || shift != 0) {
      out.push_back(Op::make("Td", {number(shift - previous_shift),
                                    number(i > 0 ? -distance : 0)}));
      previous_shift = shift;
    }
    const auto spaces = static_cast<double>(std::count(line.begin(), line.end(), ' '));
    double tw = 0;
    // Tw is scaled by th when drawn, so it is divided by it here: slack 12 with th 0.5 and 4
    // spaces gives 6. The last line keeps its natural width.
    if (justified && spaces > 0 && i + 1 < lines.size()) tw = slack / th / spaces;
    // Tw stays in force from line to line, so it is written on a change, which also sets it back
    // to 0 for the last line.
    if (tw != word_spacing) {
      out.push_back(Op::make("Tw", {number(tw)}));
      word_spacing = tw;
    }
    auto runs = encode(line);
    if (!runs)
      return std::unexpected(EditError::message_of(fmt::format("\"{}\" can't be shown", line)));
    for (auto& [name, bytes] : *runs) {
      // The selected font carries over to the next line, so Tf is written just where a run needs
      // another one.
      if (name != current_font) {
        out.push_back(Op::make("Tf", {Object::name(name), number(size)}));
        current_font = name;
      }
      out.push_back(Op::make("Tj", {Object::string(bytes)}));
    }
    // The ends and height are in the space of the first line's matrix. With size 10 and distance
    // 12 the second line's underline lies at -1.2 - 12 = -13.2.
    underlines.push_back({shift, shift + (w + tw * spaces * th * v) / v,
                          -0.12 * size - distance * static_cast<double>(i)});
  }
  out.push_back(Op::make("ET", {}));
  // Drawn after ET, because path operators aren't allowed inside a text object.
  if (style.underline && *style.underline) {
    out.push_back(Op::make("q", {}));
    // BT and ET leave nothing of Tm behind, so the same matrix is applied with cm to make the
    // extents fit the text.
    out.push_back(detail::six_op("cm", first.tm));
    // A path is painted with the stroke colour, so the text's fill colour is set again as one.
    for (Op& op : stroke_ops(written.fill_ops)) out.push_back(std::move(op));
    out.push_back(Op::make("w", {number(size * 0.06)}));
    // The segments form one path, painted by the single S after the loop.
    for (const Extent& e : underlines) {
      out.push_back(Op::make("m", {number(e.from), number(e.height)}));
      out.push_back(Op::make("l", {number(e.to), number(e.height)}));
    }
    out.push_back(Op::make("S", {}));
    out.push_back(Op::make("Q", {}));
  }
  out.push_back(Op::make("Q", {}));

  // 27-31: removing the old operators and placing the block.
  const auto edits = detail::place_block(pt, block, std::move(out));
  const auto bytes = splice(pt.pieces, pt.ops, edits);

  // 32-35: the new contents and the page.
  auto contents = rewritten_contents(document, pt.elements, bytes);
  if (!contents) return std::unexpected(contents.error());
  // With the own font no resource changes, so the font copies are left out and none are passed to
  // store_page.
  if (!use_own) copies.resources.set("Font", Object(copies.fonts));
  auto stored = detail::store_page(document, pt.page, std::move(*contents),
                                   use_own ? nullptr : &copies.resources);
  if (!stored) return std::unexpected(stored.error());
  return substitute;
}

}  // namespace folvex_edit::text
