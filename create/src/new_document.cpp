// Building new documents: pages appended to a flat page tree, the document information, blank
// documents, and image objects written from image records.
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "folvex/create/create.h"

namespace folvex_create {
namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

constexpr double min_blank_side = 3, max_blank_side = 14'400;  // the format's page size range
constexpr std::uint32_t max_blank_pages = 10'000;

// The colour components a device space name stands for; 0 when unknown.
int components_of(const Dict &d) {
  const auto space = d.name("ColorSpace");
  if (!space) return 0;
  if (*space == "DeviceGray") return 1;
  if (*space == "DeviceRGB") return 3;
  if (*space == "DeviceCMYK") return 4;
  return 0;
}

// An ICC profile has a 128-byte header with "acsp" at byte 36 and the colour space at byte 16. `n`
// must be 1, 3 or 4, as other values are treated as CMYK; add_image filters out 0.
bool profile_fits(const Bytes &p, int n) {
  if (p.size() < 128 || std::memcmp(p.data() + 36, "acsp", 4) != 0) return false;
  const char *want = n == 1 ? "GRAY" : n == 3 ? "RGB " : "CMYK";
  return std::memcmp(p.data() + 16, want, 4) == 0;
}


// Follows Root to the catalog and on to Pages; empty when a link is missing or the catalog is no
// dictionary.
std::optional<ObjRef> page_tree(const folvex_cos::document::Document &doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root) return std::nullopt;
  const auto catalog = doc.get(root->num);
  const Dict *c = catalog->dict_or_stream_dict();
  return c ? c->reference("Pages") : std::nullopt;
}

// Writes the page with its Parent but does not list it in the tree; the caller must pass the
// result to append_kids or the page stays unreachable.
ObjRef add_page_object(folvex_cos::document::Document &doc, ObjRef tree, Dict resources,
                       const std::optional<std::string> &content, double width, double height) {
  Dict page;
  page.set("Type", Object::name("Page"));
  page.set("Parent", Object(tree));
  page.set("MediaBox", Object(Array{Object(0), Object(0), Object(width), Object(height)}));
  page.set("Resources", Object(std::move(resources)));
  // An empty string still gets a Contents stream; nullopt, as blank passes, leaves the entry out.
  if (content) {
    const auto *data = reinterpret_cast<const std::uint8_t *>(content->data());
    page.set("Contents", Object(doc.add(Object(Stream::flate(Dict{}, {data, content->size()})))));
  }
  return doc.add(Object(std::move(page)));
}

// Appends the pages to the tree's kids in one update: the tree is copied once, not once a page.
void append_kids(folvex_cos::document::Document &doc, ObjRef tree, const std::vector<ObjRef> &pages) {
  const auto old = doc.get(tree.num);
  const Dict *t = old->as_dict();
  if (!t) return;
  Dict updated = *t;
  Array kids;
  if (const Object *k = updated.get("Kids"); k && k->as_array()) kids = *k->as_array();
  kids.reserve(kids.size() + pages.size());
  for (const ObjRef &page : pages) kids.emplace_back(page);
  // Count equals the number of kids just because the tree is flat; a kid that was itself a node
  // would have to add its own leaves. Taken before the kids are moved away.
  const auto count = static_cast<std::int64_t>(kids.size());
  updated.set("Kids", Object(std::move(kids)));
  updated.set("Count", Object(count));
  // Keeps the tree's number and generation, so each page's Parent still points at it.
  doc.set(tree.num, tree.gen, Object(std::move(updated)));
}

} // namespace

// Copies the tree's kids on each call, so the cost grows with the pages already there; blank
// gathers its pages and appends once.
std::expected<ObjRef, CreateError> add_page(folvex_cos::document::Document &doc, Dict resources,
                                            std::optional<std::string> content, double width,
                                            double height) {
  const auto tree = page_tree(doc);
  if (!tree) return std::unexpected(CreateError::other("the new document has no page tree"));
  const ObjRef ref = add_page_object(doc, *tree, std::move(resources), content, width, height);
  append_kids(doc, *tree, {ref});
  return ref;
}

