// The summary of a whole file: the page interpreter decides whether it opens and gives the pages;
// the object layer's document serves the structure read, and the platform's object model reads
// the file again whenever the object layer cannot serve cleanly.
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/raster/first_page.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/platform/mupdf_probe.h"
#include "folvex/render/inspect/structure.h"
#include "inspect/inspector.h"
#include "inspect/summary_threads.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;
namespace mupdf = folvex_platform::mupdf;

namespace {

constexpr std::uint64_t stream_cap = 268435456; // 2^28 decoded bytes for the read-only copies
constexpr std::size_t freed_later = 65536;      // objects from which a structure is freed aside
constexpr float empty_side = 0.000244140625f;   // 2^-12: a box this thin has no usable size
constexpr float a4_width = 595.2756f;
constexpr float a4_height = 841.8898f;
constexpr float letter_width = 612.0f;
constexpr float letter_height = 792.0f;

constexpr std::string_view structure_note =
    "Some document structure (bookmarks, comments, fields) could not be read: {}";

OpenError open_failure(mupdf::ProbeFailure failure, const folvex_cos::bytes::SharedBuffer &bytes,
                       const std::optional<std::string> &password) {
  // The interpreter has no names for encryption it cannot handle: our own reading of /Encrypt
  // tells a broken or unknown security handler apart from a wrong password and from a file
  // without usable structure.
  const bool password_failed = failure == mupdf::ProbeFailure::PasswordProtected;
  auto opened = folvex_cos::document::Document::open_with_stream_limit(bytes, password, stream_cap);
  if (!opened) {
    using Kind = folvex_cos::CosError::Kind;
    switch (opened.error().kind) {
    case Kind::UnsupportedSecurity: {
      const bool unknown = opened.error().text.starts_with("unsupported security handler");
      return OpenError::unsupported(fmt::format(
          "encryption not supported: {}", unknown ? "UnsupportedAlgorithm" : "InvalidEncryption"));
    }
    case Kind::PasswordRequired:
      return OpenError::password_required();
    case Kind::WrongPassword:
      return OpenError::wrong_password();
    default:
      break;
    }
  }
  if (password_failed) {
    return password ? OpenError::wrong_password() : OpenError::password_required();
  }
  return OpenError::unreadable("no readable page tree or cross-reference data was found");
}

std::string version_text(int major, int minor) {
  if ((major == 1 && minor >= 0 && minor <= 7) || (major == 2 && minor == 0)) {
    return fmt::format("{}.{}", major, minor);
  }
  return "1.7"; // the interpreter reads any other header as 1.7
}

PageInfo page_info(const mupdf::PageGeometry &g, std::size_t index) {
  PageInfo page;
  page.label = fmt::format("{}", index + 1);
  const double x0 = std::fmax(g.crop_box.left, g.media_box.left);
  const double y0 = std::fmax(g.crop_box.bottom, g.media_box.bottom);
  const double x1 = std::fmax(std::fmin(g.crop_box.right, g.media_box.right), x0);
  const double y1 = std::fmax(std::fmin(g.crop_box.top, g.media_box.top), y0);
  page.bounds = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                 static_cast<float>(y1)};
  const float w = page.bounds[2] - page.bounds[0];
  const float h = page.bounds[3] - page.bounds[1];
  float width = a4_width, height = a4_height;
  if (!(std::fabs(w) <= empty_side) && !(std::fabs(h) <= empty_side)) {
    width = std::fmax(w, 1.0f);
    height = std::fmax(h, 1.0f);
  }
  width *= g.user_unit;
  height *= g.user_unit;
  if (g.rotation == 90 || g.rotation == 270)
    std::swap(width, height);
  if (!std::isfinite(width) || !std::isfinite(height) || width < 1.0f || height < 1.0f) {
    width = letter_width;
    height = letter_height;
  }
  page.view_width = width;
  page.view_height = height;
  page.rotation = static_cast<std::uint16_t>(g.rotation);
  return page;
}

// Builds an inspector over the structure and fills a fresh summary with the pages `pages_for`
// gives for it; `pages_for` may refuse the inspector before filling. Exceptions never leave:
// they are a crash.
struct Attempt {
  std::optional<DocInfo> summary; // set when the fill completed
  std::optional<FillOutcome> failed;
};

using PagesFor = std::function<std::optional<std::vector<PageInfo>>(const Inspector &)>;

