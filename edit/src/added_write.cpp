// Writing an added text box or picture: its drawing in the page's shown space, its resources
// merged into the page's, and its stream with the parameters it was made from.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/edit/added_arabic.h"
#include "folvex/edit/added_writing.h"
#include "folvex/edit/placement.h"
#include "folvex/fonts/text.h"
#include "folvex/model/pages.h"
#include "mark_common.h"

namespace folvex_edit::added {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;
using folvex_cos::object::Stream;

namespace {

constexpr double write_max_size = 500;
constexpr double write_max_crop = 0.45;  // a larger cut would leave too little to show

EditError write_refusal(std::string_view text) { return EditError::message_of(std::string(text)); }

// Runs before write changes anything, so refused content leaves the document as it was. Positions
// are tested for being finite first, since the size comparisons below would let a NaN through.
std::expected<void, EditError> write_check(const Content& content) {
  const Rect& r = std::visit([](const auto& item) -> const Rect& { return item.rect; },
                             content.value);
  for (double v : r)
    if (!std::isfinite(v)) return std::unexpected(write_refusal("invalid position"));
  if (std::holds_alternative<Image>(content.value)) {
    // The differences are taken without sign because the corners may come in either order.
    if (std::fabs(r[2] - r[0]) < 1 || std::fabs(r[3] - r[1]) < 1)
      return std::unexpected(write_refusal("the image is too small"));
    return {};
  }
  const Text& text = std::get<Text>(content.value);
  const auto first = text.text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return std::unexpected(write_refusal("type some text first"));
  if (!std::isfinite(text.size) || text.size < 1 || text.size > write_max_size)
    return std::unexpected(write_refusal("the font size must be between 1 and 500 points"));
  // Only the width matters for text: write_params works out the height from the number of lines.
  if (std::fabs(r[2] - r[0]) < 1) return std::unexpected(write_refusal("the text box is too narrow"));
  // Text with any Arabic is judged as a whole by validate, which lets Arabic letters through;
  // first_undrawable holds the rest to the standard repertoire.
  if (has_arabic(text.text)) return validate(text.text);
  if (const auto c = first_undrawable(text)) return std::unexpected(undrawable(*c));
  return {};
}

// A copy of the resolved value's dictionary, else an empty one.
Dict write_dict_copy(const folvex_cos::document::Document& document, const Object* value) {
  // Callers change the result and store it directly in the page, so a dictionary shared through a
  // reference keeps its old entries.
  if (value == nullptr) return {};
  const auto resolved = document.resolve(*value);
  if (const Dict* dict = resolved->dict_or_stream_dict()) return *dict;
  return {};
}

// Leaves out hyphens, so "Helvetica-Bold" becomes "QvFHelveticaBold". The name follows from the
// font alone, which lets items in the same font share one entry on the page.
std::string write_font_name(const std::string& base) {
  std::string name = "QvF";
  for (char c : base)
    if (c != '-') name += c;
  return name;
}

bool write_all_ascii(std::string_view text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
  // as ASCII.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t write_spaces(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
}

// The unit square of the picture to its box: crop window, mirrors, turns, then the box.
std::array<double, 6> write_picture_matrix(const Image& image, double x, double y, double w,
                                           double h) {
  using M = std::array<double, 6>;
  // (u, v) → (a u + c v + e, b u + d v + f); then(m, n) applies m first.
  const auto then = [](const M& m, const M& n) {
    return M{m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],
             m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3],
             m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
  };
  std::array<double, 4> crop{};
  // With at most 0.45 cut from each side, at least 0.1 of the picture remains, so the divisions
  // below can't reach zero and the scale stays within 10.
  for (std::size_t i = 0; i < 4; ++i) crop[i] = std::clamp(image.crop[i], 0.0, write_max_crop);
  const double sx = 1 / (1 - crop[0] - crop[2]);
  const double sy = 1 / (1 - crop[1] - crop[3]);
  // Stretches the kept window over the whole unit square. With 0.25 cut left and right, sx is 2
  // and the shift -0.5, so u = 0.25 goes to 0 and u = 0.75 to 1.
  M m{sx, 0, 0, sy, -crop[0] * sx, -crop[1] * sy};
  // Each mirror is followed by a shift of 1, u becoming 1 - u, which keeps the picture in the unit
  // square for the next step.
  if (image.flip_h) m = then(m, M{-1, 0, 0, 1, 1, 0});
  if (image.flip_v) m = then(m, M{1, 0, 0, -1, 0, 1});
  // One quarter turn takes (u, v) to (1 - v, u), which is counterclockwise with y pointing up. As
  // the crop came first, its sides are those of the unturned picture.
  switch (image.quarter_turns % 4) {
    case 1: m = then(m, M{0, 1, -1, 0, 1, 0}); break;
    case 2: m = then(m, M{-1, 0, 0, -1, 1, 1}); break;
    case 3: m = then(m, M{0, -1, 1, 0, 0, 1}); break;
    default: break;
  }
  // The box comes last, so a turned picture fills the box as given; width and height aren't
  // swapped for it.
  return then(m, M{w, 0, 0, h, x, y});
}

// Adds to a drawing that write has already opened with q and cm, and closes that q at its end.
std::expected<void, EditError> write_picture(const folvex_cos::document::Document& document,
                                             const Image& image, Dict& item_resources,
                                             std::string& content) {
  const auto object = document.get(image.image.num);
  const Stream* stream = object->as_stream();
  if (stream == nullptr || stream->dict.name("Subtype") != "Image")
    return std::unexpected(write_refusal("not an image"));
  // Named after the image's object number, so several items showing one image share an entry. The
  // prefix is also what deletion looks for when it decides whether the picture is still in use.
  const std::string name = fmt::format("QvImg{}", image.image.num);
  Dict xobjects;
  xobjects.set(name, Object(image.image));
  item_resources.set("XObject", Object(std::move(xobjects)));
  const Rect& r = image.rect;
  const double x = std::min(r[0], r[2]), y = std::min(r[1], r[3]);
  const double w = std::fabs(r[2] - r[0]), h = std::fabs(r[3] - r[1]);
  const auto m = write_picture_matrix(image, x, y, w, h);
  // The clip to the box is set before the picture's own cm, in the space of the rectangle. It
  // hides the cropped margins, which the matrix has pushed outside the box.
  content += fmt::format("{} {} {} {} re W n {} {} {} {} {} {} cm /{} Do\nQ\n", n(x), n(y), n(w),
                         n(h), n(m[0]), n(m[1]), n(m[2]), n(m[3]), n(m[4]), n(m[5]), name);
  return {};
}

void write_latin_text(const Text& text, const std::string& font, std::string& content) {
  content += fmt::format("BT /{} {} Tf {}\n", font, n(text.size),
                         rgb(text.color[0], text.color[1], text.color[2]));
  // Broken by the same wrapping that gives write_text its line count, so the drawn lines and the
  // stored rectangle agree.
  const auto box = lines(text);
  const Rect& r = text.rect;
  const double left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
  const double top = std::max(r[1], r[3]), box_width = right - left;
  for (std::size_t i = 0; i < box.size(); ++i) {
    const std::string& line = box[i];
    const double w = latin_width(text, line);
    double x = left;
    // Aligns 1, 2 and 3 are centred, right and justified; any other value stays at the left. A
    // line wider than the box, made of one long word, sticks out on both sides when centred and on
    // the left when right-aligned.
    if (text.align == 1) x = left + (box_width - w) * 0.5;
    if (text.align == 2) x = right - w;
    // The first baseline lies 0.95 of the size below the top and each further one 1.2 sizes lower:
    // at size 10 under a top of 700 they are 690.5, 678.5 and so on.
    const double y = top - text.size * (0.95 + 1.2 * static_cast<double>(i));
    const std::size_t spaces = write_spaces(line);
    // Shares the free width among the spaces: a line of 180 in a box of 200 with four spaces gets
    // 5 more at each. The box's last line isn't stretched, a line without spaces would divide by
    // zero, and the floor of 0 keeps the spaces from shrinking.
    const double tw = text.align == 3 && spaces > 0 && i + 1 < box.size()
                          ? std::max(box_width - w, 0.0) / static_cast<double>(spaces)
                          : 0;
    // Tm places each line absolutely, independent of the one before. Tw is written even when 0,
    // because the spacing of the previous line would otherwise stay in force.
    content += fmt::format("1 0 0 1 {} {} Tm {} Tw {} Tj\n", n(x), n(y), n(tw),
                           folvex_fonts::literal(folvex_fonts::win_ansi(line)));
  }
  // This Q closes the q that write opened.
  content += "ET\nQ\n";
}

// Fills item_resources with the fonts the drawing names and reports the line count, which
// write_params needs for the stored rectangle.
std::expected<void, EditError> write_text(folvex_cos::document::Document& document,
                                          const Text& text, const Dict& page_fonts,
                                          Dict& item_resources, std::string& content,
                                          std::size_t& line_count) {
  const std::string base = base_font(text.family, text.bold, text.italic);
  const std::string font = write_font_name(base);
  Dict standard;
  standard.set("Type", Object::name("Font"));
  standard.set("Subtype", Object::name("Type1"));
  standard.set("BaseFont", Object::name(base));
  // Only Courier text that is pure ASCII goes without the entry; other text needs its bytes read
  // as WinAnsiEncoding, the form in which write_latin_text writes them.
  if (text.family != Family::Courier || !write_all_ascii(text.text))
    standard.set("Encoding", Object::name("WinAnsiEncoding"));
  Dict item_fonts;
  item_fonts.set(font, Object(std::move(standard)));
  if (has_arabic(text.text)) {
    // Keeps the wrapped lines, not just their strings, because each carries the direction its
    // paragraph was found to have.
    const auto box = wrapped(text);
    line_count = box.size();
    auto laid = draw_arabic(text, box);
    if (!laid) return std::unexpected(laid.error());
    if (auto drawn = draw_laid_arabic(document, text, *laid, page_fonts, item_fonts, content);
        !drawn)
      return drawn;
    content += "Q\n";
  } else {
    // Arabic and other text close the outer q differently: here write_latin_text does it, above it
    // is added after the laid-out lines.
    line_count = lines(text).size();
    write_latin_text(text, font, content);
  }
  item_resources.set("Font", Object(std::move(item_fonts)));
  return {};
}

Array write_reals(std::initializer_list<double> values) {
  Array out;
  for (double v : values) out.emplace_back(v);
  return out;
}

// Stores the item as it was asked for, so that it can be read back and edited. The corners are put
// in order first: left, bottom, right, top.
Dict write_params(const Content& content, std::size_t line_count, double user_unit) {
  Dict params;
  if (const auto* text = std::get_if<Text>(&content.value)) {
    const Rect& r = text->rect;
    const double left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
    // Text hangs from the top of its box, and the bottom follows from the lines, not from the
    // corner given. At size 10 with three lines under a top of 700 it is 700 - 36 = 664; a count
    // of 0 is taken as one line.
    const double top = std::max(r[1], r[3]);
    const double bottom =
        top - 1.2 * text->size * static_cast<double>(std::max<std::size_t>(line_count, 1));
    params.set("Kind", Object::name("Text"));
    params.set("Text", Object(PdfString::text(text->text)));
    params.set("Font", Object::name(base_font(text->family, text->bold, text->italic)));
    params.set("Size", Object(text->size));
    params.set("Color", Object(write_reals({text->color[0], text->color[1], text->color[2]})));
    params.set("Align", Object(static_cast<std::int64_t>(text->align)));
    params.set("Rect", Object(write_reals({left, bottom, right, top})));
  } else {
    const auto& image = std::get<Image>(content.value);
    const Rect& r = image.rect;
    params.set("Kind", Object::name("Image"));
    params.set("Image", Object(image.image));
    params.set("Rect", Object(write_reals({std::min(r[0], r[2]), std::min(r[1], r[3]),
                                           std::max(r[0], r[2]), std::max(r[1], r[3])})));
    // Turns are stored in degrees and reduced to one round, so five quarter turns become 90.
    // Rotation, mirrors and crop are left out when they change nothing.
    if (const int turn = 90 * (image.quarter_turns % 4); turn != 0)
      params.set("Rotate", Object(static_cast<std::int64_t>(turn)));
    if (image.flip_h) params.set("FlipH", Object(true));
    if (image.flip_v) params.set("FlipV", Object(true));
    // The values are kept as given, while write_picture limits them to 0 to 0.45 for drawing.
    if (std::any_of(image.crop.begin(), image.crop.end(), [](double v) { return v != 0; }))
      params.set("Crop", Object(write_reals({image.crop[0], image.crop[1], image.crop[2],
                                             image.crop[3]})));
  }
  if (user_unit != 1) params.set("UserUnit", Object(user_unit));
  return params;
}

}  // namespace

