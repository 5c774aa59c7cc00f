// Files converted into PDF bytes (pictures and text files become new documents), new PDFs made
// from pictures, and the text PDFs of reports and comment summaries.
#include <fmt/format.h>

#include "crash_guard.h"
#include "folvex/engine/comment_summary.h"
#include "folvex/create/create.h"
#include "folvex/engine/session.h"
#include "folvex/engine/sources.h"

namespace folvex_engine {

namespace {

constexpr double letter_width = 612, letter_height = 792;  // a text file's pages, US Letter
constexpr double text_font_size = 11;

bool convert_ends_with_pdf(std::string_view name) {
  constexpr std::string_view ext = ".pdf";
  if (name.size() < ext.size())
    return false;
  const auto tail = name.substr(name.size() - ext.size());
  return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

std::string title_before_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::span<const std::uint8_t> view_of(const folvex_cos::bytes::SharedBuffer &bytes) {
  if (!bytes)
    return {};
  return *bytes;
}

EditError create_error(const folvex_create::CreateError &e) {
  return EditError::of(EditError::Kind::Create, e.text());
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError>
write_created(std::string_view name,
              const std::function<std::expected<folvex_cos::document::Document,
                                                folvex_create::CreateError>()> &make) {
  // A file no reader could make sense of must not take the program down with it.
  auto made = crash_guard(make);
  if (!made)
    return std::unexpected(EditError::of(EditError::Kind::SourceUnusable,
                                         fmt::format("{}: the file could not be read", name)));
  if (!*made)
    return std::unexpected(create_error(made->error()));
  return Session::write_new(**made);
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError> images_to_pdf(
    std::span<const std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files,
    std::optional<double> dpi) {
  std::vector<folvex_create::InputImage> inputs;
  inputs.reserve(files.size());
  // A picture stored as it is becomes its stream's data in the caller's buffer, not a copy.
  for (const auto &[name, bytes] : files)
    inputs.push_back({name, view_of(bytes), bytes});
  auto made = crash_guard([&] { return folvex_create::from_images_with_resolution(inputs, dpi); });
  if (!made)
    return std::unexpected(EditError::of(EditError::Kind::Create, made.error()));
  if (!*made)
    return std::unexpected(create_error(made->error()));
  return Session::write_new(**made);
}

} // namespace

std::expected<ConvertedFile, EditError>
Session::convert_to_pdf(std::string_view name, const folvex_cos::bytes::SharedBuffer &bytes) {
  const auto kind = folvex_create::source_kind(name, view_of(bytes));
  // A file named as a PDF whose bytes show no kind is passed on for the PDF reader to repair.
  if (!kind && convert_ends_with_pdf(name))
    return ConvertedFile{0, bytes};
  if (!kind)
    return std::unexpected(EditError::of(
        EditError::Kind::SourceUnusable,
        fmt::format("{}: this file type can't be converted; use a PDF, an image or a .txt file",
                    name)));
  switch (*kind) {
  case folvex_create::SourceKind::Pdf: {
    auto opened = source_document(bytes, std::nullopt);
    // Whether its pages may be taken is asked where they are taken, with the password given
    // there; a file that reads is a PDF as it is.
    if (!opened && opened.error().kind != SourceProblem::Kind::CopyingNotAllowed)
      return std::unexpected(EditError::of(EditError::Kind::SourceUnusable,
                                           fmt::format("{}: {}", name, opened.error().message())));
    return ConvertedFile{0, bytes};
  }
  case folvex_create::SourceKind::Image: {
    const folvex_create::InputImage input{std::string(name), view_of(bytes), bytes};
    auto pdf = write_created(name, [&] {
      return folvex_create::from_images_with_resolution({&input, 1}, std::nullopt);
    });
    if (!pdf)
      return std::unexpected(pdf.error());
    return ConvertedFile{1, *pdf};
  }
  case folvex_create::SourceKind::Text: {
    auto pdf = write_created(name, [&] {
      const std::string text = folvex_create::decode_text(view_of(bytes));
      return folvex_create::from_text(title_before_extension(name), text, letter_width,
                                      letter_height, text_font_size);
    });
    if (!pdf)
      return std::unexpected(pdf.error());
    return ConvertedFile{2, *pdf};
  }
  }
  return std::unexpected(EditError::of(EditError::Kind::Create, "unknown file kind"));
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError> Session::text_pdf(std::string_view title,
                                                                          std::string_view text) {
  auto made = folvex_create::from_text(title, text, letter_width, letter_height, text_font_size);
  if (!made)
    return std::unexpected(create_error(made.error()));
  return write_new(*made);
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError>
Session::summarize_comments(DocId id, std::uint8_t order) const {
  const Document *record = find(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  const std::string text = comment_summary(record->name, record->info.annotations, order);
  return text_pdf(fmt::format("Summary of Comments on {}", record->name), text);
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError> Session::create_from_images(
    std::span<const std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files, double) {
  return images_to_pdf(files, std::nullopt);
}

std::expected<folvex_cos::bytes::SharedBuffer, EditError>
Session::create_from_images_with_resolution(
    std::span<const std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files,
    std::optional<double> dpi) {
  return images_to_pdf(files, dpi);
}

} // namespace folvex_engine