Attempt summarise(const st::Structure &structure, const PagesFor &pages_for,
                  std::stop_token stop = {}) {
  try {
    Inspector inspector(structure, std::move(stop));
    auto pages = pages_for(inspector);
    if (!pages)
      return {std::nullopt, FillOutcome{FillOutcome::Kind::Error, {}}};
    DocInfo second;
    second.pages = std::move(*pages);
    FillOutcome outcome = inspector.fill(second);
    if (outcome.kind != FillOutcome::Kind::Completed)
      return {std::nullopt, std::move(outcome)};
    return {std::move(second), std::nullopt};
  } catch (const std::exception &e) {
    std::string what = e.what() ? e.what() : "";
    return {std::nullopt,
            FillOutcome{FillOutcome::Kind::Crash, what.empty() ? "unknown panic" : what}};
  } catch (...) {
    return {std::nullopt, FillOutcome{FillOutcome::Kind::Crash, "unknown panic"}};
  }
}

// The summary through the object layer's document, when it serves cleanly. It runs beside the
// interpreter's probe, so its pages are placeholders for as many pages as its own page walk
// found, carrying only their labels; the caller joins them to the probe's pages, or drops the
// summary when the counts differ. `shared_cache`: `opened` was read already, and its shared
// cache serves the objects.
// `kept`: as inspect_update's.
std::optional<DocInfo> summary_of_opened(folvex_cos::document::Document opened, bool shared_cache,
                                         KeptObjects *kept = nullptr, std::stop_token stop = {}) {
  KeptObjects earlier;
  if (kept) {
    earlier = *kept ? std::move(*kept) : std::make_shared<const st::ConvertedObjects>();
    kept->reset(); // until this read completes
  }
  if (!opened.notes->empty())
    return std::nullopt; // repaired files go the other way
  const std::size_t objects = opened.xref->size();
  auto lazy = st::LazyStructure::build(std::move(opened), shared_cache, std::move(earlier));
  if (!lazy)
    return std::nullopt;
  Attempt attempt = summarise(*lazy, [](const Inspector &inspector) {
    std::vector<PageInfo> pages(inspector.page_index.size());
    for (std::size_t i = 0; i < pages.size(); ++i)
      pages[i].label = fmt::format("{}", i + 1); // the probe's default label
    return std::optional(std::move(pages));
  }, std::move(stop));
  if (!attempt.summary || lazy->conversion_failed()) {
    // A stopped read frees its objects as a finished one does, without its caller waiting.
    if (objects >= freed_later && attempt.failed && attempt.failed->kind == FillOutcome::Kind::Stopped)
      detail::release_later(std::move(*lazy));
    return std::nullopt;
  }
  if (kept)
    *kept = lazy->converted();
  // Freeing the objects of a large file takes a while that the caller need not wait for.
  if (objects >= freed_later)
    detail::release_later(std::move(*lazy));
  return std::move(attempt.summary);
}

std::optional<DocInfo> through_object_layer(const folvex_cos::bytes::SharedBuffer &bytes,
                                            const std::optional<std::string> &password,
                                            std::stop_token stop) {
  auto opened = folvex_cos::document::Document::open_with_stream_limit(bytes, password, stream_cap);
  if (!opened || stop.stop_requested())
    return std::nullopt;
  return summary_of_opened(std::move(*opened), false, nullptr, std::move(stop));
}

// The object layer's summary joined to the probe's pages: their geometry, its labels.
std::optional<DocInfo> joined(std::optional<DocInfo> read, const DocInfo &first) {
  if (!read || read->pages.size() != first.pages.size())
    return std::nullopt;
  for (std::size_t i = 0; i < first.pages.size(); ++i) {
    std::string label = std::move(read->pages[i].label);
    read->pages[i] = first.pages[i];
    read->pages[i].label = std::move(label);
  }
  return read;
}

// The summary through the platform's object model; a failure becomes one note on `first`.
std::optional<DocInfo> through_model(const folvex_cos::bytes::SharedBuffer &bytes,
                                     const std::optional<std::string> &password, DocInfo &first) {
  auto model = st::ModelStructure::open(bytes, password, stream_cap);
  if (!model) {
    first.notes.push_back(fmt::format(fmt::runtime(structure_note), model.error().message()));
    return std::nullopt;
  }
  Attempt attempt =
      summarise(*model, [&first](const Inspector &) { return std::optional(first.pages); });
  if (attempt.summary)
    return std::move(attempt.summary);
  if (attempt.failed->kind == FillOutcome::Kind::Crash) {
    first.notes.push_back(fmt::format("Document structure inspection crashed and was skipped: {}",
                                      attempt.failed->message));
  } else {
    first.notes.push_back(fmt::format(fmt::runtime(structure_note), attempt.failed->message));
  }
  return std::nullopt;
}

