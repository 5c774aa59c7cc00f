/*
 * Turns a picked file into something that can be placed on a page, choosing the way by the file's
 * content and not its name. PDF bytes are opened as a source and one page becomes a form; anything
 * else is embedded as an image. Both end as the same Picture type, whose last member tells them
 * apart. The stamp check runs that same path on a throwaway document and, for a PDF, also draws
 * the page.
 */
#include "mark_source.h"

#include <algorithm>

#include <fmt/format.h>

#include "folvex/engine/embed_image.h"
#include "folvex/engine/sources.h"
#include "folvex/organize/import.h"
#include "timed_render.h"

namespace folvex_engine {

namespace {

// The drawing that tells whether a stamp's page can be drawn: small, the interpreter's work is
// the same at any size.
constexpr float stamp_check_scale = 0.125f;

} // namespace

bool is_pdf_source(const folvex_cos::bytes::SharedBuffer &bytes) {
  if (!bytes)
    return false;
  // A shorter file is searched only to its end, so the view never reaches past the buffer.
  const std::size_t head = std::min<std::size_t>(bytes->size(), 1024);
  const std::string_view text(reinterpret_cast<const char *>(bytes->data()), head);
  return text.find("%PDF-") != std::string_view::npos;
}

std::expected<folvex_edit::Picture, EditError>
mark_source(folvex_cos::document::Document &doc, const MarkFile &file, std::string_view) {
  if (!is_pdf_source(file.bytes)) {
    // Stands in for a missing buffer, since embed_image is given a reference and a null pointer
    // can't be dereferenced. Being static, it outlives the call.
    static const folvex_cos::bytes::Buffer none;
    auto image = embed_image(doc, file.name, file.bytes ? *file.bytes : none);
    if (!image)
      return std::unexpected(image.error());
    return folvex_edit::Picture{image->ref, image->width, image->height, true};
  }
  auto source = open_source_with(file.name, file.bytes, std::nullopt);
  if (!source)
    return std::unexpected(source.error());
  const auto form = folvex_organize::import::page_as_form(doc, *source, file.page);
  if (!form)
    return std::unexpected(EditError::of(EditError::Kind::Organize, form.error().message()));
  return folvex_edit::Picture{form->form, form->width, form->height, false};
}

std::expected<void, EditError> check_stamp_source(std::string_view name,
                                                  const folvex_cos::bytes::SharedBuffer &bytes,
                                                  std::uint64_t page) {
  // The object made here goes with the scratch document when the function returns, so checking
  // leaves no trace in a user's document.
  auto scratch = folvex_cos::document::Document::new_empty();
  const bool pdf = is_pdf_source(bytes);
  if (auto taken = mark_source(scratch, MarkFile{std::string(name), bytes, page}, {}); !taken) {
    // A page that can't be taken says so without the file's name.
    if (!pdf || taken.error().kind == EditError::Kind::SourceUnusable)
      return std::unexpected(taken.error());
    return std::unexpected(EditError::of(EditError::Kind::SourceUnusable,
                                         fmt::format("{}: {}", name, taken.error().message())));
  }
  if (!pdf)
    return {};
  // Taking a page over doesn't prove that its content can be drawn, so it is rendered once and the
  // drawing discarded.
  if (auto drawn = detail::render_with_limit(bytes, std::nullopt, page, stamp_check_scale); !drawn)
    return std::unexpected(EditError::of(EditError::Kind::SourceUnusable,
                                         fmt::format("{}: {}", name, drawn.error())));
  return {};
}

} // namespace folvex_engine