// Replaces the trailer's Info with a new dictionary; entries of an earlier one are not carried
// over.
void set_title(folvex_cos::document::Document &doc, std::string_view title) {
  Dict info;
  info.set("Title", Object(folvex_cos::object::PdfString::text(title)));
  info.set("Producer", Object(folvex_cos::object::PdfString::text("Folvex")));
  doc.trailer.set("Info", Object(doc.add(Object(std::move(info)))));
}

std::expected<folvex_cos::document::Document, CreateError> blank(std::uint32_t count, double width,
                                                                 double height) {
  auto side_ok = [](double v) {
    return std::isfinite(v) && v >= min_blank_side && v <= max_blank_side;
  };
  if (!side_ok(width) || !side_ok(height) || count < 1 || count > max_blank_pages)
    return std::unexpected(CreateError::other("invalid page size or count"));
  auto doc = folvex_cos::document::Document::new_empty();
  const auto tree = page_tree(doc);
  if (!tree) return std::unexpected(CreateError::other("the new document has no page tree"));
  std::vector<ObjRef> pages;
  pages.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    pages.push_back(add_page_object(doc, *tree, Dict{}, std::nullopt, width, height));
  append_kids(doc, *tree, pages);
  return doc;
}

// Writes the image with its mask and profile as separate objects and returns the image's
// reference. The cache holds references into `doc`, so it must be used with one document.
ObjRef add_image(folvex_cos::document::Document &doc, Embedded image, ProfileCache &cache) {
  Dict d = std::move(image.dict);
  d.set("Type", Object::name("XObject"));
  d.set("Subtype", Object::name("Image"));
  d.set("Width", Object(std::int64_t{image.width}));
  d.set("Height", Object(std::int64_t{image.height}));
  const int n = components_of(d);
  // The device space stays when the profile is of another kind, such as an RGB profile in a gray
  // picture.
  if (n != 0 && image.icc_profile && profile_fits(*image.icc_profile, n)) {
    std::optional<ObjRef> profile;
    // Compared byte for byte, so a run of photographs with the same profile shares one stream.
    for (const auto &[bytes, ref] : cache.entries)
      if (bytes == *image.icc_profile) {
        profile = ref;
        break;
      }
    if (!profile) {
      Dict pd;
      pd.set("N", Object(n));
      // Must run before ColorSpace is replaced below: the device space serves as the fallback for
      // readers that skip the profile.
      pd.set("Alternate", *d.get("ColorSpace"));
      profile = doc.add(Object(Stream::flate(std::move(pd), *image.icc_profile)));
      cache.entries.emplace_back(std::move(*image.icc_profile), *profile);
    }
    d.set("ColorSpace", Object(Array{Object::name("ICCBased"), Object(*profile)}));
  }
  if (image.soft_mask) {
    auto &[md, alpha] = *image.soft_mask;
    d.set("SMask", Object(doc.add(Object(Stream::flate(std::move(md), alpha)))));
  }
  // Encoded data goes in unchanged and relies on the Filter its reader put in the dictionary;
  // plain samples are compressed here.
  Stream s = image.encoded ? Stream{std::move(d), std::move(*image.encoded)}
                           : Stream::flate(std::move(d), image.data);
  return doc.add(Object(std::move(s)));
}

std::expected<PlacedImage, CreateError> image_xobject(folvex_cos::document::Document &doc,
                                                      std::string_view name,
                                                      std::span<const std::uint8_t> bytes) {
  auto records = embed(name, bytes);
  if (!records) return std::unexpected(records.error());
  if (records->empty()) return std::unexpected(CreateError::input(name, "the file has no image"));
  Embedded &first = records->front();
  PlacedImage placed;
  // Size in points: 600 pixels at 300 dpi is 600 × 72 / 300 = 144. Read before `first` is moved
  // from below.
  placed.width = first.width * 72.0 / first.dpi_x;
  placed.height = first.height * 72.0 / first.dpi_y;
  ProfileCache own;
  placed.ref = add_image(doc, std::move(first), own);
  return placed;
}

} // namespace folvex_create
