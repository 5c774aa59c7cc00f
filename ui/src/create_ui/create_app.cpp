// New PDFs opened as unsaved tabs: a blank page, the clipboard's image or text, and chosen or
// named image files through the "Create PDF from images" dialog. All on the UI thread.
#include <algorithm>
#include <cctype>

#include "folvex/create/create.h"
#include "folvex/engine/session.h"
#include "folvex/platform/clipboard_image.h"
#include "folvex/platform/imagecodec.h"
#include "folvex/ui/app.h"
#include "folvex/ui/create_ui/create_ui.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui {

namespace {

constexpr double letter_width = 612, letter_height = 792;  // US Letter, points
constexpr double clip_font_size = 11;
// The largest image file read, as for any opened file.
constexpr std::uint64_t max_image_file_bytes = 1073741824;
// The largest clipboard picture decoded: a side and its pixels' memory.
constexpr std::uint32_t max_clip_side = 32768;
// At four bytes a pixel this is 67,108,864 pixels, such as 8192 by 8192. It binds before the side
// limit does for large pictures: one 32768 wide may be at most 2048 high.
constexpr std::uint64_t max_clip_bytes = 268'435'456;

using Images = std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>>;

// Folds a failure to build the document and a failure to write it into one message, the form
// `open_created_bytes` is given.
std::expected<folvex_cos::bytes::SharedBuffer, std::string> written(
    std::expected<folvex_cos::document::Document, folvex_create::CreateError> doc) {
  if (!doc) return std::unexpected(doc.error().text());
  auto bytes = folvex_engine::Session::write_new(*doc);
  if (!bytes) return std::unexpected(bytes.error().message());
  return *bytes;
}

// The same folding as `written`, for calls that already yield finished bytes.
std::expected<folvex_cos::bytes::SharedBuffer, std::string> engine_bytes(
    std::expected<folvex_cos::bytes::SharedBuffer, folvex_engine::EditError> bytes) {
  if (!bytes) return std::unexpected(bytes.error().message());
  return *bytes;
}

// The system clipboard: its PNG picture decoded, else its text when it holds more than blanks.
std::optional<create_ui::ClipContent> system_clipboard() {
  namespace clip = folvex_platform::clipboard_image;
  // The first test is that the clipboard could be read, the second that it holds a picture. A
  // picture that fails to decode or exceeds the limits falls through to the text.
  if (auto png = clip::image(); png && *png) {
    folvex_platform::imagecodec::Limits limits{max_clip_side, max_clip_bytes};
    if (auto picture = folvex_platform::imagecodec::decode(**png, limits))
      return create_ui::ClipImage{picture->width, picture->height, std::move(picture->rgba)};
  }
  auto text = clip::text();
  if (!text || !*text) return std::nullopt;
  // The cast matters because `std::isspace` is undefined for negative values, which bytes of
  // non-ASCII text can be. Empty text counts as blank, since `all_of` is true for an empty range.
  const bool blank = std::ranges::all_of(**text, [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  });
  if (blank) return std::nullopt;
  return create_ui::ClipText{std::move(**text)};
}

// Each path read whole, in order; the first failure as "Couldn't read {name}: {e}".
std::expected<Images, std::string> read_images(const std::vector<std::filesystem::path>& paths) {
  Images images;
  // One failure discards the images already read, so the caller gets all of them or none.
  for (const std::filesystem::path& path : paths) {
    auto bytes = read_regular_file(path, max_image_file_bytes, true);
    if (!bytes)
      return std::unexpected(i18n::fmt(i18n::t("Couldn't read {name}: {e}"),
                                       {{"name", pickers::display_text(path)}, {"e", bytes.error()}}));
    // A path without a file name gets an empty name here, though an error above would show the
    // whole path.
    images.emplace_back(path.has_filename() ? pickers::display_text(path.filename()) : std::string(),
                        std::move(*bytes));
  }
  return images;
}

}  // namespace

void FolvexApp::create_blank() {
  auto opened = open_created_bytes(
      "Untitled.pdf", written(folvex_create::blank(1, letter_width, letter_height)));
  if (!opened) notify_fmt("Couldn't create a PDF: {e}", {{"e", opened.error()}});
}

void FolvexApp::create_from_clipboard() {
  // A `clipboard_reader`, when set, replaces the system clipboard entirely; its empty result is
  // not followed by a look at the real one.
  std::optional<create_ui::ClipContent> content =
      clipboard_reader ? clipboard_reader() : system_clipboard();
  if (!content) {
    notify_tr("The clipboard has no image or text");
    return;
  }
  if (auto made = create_from_clip(std::move(*content)); !made)
    notify_fmt("Couldn't create a PDF: {e}", {{"e", made.error()}});
}

// Text is laid out directly on Letter pages. A picture is first encoded as PNG, because the engine
// call takes named image data rather than raw pixels, and then goes the same way as image files,
// with no resolution given. Failures are returned for the caller to show.
std::expected<void, std::string> FolvexApp::create_from_clip(create_ui::ClipContent content) {
  if (auto* text = std::get_if<create_ui::ClipText>(&content))
    return open_created_bytes(
        "Clipboard.pdf", written(folvex_create::from_text("Clipboard", text->text, letter_width,
                                                          letter_height, clip_font_size)));
  auto png = create_ui::png_from_rgba(std::get<create_ui::ClipImage>(content));
  if (!png) return std::unexpected(png.error());
  const Images images = {
      {"Clipboard.png", std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*png))}};
  return open_created_bytes(
      "Clipboard.pdf", engine_bytes(folvex_engine::Session::create_from_images_with_resolution(
                           images, std::nullopt)));
}

void FolvexApp::create_from_images_dialog() {
  ask(pickers::request_for(pickers::Use::CreateFromImages), std::nullopt,
      [](FolvexApp& app, pickers::Paths paths) {
        // The error is shown as it stands because `read_images` has already made it a complete,
        // translated sentence.
        if (auto begun = app.begin_image_import_paths(paths); !begun) app.notify_error(begun.error());
      });
}

// Reads every file before touching the app's state, so a failure leaves any earlier import and
// dialog as they were. No paths counts as success and opens nothing.
std::expected<void, std::string> FolvexApp::begin_image_import_paths(
    const std::vector<std::filesystem::path>& paths) {
  if (paths.empty()) return {};
  auto images = read_images(paths);
  if (!images) return std::unexpected(images.error());
  // Set before the dialog is opened, so the images are in place when it is first shown.
  image_import = create_ui::ImageImport{std::move(*images)};
  dialog = Dialog::plain(Dialog::Kind::CreateImages);
  return {};
}

// Makes one PDF from all the images and opens it in a tab named after them. An empty list is
// ignored without a message, and an empty `dpi` is passed on as it is, as for a clipboard picture.
void FolvexApp::create_from_images_with_resolution(Images images, std::optional<double> dpi) {
  if (images.empty()) return;
  const std::string name = create_ui::images_tab_name(images);
  auto opened = open_created_bytes(
      name, engine_bytes(folvex_engine::Session::create_from_images_with_resolution(images, dpi)));
  if (!opened) notify_fmt("Couldn't create a PDF: {e}", {{"e", opened.error()}});
}

}  // namespace folvex_ui