// The object layer's reading of the structure; nothing thrown there may leave the library: it
// means the model reads again.
std::optional<DocInfo> structure_read(const folvex_cos::bytes::SharedBuffer &bytes,
                                      const std::optional<std::string> &password,
                                      std::stop_token stop = {}) {
  try {
    return through_object_layer(bytes, password, std::move(stop));
  } catch (...) {
    return std::nullopt;
  }
}

// The probe's part of the summary: version, file size and the pages with their default labels.
DocInfo probed_summary(mupdf::ProbeResult &probed, const folvex_cos::bytes::SharedBuffer &bytes) {
  DocInfo first;
  first.version = version_text(probed.major, probed.minor);
  first.file_size = bytes->size();
  first.pages.reserve(probed.pages.size());
  for (std::size_t i = 0; i < probed.pages.size(); ++i) {
    first.pages.push_back(page_info(probed.pages[i], i));
  }
  probed.pages.clear();
  return first;
}

// The probe's summary completed by a structure read: the object layer's `read` when it agrees
// with the probe's pages, else the model's.
DocInfo with_structure(std::optional<DocInfo> read, DocInfo first,
                       const folvex_cos::bytes::SharedBuffer &bytes,
                       const std::optional<std::string> &password) {
  // In the model's read, anything thrown is a crash of the structure read.
  std::optional<DocInfo> completed = joined(std::move(read), first);
  if (!completed) {
    try {
      completed = through_model(bytes, password, first);
    } catch (const std::exception &e) {
      const std::string what = e.what() ? e.what() : "";
      first.notes.push_back(fmt::format("Document structure inspection crashed and was skipped: {}",
                                        what.empty() ? "unknown panic" : what));
    } catch (...) {
      first.notes.push_back("Document structure inspection crashed and was skipped: unknown panic");
    }
  }
  if (!completed)
    return first;
  DocInfo result = std::move(*completed);
  result.version = std::move(first.version);
  result.file_size = first.file_size;
  return result;
}

// The summary of the parsed document itself, for bytes that are its file with its changes
// appended: the objects of the update are its edits, the others the file's. Whatever it cannot
// read cleanly is read from the bytes after all.
// The summary of the parsed document alone; none when it cannot be read cleanly (and `kept`
// then holds nothing).
std::optional<DocInfo> parsed_only(const folvex_cos::document::Document &parsed,
                                   KeptObjects *kept) {
  try {
    folvex_cos::document::Document copy = parsed.clone();
    copy.stream_limit = std::min(copy.stream_limit, stream_cap); // as a fresh read limits them
    if (auto read = summary_of_opened(std::move(copy), true, kept))
      return read;
  } catch (...) {
  }
  if (kept)
    kept->reset();
  return std::nullopt;
}

std::optional<DocInfo> parsed_read(const folvex_cos::document::Document &parsed,
                                   const folvex_cos::bytes::SharedBuffer &bytes,
                                   const std::optional<std::string> &password, KeptObjects *kept) {
  if (auto read = parsed_only(parsed, kept))
    return read;
  return structure_read(bytes, password);
}

// The probe beside `read_structure` (a structure read dropped when the probe refuses the file),
// joined into the summary.
std::expected<DocInfo, OpenError>
probe_and_read(folvex_cos::bytes::SharedBuffer bytes, const std::optional<std::string> &password,
               const std::function<std::optional<DocInfo>()> &structure_of) {
  std::optional<DocInfo> read;
  auto read_structure = [&read, &structure_of] { read = structure_of(); };
  std::jthread structure_thread; // joined however this call ends
  try {
    structure_thread = std::jthread([&read_structure] {
      detail::name_summary_thread();
      read_structure();
    });
  } catch (const std::system_error &) {
    // no thread to be had: the structure is read after the probe on this one
  }
  auto probed = mupdf::probe(*bytes, password.value_or(std::string()));
  if (structure_thread.joinable())
    structure_thread.join();
  else if (probed)
    read_structure();
  if (!probed)
    return std::unexpected(open_failure(probed.error(), bytes, password));

  DocInfo result = with_structure(std::move(read), probed_summary(*probed, bytes), bytes, password);
  if (result.pages.empty()) {
    return std::unexpected(OpenError::unreadable("the document has no pages"));
  }
  return result;
}

} // namespace

std::expected<DocInfo, OpenError> inspect(folvex_cos::bytes::SharedBuffer bytes,
                                          const std::optional<std::string> &password) {
  if (!bytes)
    bytes = std::make_shared<const folvex_cos::bytes::Buffer>();
  return probe_and_read(bytes, password,
                        [&bytes, &password] { return structure_read(bytes, password); });
}

