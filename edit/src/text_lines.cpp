// A page's own content read as text lines.
#include <cmath>

#include "folvex/cos/utf8.h"
#include "page_text.h"

namespace folvex_edit::text {

namespace detail {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

std::optional<Dict> page_resources(const folvex_cos::document::Document& document,
                                   const Dict& page) {
  const Object* value = page.get("Resources");
  if (value == nullptr) return std::nullopt;
  const auto resolved = document.resolve(*value);
  if (const Dict* dict = resolved->dict_or_stream_dict()) return *dict;
  return std::nullopt;
}

Dict font_dict(const folvex_cos::document::Document& document, const Dict& resources) {
  const Object* value = resources.get("Font");
  if (value == nullptr) return {};
  const auto resolved = document.resolve(*value);
  if (const Dict* dict = resolved->dict_or_stream_dict()) return *dict;
  return {};
}

namespace {

// Starts a line from its first show. Position, matrices, state, size and colour stay those of this
// show; joining later ones changes only text, bbox, ops and decodable.
TextLine line_of(const Shown& s, std::size_t stream) {
  TextLine line;
  line.text = s.text;
  line.font = folvex_cos::utf8::lossy(s.font);
  line.base_font = s.base_font;
  line.ops = {s.op};
  line.state = TextState::of(s.state);
  line.bt_state = TextState::of(s.bt_state);
  line.tm = s.tm;
  line.tlm = s.tlm;
  const Matrix tm{s.tm[0], s.tm[1], s.tm[2], s.tm[3], s.tm[4], s.tm[5]};
  const Matrix m = tm.then(s.state.ctm);
  // Length of text space's vertical unit on the page, whatever the rotation: a tm scale of 12
  // under a ctm scale of 2 gives c = 0 and d = 24, so 24.
  line.v_scale = std::hypot(m.c, m.d);
  const Matrix& ctm = s.state.ctm;
  line.ctm = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
  line.x = s.x;
  line.y = s.y;
  line.bt_op = s.bt_op;
  line.fallback = s.fallback;
  line.bbox = s.bbox;
  line.size = s.size;
  line.color = fill_color(s.state.fill_ops);
  line.stream = stream;
  line.bold = s.bold;
  line.italic = s.italic;
  line.decodable = s.decodable;
  return line;
}

// Differing font names still match when both sides have a fallback and the two are equal; a
// fallback on one side only is no match.
bool same_font(const TextLine& line, const Shown& s) {
  if (line.font == folvex_cos::utf8::lossy(s.font)) return true;
  return line.fallback && s.fallback && *line.fallback == *s.fallback;
}

}  // namespace

void LineJoiner::add(const Shown& s, std::size_t stream, bool same_run) {
  bool joins = same_run && previous && !lines.empty();
  if (joins) {
    const TextLine& last = lines.back();
    // The floor of 1 keeps the tolerances from vanishing at tiny or zero sizes. With a previous
    // size of 10, a show joins when its baseline is less than 3 away and it starts less than 10
    // before or less than 30 beyond the previous end.
    const double q = std::max(previous->size, 1.0);
    // Colours are compared after conversion, so black set by "0 g" and by "0 0 0 rg" counts as the
    // same.
    joins = same_font(last, s) && std::fabs(s.size - last.size) < 0.01 && s.bold == last.bold &&
            s.italic == last.italic && fill_color(s.state.fill_ops) == last.color &&
            std::fabs(s.y - previous->y) < 0.3 * q && s.x > previous->end_x - q &&
            s.x - previous->end_x < 3 * q;
  }
  if (joins) {
    TextLine& last = lines.back();
    // A gap becomes a space only where neither side has one already: at size 10, a gap of 2.5 adds
    // one and a gap of 1.5 does not.
    if (s.x - previous->end_x > 0.2 * last.size && !(!last.text.empty() && last.text.ends_with(' ')) &&
        !s.text.starts_with(' '))
      last.text.push_back(' ');
    last.text += s.text;
    last.bbox = {std::min(last.bbox[0], s.bbox[0]), std::min(last.bbox[1], s.bbox[1]),
                 std::max(last.bbox[2], s.bbox[2]), std::max(last.bbox[3], s.bbox[3])};
    last.ops.push_back(s.op);
    if (!s.decodable) last.decodable = false;
  } else {
    lines.push_back(line_of(s, stream));
  }
  // Set in both branches: the next show's position is measured from the last one drawn, not from
  // the line's start, while font and style are compared with the line.
  previous = Previous{s.y, s.end_x, s.size};
}

std::vector<TextLine> LineJoiner::finish() && {
  // Blank lines are dropped only now, because a show of spaces may begin a line that later shows
  // extend.
  std::erase_if(lines, [](const TextLine& line) {
    return folvex_cos::utf8::trim_white_space(line.text).empty();
  });
  return std::move(lines);
}

void read_lines(const folvex_cos::document::Document& document, PageText& text) {
  const Dict fonts = [&] {
    auto resources = page_resources(document, text.page.dict);
    return resources ? font_dict(document, *resources) : Dict{};
  }();
  FontCache cache;
  Carry carry;
  text.shows.clear();
  interpret(text.shows, document, text.ops, fonts, cache, carry);
  LineJoiner joiner;
  std::size_t previous_stream = 0;
  std::size_t previous_object = 0;
  for (const Shown& s : text.shows) {
    const std::size_t start = text.ops[s.op].range.start;
    std::size_t stream = text.elements.empty() ? 0 : text.elements.size() - 1;
    // Finds the stream holding the operator: the first whose end lies past the operator's start.
    // With ends 100 and 250, an operator at 100 belongs to stream 1. An offset past all ends keeps
    // the last stream.
    for (std::size_t i = 0; i < text.pieces.ends.size(); ++i)
      if (text.pieces.ends[i] > start) {
        stream = i;
        break;
      }
    const bool same_run = joiner.previous && s.text_object == previous_object &&
                          stream == previous_stream;
    joiner.add(s, stream, same_run);
    previous_stream = stream;
    previous_object = s.text_object;
  }
  text.lines = std::move(joiner).finish();
}

std::expected<PageText, EditError> read_page_text(const folvex_cos::document::Document& document,
                                                  std::uint64_t page) {
  auto record = page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  PageText out;
  out.page = std::move(*record);
  out.elements = content_streams(document, out.page.dict);
  std::vector<folvex_cos::bytes::Buffer> streams;
  streams.reserve(out.elements.size());
  for (const auto& element : out.elements) streams.push_back(element.bytes);
  out.pieces = folvex_content::Pieces::join(streams);
  // Operator ranges are offsets into the joined bytes, so the join comes before the parse, and
  // both before read_lines, which looks up ops and pieces.
  out.ops = folvex_content::parse(out.pieces.bytes).ops;
  read_lines(document, out);
  return out;
}

}  // namespace detail

std::expected<std::vector<TextLine>, EditError> text_lines(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto read = detail::read_page_text(document, page);
  if (!read) return std::unexpected(read.error());
  return std::move(read->lines);
}

// The blocks refer to lines by their position in the list that text_lines gives for the same page.
std::expected<std::vector<TextBlock>, EditError> text_blocks(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto lines = text_lines(document, page);
  if (!lines) return std::unexpected(lines.error());
  return group_blocks(*lines);
}

}  // namespace folvex_edit::text
