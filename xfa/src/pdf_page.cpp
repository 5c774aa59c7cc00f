// The page content writer: one laid-out page becomes a page dictionary with a compressed
// content stream, standard-font resources, image XObjects shared by digest, and its widgets.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "folvex/fonts/text.h"
#include "folvex/platform/crypto.h"
#include "folvex/xfa/form_writer.h"
#include "folvex/xfa/image.h"

namespace folvex_xfa::pdf {
namespace {

namespace cos = folvex_cos::object;
namespace crypto = folvex_platform::crypto;

// Draws a page's items in list order into one content string, turning the layout's downward y into
// PDF's upward y, and gathers the fonts, images and annotations met on the way. Emitter::page
// drives this: it sends arcs to arc_path, pictures to image_object and widgets to Emitter::widget,
// then writes the contents and fills the page object last. The Emitter holds what outlives a page:
// the document, digests by buffer, image objects by digest, and warnings. A picture that cannot be
// used costs a warning, not the page.
std::string to_hex(const Digest &d) {
  std::string out;
  out.reserve(64);
  for (auto b : d)
    out += fmt::format("{:02x}", b);
  return out;
}

// Fails when the hash cannot be made or is not 32 bytes long; the size test also keeps the copy
// below within bounds. The caller then still writes the picture, only without sharing it.
std::optional<Digest> sha256(std::span<const std::uint8_t> bytes) {
  auto d = crypto::digest(crypto::HashKind::Sha256, {bytes});
  if (!d || d->size() != 32)
    return std::nullopt;
  Digest out;
  std::copy(d->begin(), d->end(), out.begin());
  return out;
}

enum class PictureKind { Jpeg, Png, Gif, Other };

// Judges by the leading bytes alone. Each size test comes before the bytes are read, so short or
// empty input falls through to Other.
PictureKind kind_of(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8)
    return PictureKind::Jpeg;
  if (b.size() >= 8 && std::equal(std::begin(png), std::end(png), b.begin()))
    return PictureKind::Png;
  if (b.size() >= 6 &&
      (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
    return PictureKind::Gif;
  return PictureKind::Other;
}

cos::Object reals(std::initializer_list<double> values) {
  cos::Array out;
  for (double v : values)
    out.emplace_back(v);
  return cos::Object(std::move(out));
}

// The image XObject for an item's picture: reused by digest, else written; nothing when the
// picture is left out (the warning says why).
std::optional<cos::ObjRef> image_object(Emitter &e, const layout::ImageItem &item) {
  // The buffer is dereferenced without a test, so the caller must have ruled out null, as
  // Emitter::page does.
  const auto &bytes = *item.bytes;
  const std::string who = item.name.empty() ? "picture" : item.name;
  std::optional<Digest> digest;
  // The digest is remembered by the buffer's address, so a picture repeated on many pages is
  // hashed once. An entry is right only as long as that buffer stays alive and unchanged.
  if (auto known = e.digests.find(item.bytes.get()); known != e.digests.end())
    digest = known->second;
  else if ((digest = sha256(bytes)))
    e.digests.emplace(item.bytes.get(), *digest);
  if (digest)
    if (auto hit = e.images.find(*digest); hit != e.images.end()) {
      const auto object = e.doc.get(hit->second.num);
      // The recorded reference must still lead to an image stream. If it does not, the picture is
      // written anew and its entry replaced at the end.
      if (const auto *s = object->as_stream(); s && s->dict.name("Subtype") == "Image")
        return hit->second;
    }
  cos::Dict dict;
  // The digest covers the picture file's own bytes, not the decoded samples, so the same image
  // saved as PNG and as GIF gives two objects.
  if (digest)
    dict.set("QvXfaSHA256", cos::Object(cos::PdfString::text(to_hex(*digest))));
  dict.set("Type", cos::Object::name("XObject"));
  dict.set("Subtype", cos::Object::name("Image"));
  dict.set("BitsPerComponent", cos::Object(8));
  cos::Stream stream;
  switch (kind_of(bytes)) {
  case PictureKind::Other:
    e.warnings.push_back(fmt::format("a {} image is not a JPEG, PNG or GIF and is left out", who));
    return std::nullopt;
  case PictureKind::Jpeg: {
    const auto info = jpeg_info(bytes);
    if (!info) {
      e.warnings.push_back(fmt::format("a {} image is not a readable JPEG and is left out", who));
      return std::nullopt;
    }
    dict.set("Width", cos::Object(static_cast<std::int64_t>(info->width)));
    dict.set("Height", cos::Object(static_cast<std::int64_t>(info->height)));
    dict.set("ColorSpace", cos::Object::name(info->components == 4   ? "DeviceCMYK"
                                             : info->components == 1 ? "DeviceGray"
                                                                     : "DeviceRGB"));
    // With an Adobe marker the four inks are taken as stored inverted. The reversed ranges turn
    // them back: sample 0 reads as 1, full ink, and sample 255 as 0.
    if (info->components == 4 && info->adobe)
      dict.set("Decode", cos::Object(cos::Array{1, 0, 1, 0, 1, 0, 1, 0}));
    dict.set("Filter", cos::Object::name("DCTDecode"));
    // JPEG bytes go into the file as they are.
    stream = cos::Stream::from_raw(std::move(dict), std::span<const std::uint8_t>(bytes));
    break;
  }
  case PictureKind::Png:
  case PictureKind::Gif: {
    auto decoded = image::decode(bytes);
    // The decoder returns either a picture or a text, and that text is used as the warning
    // unchanged.
    if (auto *why = std::get_if<std::string>(&decoded)) {
      e.warnings.push_back(*why);
      return std::nullopt;
    }
    auto &pic = std::get<image::Decoded>(decoded);
    dict.set("Width", cos::Object(static_cast<std::int64_t>(pic.width)));
    dict.set("Height", cos::Object(static_cast<std::int64_t>(pic.height)));
    dict.set("ColorSpace", cos::Object::name(pic.color_space));
    // Transparency needs an image object of its own: a grey picture of the same size, referred to
    // by /SMask. It is added only once decoding has succeeded, so a picture left out leaves no
    // stray object.
    if (pic.alpha) {
      cos::Dict mask;
      mask.set("Type", cos::Object::name("XObject"));
      mask.set("Subtype", cos::Object::name("Image"));
      mask.set("Width", cos::Object(static_cast<std::int64_t>(pic.width)));
      mask.set("Height", cos::Object(static_cast<std::int64_t>(pic.height)));
      mask.set("ColorSpace", cos::Object::name("DeviceGray"));
      mask.set("BitsPerComponent", cos::Object(8));
      dict.set("SMask", cos::Object(e.doc.add(cos::Object(cos::Stream::flate(std::move(mask),
                                                                             *pic.alpha)))));
    }
    stream = cos::Stream::flate(std::move(dict), pic.samples);
    break;
  }
  }
  const cos::ObjRef ref = e.doc.add(cos::Object(std::move(stream)));
  // Once the map is full, new digests are not recorded, and such a picture is written again each
  // time it occurs.
  if (digest && e.images.size() < max_image_digests)
    e.images[*digest] = ref;
  else if (digest && e.images.contains(*digest))
    e.images[*digest] = ref; // a stale entry is replaced in place
  return ref;
}

// An ellipse or a pie of one as Bézier curves of at most a quarter turn each, in PDF space
// (y up, so the angles run counter-clockwise as written).
std::string arc_path(const layout::ArcItem &a, double ph) {
  constexpr double pi = 3.14159265358979323846;
  const double cx = a.x, cy = ph - a.y;
  const bool whole = std::fabs(a.sweep) >= 360;
  // The small subtraction keeps rounding from adding a piece when the sweep is a multiple of 90. A
  // sweep of 90 gives one piece, 100 gives two of 50 degrees, and 0 still gives one.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(a.sweep) / 90 - 1e-9)));
  // The step keeps the sign of the sweep while the piece count does not, so a negative sweep runs
  // clockwise; k changes sign with it and the control points follow.
  const double step = a.sweep / pieces * pi / 180;
  // Length of the control arms, as a share of the radius, that makes a cubic curve follow the arc.
  // A quarter turn gives about 0.5523.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  // A point at angle t, moved by a tangent offset given in units of the radii. Scaling by rx and
  // ry comes last, so circle arithmetic serves for ellipses too.
  const auto at = [&](double t, double dx, double dy) {
    return fmt::format("{} {}", n(cx + a.rx * (std::cos(t) + dx)), n(cy + a.ry * (std::sin(t) + dy)));
  };
  std::string path;
  double t = a.start * pi / 180;
  path += at(t, 0, 0) + " m\n";
  for (int i = 0; i < pieces; ++i, t += step) {
    const double u = t + step;
    path += fmt::format("{} {} {} c\n", at(t, -k * std::sin(t), k * std::cos(t)),
                        at(u, k * std::sin(u), -k * std::cos(u)), at(u, 0, 0));
  }
  std::string out = "q ";
  if (a.fill) {
    // A part of the ellipse is filled as a pie: its ends joined through the centre.
    out += fmt::format("{} rg\n{}", rgb(*a.fill), path);
    if (!whole)
      out += fmt::format("{} {} l\n", n(cx), n(cy));
    out += "h f\n";
  }
  // Painting the fill used up the path, so it is written again for the stroke. This copy has no
  // lines to the centre: a pie's straight edges are filled but not stroked.
  if (a.stroke)
    out += fmt::format("{} RG {} w {}\n{}S\n", rgb(*a.stroke), n(a.width),
                       a.dashed ? "[2 2] 0 d" : "", path);
  return out + "Q\n";
}

} // namespace

// The index is the family's base plus the style, so the order of standard_fonts must not change:
// serif bold italic is 8 + 3 = 11. A family that is neither Mono nor Serif uses the first four.
const StandardFont &font_for(text::Family family, bool bold, bool italic) {
  // standard_fonts lists each family in four: plain, bold, italic, bold italic.
  const std::size_t base = family.value == text::Family::Mono    ? 4
                           : family.value == text::Family::Serif ? 8
                                                                 : 0;
  const std::size_t style = bold && italic ? 3 : bold ? 1 : italic ? 2 : 0;
  return standard_fonts[base + style];
}

std::string Emitter::da(const text::Style &style) const {
  return fmt::format("/{} {} Tf {} rg", font_for(style.family, style.bold, style.italic).resource,
                     n(style.size), rgb(style.color));
}

std::expected<cos::ObjRef, XfaError> Emitter::page(const layout::Page &page, cos::ObjRef parent) {
  // Reserved first, so that widgets can point at their page before it is written.
  const cos::ObjRef self = doc.add(cos::Object(cos::Dict{}));
  const double ph = page.height;
  std::string content;
  std::map<std::string, const char *> fonts; // resource → base font, in name order
  cos::Dict face_fonts;                       // resource → the face font's object
  cos::Dict xobjects;
  cos::Array annots;
  // The order of the items is the painting order: later ones cover earlier ones.
  for (std::size_t at = 0; at < page.items.size(); ++at) {
    const auto &item = page.items[at].kind;
    if (const auto *r = std::get_if<layout::FilledRect>(&item)) {
      // A PDF rectangle starts at its lower edge. On a page 792 high, y 72 and height 20 give 792
      // - 92 = 700.
      content += fmt::format("{} rg {} {} {} {} re f\n", rgb(r->fill), n(r->x), n(ph - (r->y + r->h)),
                             n(r->w), n(r->h));
    } else if (const auto *l = std::get_if<layout::LineItem>(&item)) {
      // The q and Q pair keeps the width and dash pattern from reaching the items that follow.
      content += fmt::format("q {} RG {} w {}{} {} m {} {} l S Q\n", rgb(l->color), n(l->width),
                             l->dashed ? "[2 2] 0 d " : "", n(l->x1), n(ph - l->y1), n(l->x2),
                             n(ph - l->y2));
    } else if (const auto *a = std::get_if<layout::ArcItem>(&item)) {
      content += arc_path(*a, ph);
    } else if (const auto *t = std::get_if<layout::TextRun>(&item)) {
      content += text_run(*t, ph, fonts, face_fonts);
    } else if (const auto *i = std::get_if<layout::ImageItem>(&item)) {
      if (!i->bytes)
        continue;
      const auto ref = image_object(*this, *i);
      if (!ref)
        continue;
      // The item's index makes the name unique on this page. A picture used twice gets two names
      // for one shared object.
      const std::string name = fmt::format("Im{}", at);
      // An image fills the unit square, so the matrix scales it to w by h and moves its lower left
      // corner into place.
      content += fmt::format("q {} 0 0 {} {} {} cm /{} Do Q\n", n(i->w), n(i->h), n(i->x),
                             n(ph - (i->y + i->h)), name);
      xobjects.set(name, cos::Object(*ref));
    } else if (const auto *w = std::get_if<layout::Widget>(&item)) {
      // Nothing is drawn here for the widget; the page only lists its annotation.
      annots.emplace_back(widget(*w, self.num, ph));
    }
  }
  cos::Dict font_dict;
  for (const auto &[resource, base] : fonts)
    font_dict.set(resource, cos::Object(standard_font(base)));
  for (const auto &entry : face_fonts.iter())
    font_dict.set(entry.key, entry.value);
  cos::Dict resources;
  resources.set("Font", cos::Object(std::move(font_dict)));
  if (!xobjects.empty())
    resources.set("XObject", cos::Object(std::move(xobjects)));
  const cos::ObjRef contents = doc.add(cos::Object(cos::Stream::flate(
      cos::Dict{}, std::span(reinterpret_cast<const std::uint8_t *>(content.data()),
                             content.size()))));
  cos::Dict dict;
  dict.set("Type", cos::Object::name("Page"));
  dict.set("Parent", cos::Object(parent));
  dict.set("MediaBox", reals({0.0, 0.0, page.width, page.height}));
  dict.set("Resources", cos::Object(std::move(resources)));
  dict.set("Contents", cos::Object(contents));
  if (!annots.empty())
    dict.set("Annots", cos::Object(std::move(annots)));
  // Replaces the empty dictionary under the reserved number, so references the widgets already
  // hold now lead to the finished page.
  doc.set(self.num, 0, cos::Object(std::move(dict)));
  return self;
}

} // namespace folvex_xfa::pdf
