// Finding a page and reading its content streams.
#include "folvex/edit/page_content.h"

namespace folvex_edit::text {

using folvex_cos::object::Object;

std::expected<folvex_model::pages::Page, EditError> page_dict(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  // The index is compared before the cast, since a narrower size_t would otherwise cut a large
  // index down to that of another page.
  if (page > SIZE_MAX) return std::unexpected(EditError::no_page(page));
  auto found = folvex_model::pages::page_at(document, static_cast<std::size_t>(page));
  if (!found) return std::unexpected(EditError::no_page(page));
  return std::move(*found);
}

std::vector<ContentElement> content_streams(const folvex_cos::document::Document& document,
                                            const folvex_cos::object::Dict& page) {
  std::vector<ContentElement> out;
  const Object* contents = page.get("Contents");
  if (contents == nullptr) return out;
  const auto resolved = document.resolve(*contents);
  if (const auto* array = resolved->as_array()) {
    for (const Object& element : *array) out.push_back({element, {}});
  } else {
    // The entry is kept as written, usually a reference, and not in its resolved form.
    out.push_back({*contents, {}});
  }
  for (ContentElement& element : out) {
    const auto stream = document.resolve(element.element);
    if (const auto* s = stream->as_stream()) {
      // An element that is no stream, or whose decoding gives no result within the limit, stays in
      // the list with empty bytes. Positions therefore still match the Contents array, which
      // callers rely on when they report a stream index.
      if (auto decoded = s->decoded_within(content_limit)) element.bytes = std::move(*decoded);
    }
  }
  return out;
}

}  // namespace folvex_edit::text