std::expected<DocInfo, OpenError> inspect_update(folvex_cos::bytes::SharedBuffer bytes,
                                                 const std::optional<std::string> &password,
                                                 const folvex_cos::document::Document &parsed,
                                                 KeptObjects *kept) {
  if (!bytes)
    bytes = std::make_shared<const folvex_cos::bytes::Buffer>();
  return probe_and_read(bytes, password, [&parsed, &bytes, &password, kept] {
    return parsed_read(parsed, bytes, password, kept);
  });
}

std::expected<DocInfo, OpenError> inspect_update_same_pages(
    folvex_cos::bytes::SharedBuffer bytes, const std::optional<std::string> &password,
    const folvex_cos::document::Document &parsed, const DocInfo &before, KeptObjects *kept) {
  if (!bytes)
    bytes = std::make_shared<const folvex_cos::bytes::Buffer>();
  if (before.pages.empty())
    return std::unexpected(OpenError::unreadable("the document has no pages"));
  // What the probe would give: the geometry as it was, each page labelled with its number.
  DocInfo first;
  first.version = before.version;
  first.file_size = bytes->size();
  first.pages = before.pages;
  for (std::size_t i = 0; i < first.pages.size(); ++i)
    first.pages[i].label = fmt::format("{}", i + 1);
  return with_structure(parsed_read(parsed, bytes, password, kept), std::move(first), bytes,
                        password);
}

std::optional<DocInfo> inspect_parsed_same_pages(const folvex_cos::document::Document &parsed,
                                                 const DocInfo &before, std::uint64_t file_size,
                                                 KeptObjects *kept) {
  if (before.pages.empty())
    return std::nullopt;
  // The page records and version as they were; the labels are the read's.
  DocInfo first;
  first.pages = before.pages;
  std::optional<DocInfo> completed = joined(parsed_only(parsed, kept), first);
  if (!completed) {
    if (kept)
      kept->reset();
    return std::nullopt;
  }
  completed->version = before.version;
  completed->file_size = file_size;
  return completed;
}

std::expected<DocInfo, OpenError> inspect_pages(folvex_cos::bytes::SharedBuffer bytes,
                                                const std::optional<std::string> &password) {
  if (!bytes)
    bytes = std::make_shared<const folvex_cos::bytes::Buffer>();
  auto probed = mupdf::probe(*bytes, password.value_or(std::string()));
  if (!probed)
    return std::unexpected(open_failure(probed.error(), bytes, password));
  DocInfo first = probed_summary(*probed, bytes);
  if (first.pages.empty()) {
    return std::unexpected(OpenError::unreadable("the document has no pages"));
  }
  return first;
}

DocInfo complete_summary(folvex_cos::bytes::SharedBuffer bytes,
                         const std::optional<std::string> &password, DocInfo pages,
                         std::stop_token stop) {
  if (!bytes)
    bytes = std::make_shared<const folvex_cos::bytes::Buffer>();
  auto read = structure_read(bytes, password, stop);
  // A stopped read is no failure: the model's second reading would only be stopped too.
  if (stop.stop_requested())
    return pages;
  return with_structure(std::move(read), std::move(pages), bytes, password);
}

PageInfo turned_page(const PageInfo &page, long long rotate, std::optional<float> user_unit) {
  // The bounds are the crop box within the media box already: as both boxes they give
  // themselves back.
  const mupdf::Box box{page.bounds[0], page.bounds[1], page.bounds[2], page.bounds[3]};
  mupdf::PageGeometry g;
  g.media_box = box;
  g.crop_box = box;
  g.user_unit = mupdf::probe_user_unit(user_unit);
  g.rotation = mupdf::probe_rotation(rotate);
  PageInfo turned = page_info(g, 0);
  turned.label = page.label;
  return turned;
}

std::optional<FirstPage> first_page(folvex_cos::bytes::SharedBuffer bytes,
                                    const std::optional<std::string> &password) {
  if (!bytes)
    return std::nullopt;
  mupdf::ParseOptions options;
  options.password = password.value_or(std::string());
  const auto doc = mupdf::Document::parse(bytes, options);
  if (!doc)
    return std::nullopt;
  return first_page(*doc);
}

std::optional<FirstPage> first_page(mupdf::Document &doc) {
  if (doc.page_count() == 0)
    return std::nullopt;
  const auto geometry = doc.geometry(0);
  if (!geometry)
    return std::nullopt;
  return FirstPage{page_info(*geometry, 0), doc.page_count(),
                   version_text(doc.version() / 10, doc.version() % 10)};
}

} // namespace folvex_render::inspect
