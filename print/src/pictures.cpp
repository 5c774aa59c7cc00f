// The print document as pictures: the print file parsed by the page interpreter, each page drawn
// on a few threads side by side into an RGB image no finer than asked, and a new file of one
// image per page written whole.
#include "folvex/print/pictures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "folvex/cos/writer.h"
#include "folvex/print/impose.h"
#include "folvex/platform/thread_name.h"
#include "folvex/render/raster/raster.h"

namespace folvex_print {
namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;
namespace raster = folvex_render::raster;

constexpr unsigned max_picture_threads = 4;  // a share of the machine, not all of it

struct Picture {
  double width = 0, height = 0;  // the page, in points
  std::optional<Stream> image;
  std::string error;  // set when the page could not be drawn
};

// The page drawn at `dpi` or coarser, whole pixels only, so that no side holds more pixels than
// the resolution allows.
Picture draw(raster::Document& pages, raster::RenderCache& cache, std::size_t page, double dpi) {
  Picture out;
  const auto geometry = pages.geometry(page);
  const auto [w, h] = geometry ? raster::displayed_size(*geometry)
                               : std::pair{raster::a4_width, raster::a4_height};
  out.width = w;
  out.height = h;
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1) {
    out.error = fmt::format("page {} has no size", page + 1);
    return out;
  }
  const double scale =
      std::min({dpi / 72, max_picture_side / static_cast<double>(w), max_picture_side / static_cast<double>(h)});
  const auto px = static_cast<std::uint32_t>(std::max(1.0, std::floor(w * scale)));
  const auto py = static_cast<std::uint32_t>(std::max(1.0, std::floor(h * scale)));
  raster::RenderRequest request;
  request.page = page;
  request.tile = raster::Tile{0, 0, px, py};
  request.scale = static_cast<float>(scale);
  const auto drawn = raster::render_page(pages, cache, raster::Settings{}, false, request);
  if (!drawn) {
    out.error = drawn.error().message;
    return out;
  }
  const std::size_t count = std::size_t{px} * py;
  const auto* rgba = reinterpret_cast<const std::uint8_t*>(drawn->pixels.data());
  bool grey = true;
  for (std::size_t i = 0; i < count && grey; ++i)
    grey = rgba[i * 4] == rgba[i * 4 + 1] && rgba[i * 4 + 1] == rgba[i * 4 + 2];
  // A page of black text on white needs one sample a pixel, not three: a third of the job.
  const std::size_t channels = grey ? 1 : 3;
  std::vector<std::uint8_t> samples(count * channels);
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t k = 0; k < channels; ++k) samples[i * channels + k] = rgba[i * 4 + k];
  Dict dict;
  dict.set("Type", Object::name("XObject"));
  dict.set("Subtype", Object::name("Image"));
  dict.set("Width", Object(std::int64_t{px}));
  dict.set("Height", Object(std::int64_t{py}));
  dict.set("ColorSpace", Object::name(grey ? "DeviceGray" : "DeviceRGB"));
  dict.set("BitsPerComponent", Object(8));
  out.image = Stream::flate(std::move(dict), samples);
  return out;
}

// Every page drawn, on up to max_picture_threads threads that take the next page in turn.
std::vector<Picture> draw_all(raster::Document& pages, double dpi) {
  const std::size_t count = pages.page_count();
  std::vector<Picture> pictures(count);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    raster::RenderCache cache;
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        pictures[i] = draw(pages, cache, i, dpi);
      } catch (...) {
        pictures[i].error = fmt::format("page {} could not be drawn", i + 1);
      }
    }
  };
  const unsigned helpers =
      std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, max_picture_threads) - 1;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < helpers && t + 1 < count; ++t) {
    try {
      threads.emplace_back([&work] {
        folvex_platform::thread_name::set("print pictures");
        work();
      });
    } catch (...) {
      break;  // fewer helpers: this thread does the rest
    }
  }
  work();
  for (auto& t : threads) t.join();
  return pictures;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, PrintError> as_pictures(std::vector<std::uint8_t> pdf,
                                                                 double dpi) {
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(pdf));
  const auto pages = raster::parse(bytes, raster::Settings{});
  if (!pages) return std::unexpected(PrintError::invalid("the print document could not be drawn"));
  std::vector<Picture> pictures = draw_all(*pages, dpi);

  folvex_cos::document::Document doc = folvex_cos::document::Document::new_empty();
  const auto root = doc.root();
  const auto catalog = root ? doc.get(root->num) : nullptr;
  const Dict* c = catalog ? catalog->dict_or_stream_dict() : nullptr;
  const auto tree = c ? c->reference("Pages") : std::nullopt;
  if (!tree) return std::unexpected(PrintError::invalid("the print document could not be made"));
  Array kids;
  for (Picture& picture : pictures) {
    if (!picture.image)
      return std::unexpected(PrintError::invalid(
          fmt::format("the print document could not be drawn: {}", picture.error)));
    const ObjRef image = doc.add(Object(std::move(*picture.image)));
    Dict xobjects;
    xobjects.set("Im0", Object(image));
    Dict resources;
    resources.set("XObject", Object(std::move(xobjects)));
    const std::string content = fmt::format("q {} 0 0 {} 0 0 cm /Im0 Do Q\n", n(picture.width),
                                            n(picture.height));
    const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
    Dict page;
    page.set("Type", Object::name("Page"));
    page.set("Parent", Object(*tree));
    page.set("MediaBox", Object(Array{Object(0.0), Object(0.0), Object(picture.width),
                                      Object(picture.height)}));
    page.set("Resources", Object(std::move(resources)));
    page.set("Contents", Object(doc.add(Object(Stream::flate(Dict{}, {data, content.size()})))));
    kids.push_back(Object(doc.add(Object(std::move(page)))));
  }
  Dict node;
  node.set("Type", Object::name("Pages"));
  node.set("Count", Object(static_cast<std::int64_t>(kids.size())));
  node.set("Kids", Object(std::move(kids)));
  doc.set(tree->num, tree->gen, Object(std::move(node)));
  auto written = folvex_cos::writer::write_full(doc, folvex_cos::writer::WriteOptions{});
  if (!written) return std::unexpected(PrintError::pdf(written.error()));
  return std::move(*written);
}

}  // namespace folvex_print
