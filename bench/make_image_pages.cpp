// Writes the image-heavy input of the optimiser bench: pictures made by ImageMagick (plasma
// fractals, which compress like photographs) placed at 300 ppi by the project's own writer.
// Pages of JPEG photographs, RGB and grey pictures stored with Flate, a PNG with an alpha channel
// (a soft mask), a thumbnail on every page and an image with /Alternates.
//   folvex_bench_make_image_pages OUT.pdf
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/platform/imagecodec.h"

namespace {

namespace fs = std::filesystem;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;
using Bytes = std::vector<std::uint8_t>;

constexpr double ppi = 300;

// Runs a program found through PATH and waits for it to end. The arguments are taken by value
// because posix_spawnp wants writable char pointers, and these point into the strings of this
// copy, which lives until the call returns.
bool make_run(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (auto &a : args)
    argv.push_back(a.data());
  // The null pointer ends the argument list; without it the spawn would read past the vector.
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal counts as failed, the same as one with a nonzero exit status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened gives an empty vector, not an error, so a caller can test for
// empty.
Bytes make_read(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A plasma picture from ImageMagick in the given format (jpg or png), with extra options.
Bytes picture(const fs::path &dir, int width, int height, int seed, const std::string &format,
              std::vector<std::string> extra = {}) {
  // The name comes from seed and format alone, so a repeated pair overwrites the earlier file.
  // Seed 21 is used for two PNGs (the second grey picture's 11 + 10 and the disc); that works
  // because each file is read back before the next is made.
  const fs::path file = dir / fmt::format("p{}.{}", seed, format);
  std::vector<std::string> args = {"convert",
                                   "-seed",
                                   std::to_string(seed),
                                   "-size",
                                   fmt::format("{}x{}", width, height),
                                   "plasma:fractal",
                                   "-blur",
                                   "0x1.5"};
  // ImageMagick applies its arguments in order, so the extra options act on the blurred plasma and
  // must stand before the output name, whose extension picks the format.
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(file.string());
  if (!make_run(args))
    return {};
  return make_read(file);
}

// The entries must describe the samples exactly: width × height × components bytes once decoded.
// Callers that store JPEG bytes add the Filter themselves.
Dict image_entries(int width, int height, const char *space) {
  Dict d;
  d.set("Type", Object::name("XObject"));
  d.set("Subtype", Object::name("Image"));
  d.set("Width", Object(width));
  d.set("Height", Object(height));
  d.set("ColorSpace", Object::name(space));
  d.set("BitsPerComponent", Object(8));
  return d;
}

// Samples of one or three components, and the alpha channel, from decoded RGBA.
struct Split {
  Bytes colour, alpha;
};

// Takes four bytes a pixel: with three components, pixel 2 gives bytes 8, 9 and 10 to colour and
// byte 11 to alpha. With one component only red is kept, which is enough for a grey picture, where
// red, green and blue are equal.
Split split(const folvex_platform::imagecodec::Picture &p, int components) {
  Split s;
  const std::size_t n = std::size_t{p.width} * p.height;
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < components; ++k)
      s.colour.push_back(p.rgba[i * 4 + k]);
    s.alpha.push_back(p.rgba[i * 4 + 3]);
  }
  return s;
}

struct Placed {
  std::string name;
  ObjRef ref;
  // The lower left corner and the drawn size, at 72 points an inch: 2400 pixels at 300 ppi are 8
  // inches, so 576 points.
  double x, y, w, h; // points
};

// Adds the content stream and the page to the document and appends the page's reference to kids.
// The page names tree as its parent before that object has its final content, which make_pages
// sets last.
void add_page(Document &doc, std::vector<Object> &kids, ObjRef tree,
              const std::vector<Placed> &images, ObjRef font, ObjRef thumb, int number) {
  std::string content =
      fmt::format("BT /F1 14 Tf 72 750 Td (Page {} of the image bench) Tj ET\n", number);
  Dict xobjects;
  for (const Placed &p : images) {
    // PDF draws an image into a unit square, so the matrix scales it to w by h and moves it to x,
    // y. The q and Q pair keeps one image's matrix from acting on the next.
    content += fmt::format("q {} 0 0 {} {} {} cm /{} Do Q\n", p.w, p.h, p.x, p.y, p.name);
    xobjects.set(p.name, Object(p.ref));
  }
  Dict contents;
  const ObjRef content_ref = doc.add(Object(
      Stream::flate(contents, std::span(reinterpret_cast<const std::uint8_t *>(content.data()),
                                        content.size()))));
  Dict fonts;
  fonts.set("F1", Object(font));
  Dict resources;
  resources.set("Font", Object(fonts));
  resources.set("XObject", Object(xobjects));
  Dict page;
  page.set("Type", Object::name("Page"));
  page.set("Parent", Object(tree));
  page.set("MediaBox", Object(Array{Object(0), Object(0), Object(612), Object(792)}));
  page.set("Resources", Object(resources));
  page.set("Contents", Object(content_ref));
  page.set("Thumb", Object(thumb));
  kids.push_back(Object(doc.add(Object(page))));
}

int make_pages(const fs::path &out) {
  // The process id keeps runs at the same time out of each other's pictures.
  const fs::path dir = fs::temp_directory_path() / fmt::format("folvex-image-pages-{}", getpid());
  fs::create_directories(dir);
  folvex_platform::imagecodec::Limits limits;
  limits.max_side = 10000;
  limits.max_bytes = 1ULL << 30;

  Document doc = Document::new_empty();
  const ObjRef tree{1, 0};
  const ObjRef catalog{2, 0};
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type1"));
  font.set("BaseFont", Object::name("Helvetica"));
  const ObjRef font_ref = doc.add(Object(font));
  const Bytes thumb_jpeg = picture(dir, 76, 99, 900, "jpg", {"-quality", "75"});
  Dict thumb = image_entries(76, 99, "DeviceRGB");
  thumb.set("Filter", Object::name("DCTDecode"));
  // Type and Subtype are optional in a thumbnail's dictionary, so the shared image entries are
  // trimmed here.
  thumb.remove("Type");
  thumb.remove("Subtype");
  const ObjRef thumb_ref = doc.add(Object(Stream::from_raw(thumb, thumb_jpeg)));

  std::vector<Object> kids;
  // Runs on through all three groups: pages 1 to 6, 7 and 8, then 9.
  int number = 1;
  // Photographs: 8 x 6 inches at 300 ppi, JPEG quality 92.
  for (int seed = 1; seed <= 6; ++seed, ++number) {
    const Bytes jpeg = picture(dir, 2400, 1800, seed, "jpg", {"-quality", "92"});
    if (jpeg.empty())
      return 1;
    // The JPEG is stored as it came, so this size has to match the one asked of ImageMagick above.
    Dict d = image_entries(2400, 1800, "DeviceRGB");
    d.set("Filter", Object::name("DCTDecode"));
    if (seed == 1) { // a print alternate, as some scanners write
      const Bytes alt = picture(dir, 600, 450, 901, "jpg", {"-quality", "80"});
      Dict a = image_entries(600, 450, "DeviceRGB");
      a.set("Filter", Object::name("DCTDecode"));
      Dict entry;
      entry.set("Image", Object(doc.add(Object(Stream::from_raw(a, alt)))));
      d.set("Alternates", Object(Array{Object(entry)}));
    }
    const ObjRef ref = doc.add(Object(Stream::from_raw(d, jpeg)));
    add_page(doc, kids, tree, {{"Im1", ref, 18, 180, 576, 432}}, font_ref, thumb_ref, number);
  }
  // Pictures stored losslessly: RGB 1800 x 1200 (6 x 4 in) and grey 1200 x 1200 (4 x 4 in).
  for (int seed = 11; seed <= 12; ++seed, ++number) {
    auto rgb = folvex_platform::imagecodec::decode(picture(dir, 1800, 1200, seed, "png"), limits);
    auto grey = folvex_platform::imagecodec::decode(
        picture(dir, 1200, 1200, seed + 10, "png", {"-colorspace", "gray"}), limits);
    if (!rgb || !grey)
      return 1;
    const ObjRef a = doc.add(
        Object(Stream::flate(image_entries(1800, 1200, "DeviceRGB"), split(*rgb, 3).colour)));
    const ObjRef b = doc.add(
        Object(Stream::flate(image_entries(1200, 1200, "DeviceGray"), split(*grey, 1).colour)));
    // Both pictures are centred, (612 - 432) / 2 = 90 and (612 - 288) / 2 = 162, and the lower one
    // ends at 348, below the upper one's start at 400.
    add_page(doc, kids, tree, {{"Im1", a, 90, 400, 432, 288}, {"Im2", b, 162, 60, 288, 288}},
             font_ref, thumb_ref, number);
  }
  // A PNG with an alpha channel: a soft-edged disc, 1500 x 1500 (5 x 5 in).
  {
    // The part in parentheses draws a white disc of radius 670 on black and blurs its edge;
    // CopyOpacity then makes its brightness the plasma's alpha. No shell is involved, so the
    // parentheses need no escaping.
    auto rgba = folvex_platform::imagecodec::decode(
        picture(dir, 1500, 1500, 21, "png",
                {"(", "-size", "1500x1500", "xc:black", "-fill", "white", "-draw",
                 "circle 750,750 750,80", "-blur", "0x30", ")", "-alpha", "off", "-compose",
                 "CopyOpacity", "-composite"}),
        limits);
    if (!rgba)
      return 1;
    const Split parts = split(*rgba, 3);
    // PDF keeps transparency in a separate grey image, which the colour image names through SMask.
    const ObjRef mask =
        doc.add(Object(Stream::flate(image_entries(1500, 1500, "DeviceGray"), parts.alpha)));
    Dict d = image_entries(1500, 1500, "DeviceRGB");
    d.set("SMask", Object(mask));
    const ObjRef ref = doc.add(Object(Stream::flate(d, parts.colour)));
    add_page(doc, kids, tree, {{"Im1", ref, 126, 216, 360, 360}}, font_ref, thumb_ref, number++);
  }
  Dict pages;
  pages.set("Type", Object::name("Pages"));
  pages.set("Count", Object(static_cast<std::int64_t>(kids.size())));
  pages.set("Kids", Object(Array(kids)));
  // Set only now, because Count and Kids need the finished list of pages.
  doc.set(tree.num, tree.gen, Object(pages));
  (void)catalog;
  auto bytes = folvex_cos::writer::write_full(doc, {});
  // Comes before the check of the result, so the pictures are removed whether or not the write
  // succeeded.
  fs::remove_all(dir);
  if (!bytes) {
    std::fprintf(stderr, "write failed: %s\n", bytes.error().message().c_str());
    return 1;
  }
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes->data()),
             static_cast<std::streamsize>(bytes->size()));
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.pdf\n", argv[0]);
    return 2;
  }
  // The filesystem calls throw on failure; that ends as a message and exit status 1, while 2
  // stands for wrong usage.
  try {
    return make_pages(argv[1]);
  } catch (...) {
    std::fprintf(stderr, "making the image pages failed\n");
    return 1;
  }
}
