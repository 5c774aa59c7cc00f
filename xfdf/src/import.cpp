// The one import entry: the kind of file is told from its first bytes, then each reader brings
// its values and comments in.
#include <algorithm>

#include <fmt/format.h>

#include "folvex/cos/object.h"
#include "internal.h"

namespace folvex_xfdf {

namespace {

// Picks a reader for a block of bytes and lets it change the document, with the outcome summed up
// in a Report. import hands the bytes to read_any, which sends FDF to import_fdf, an xfdf root to
// import_xfdf and other text to import_table; markup that does not parse ends in an error. For
// XFDF the comments go in before the field values, and a failure there returns before any value is
// applied. carries_comments tells the formats apart in the same way but needs no document.
std::expected<Report, DataError> import_xfdf(folvex_cos::document::Document &doc,
                                             const folvex_platform::xml::Node &root) {
  Report report;
  if (const auto *annots = root.first_child("annots"))
    if (auto placed = detail::import_annots(doc, *annots, report); !placed)
      return std::unexpected(placed.error());
  if (const auto *fields = root.first_child("fields")) {
    FieldData pairs;
    walk_xfdf(*fields, "", pairs);
    apply_values(doc, pairs, report);
  }
  return report;
}

std::expected<Report, DataError> read_any(folvex_cos::document::Document &doc,
                                          std::span<const std::uint8_t> bytes) {
  const std::string_view raw(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  if (raw.starts_with("%FDF"))
    return detail::import_fdf(doc, bytes);
  // The trimmed view points into this string, so the string has to live as long as the view is
  // used.
  const std::string text = detail::lossy_text(bytes);
  const std::string_view trimmed = detail::skip_space(detail::skip_bom(text));
  // Plain text is passed on untrimmed. In tab-separated data a leading tab means an empty first
  // column, and removing it would shift the names against their values.
  if (!trimmed.starts_with('<'))
    return import_table(doc, text);
  auto parsed = folvex_platform::xml::parse(trimmed);
  if (!parsed)
    return std::unexpected(DataError::unreadable(parsed.error()));
  const auto *root = parsed->root();
  if (root && root->local_name() == "xfdf")
    return import_xfdf(doc, *root);
  // Markup with another root is taken as XML field data, which import_table parses again for
  // itself.
  return import_table(doc, trimmed);
}

} // namespace

std::string Report::refused_names() const {
  std::string names;
  for (const auto &name : refused)
    names += (names.empty() ? "" : ", ") + folvex_cos::object::quoted(name);
  return names;
}

std::string Report::refusal_reasons() const {
  std::string out;
  for (const auto &reason : reasons)
    out += (out.empty() ? "" : "; ") + reason;
  return out;
}

// Answers false for input that cannot be read as well as for input without comments, so false does
// not prove that the file is well formed. A true answer says that entries are listed, not that
// import will place them.
bool carries_comments(std::span<const std::uint8_t> bytes) {
  const std::string_view raw(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  if (raw.starts_with("%FDF")) {
    auto opened = detail::open_data_file(bytes);
    if (!opened)
      return false;
    auto body = fdf_body(*opened);
    if (!body)
      return false;
    const folvex_cos::object::Object *annots = body->get("Annots");
    if (!annots)
      return false;
    const auto resolved = opened->resolve(*annots);
    const auto *array = resolved->as_array();
    return array && !array->empty();
  }
  const std::string text = detail::lossy_text(bytes);
  const std::string_view trimmed = detail::skip_space(detail::skip_bom(text));
  if (!trimmed.starts_with('<'))
    return false;
  auto parsed = folvex_platform::xml::parse(trimmed);
  if (!parsed)
    return false;
  const auto *root = parsed->root();
  if (!root || root->local_name() != "xfdf")
    return false;
  const auto *annots = root->first_child("annots");
  // Only child elements count; an annots element holding nothing but white space has no comments.
  return annots && std::ranges::any_of(annots->children, &folvex_platform::xml::Node::is_element);
}

std::expected<Report, DataError> import(folvex_cos::document::Document &doc,
                                        std::span<const std::uint8_t> bytes) {
  auto report = read_any(doc, bytes);
  if (!report)
    return report;
  // An import counts as failed only when it filled no field and placed no comment. One placed
  // comment beside two refused values still returns the report, with the refusals in it.
  if (report->filled == 0 && report->annotations == 0) {
    if (report->refused.empty())
      return std::unexpected(DataError::no_match());
    // Nothing was brought in: the user hears which values the form would not take.
    return std::unexpected(DataError{DataError::Kind::Refused, report->refused_names(), {}});
  }
  return report;
}

} // namespace folvex_xfdf