// Adds a new item, or rewrites the stream of replaced when there is one. The drawing is built
// first, then the page's resources are stored, and the stream comes last, so a drawing that fails
// returns before the page is changed here.
std::expected<void, EditError> write(folvex_cos::document::Document& document, std::size_t page,
                                     const Content& content, std::optional<ObjRef> replaced) {
  if (auto checked = write_check(content); !checked) return checked;
  const auto record = folvex_model::pages::page_at(document, page);
  if (!record) return std::unexpected(EditError::no_page(page));
  const auto view = view_numbers(*record, document);
  const double user_unit = record->user_unit(document);
  Dict resources = write_dict_copy(document, record->dict.get("Resources"));
  // Must come before page_fonts is copied, so that the Arabic drawing isn't offered fonts that
  // leave the page with the old stream.
  if (replaced) drop_fonts(document, resources, own_fonts(document, *replaced));
  const Dict page_fonts = write_dict_copy(document, resources.get("Font"));

  // The stream has to open with exactly this q and cm: placed_items takes the placement from these
  // two operators and refuses the page otherwise.
  std::string drawing = fmt::format("q {} {} {} {} {} {} cm\n", n(view[0]), n(view[1]),
                                    n(view[2]), n(view[3]), n(view[4]), n(view[5]));
  Dict item_resources;
  std::size_t line_count = 0;
  if (const auto* image = std::get_if<Image>(&content.value)) {
    if (auto done = write_picture(document, *image, item_resources, drawing); !done) return done;
  } else if (auto done = write_text(document, std::get<Text>(content.value), page_fonts,
                                    item_resources, drawing, line_count);
             !done) {
    return done;
  }

  // Merges category by category, such as "Font" or "XObject". Other names on the page stay, and an
  // equal name is replaced. The categories were built directly as dictionaries by the writers
  // above, so as_dict needs no test.
  for (const auto& entry : item_resources.iter()) {
    Dict category = write_dict_copy(document, resources.get(entry.key));
    for (const auto& item : entry.value.as_dict()->iter()) category.set(item.key, item.value);
    resources.set(entry.key, Object(std::move(category)));
  }
  if (auto stored = marks_detail::change_page(
          document, record->id, [&](Dict& dict) { dict.set("Resources", Object(resources)); });
      !stored)
    return stored;

  Dict stream_dict = tagged("Added");
  stream_dict.set("QvAdded", Object(write_params(content, line_count, user_unit)));
  Stream stream = Stream::flate(
      std::move(stream_dict),
      std::span(reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size()));
  // Writing to the same object number leaves the page's "Contents" alone, so an edited item keeps
  // its place in the drawing order.
  if (replaced) {
    document.set(replaced->num, replaced->gen, Object(std::move(stream)));
    return {};
  }
  // Places an empty tagged stream first, to get an object that "Contents" refers to; its body is
  // then overwritten with the finished stream.
  if (auto placed = place_tagged(document, record->id, "Added", "", false); !placed) return placed;
  const auto list = contents(document, record->id);
  // The new stream is taken to be the last element. Without a reference there, no object number is
  // known to write to.
  if (list.empty() || !list.back().as_ref())
    return std::unexpected(write_refusal("could not add the content"));
  const ObjRef last = *list.back().as_ref();
  document.set(last.num, last.gen, Object(std::move(stream)));
  return {};
}

std::expected<std::size_t, EditError> add_content(folvex_cos::document::Document& document,
                                                  std::size_t page, const Content& content) {
  if (auto done = write(document, page, content, std::nullopt); !done)
    return std::unexpected(done.error());
  // The item was appended at the end of the contents, so its index is the last one.
  return page_added(document, page).size() - 1;
}

std::expected<void, EditError> update_content(folvex_cos::document::Document& document,
                                              std::size_t page, std::size_t item,
                                              const Content& content) {
  auto found = find(document, page, item);
  if (!found) return std::unexpected(found.error());
  // Compares which alternative the variant holds, before anything is written.
  if (found->content.value.index() != content.value.index())
    return std::unexpected(write_refusal("an item can't change between text and image"));
  // All parameters are written anew and without a "MoveOrigin", so the rectangle counts in the
  // stream's own placement again.
  return write(document, page, content, found->stream);
}

}  // namespace folvex_edit::added
