// Opening source files with uniform problem reports, the page filter and the stamp by-line.
#include "folvex/engine/sources.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "crash_guard.h"
#include "folvex/cos/utf8.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/handler.h"
#include "folvex/organize/page_tree.h"

namespace folvex_engine {

namespace {

// Opens the files that pages are taken from and turns each way of failing into a SourceProblem or
// an EditError. Parsing comes first, then the permission check, and last the file's name is put
// before the message. Counting pages uses the same parser but skips the permission check. The page
// filter and the stamp by-line stand apart and share no state with the opening.
constexpr std::int32_t modify_bit = 8;      // change the contents
constexpr std::int32_t copy_bit = 16;       // copy or otherwise extract the content
constexpr std::int32_t assemble_bit = 1024; // insert, rotate and delete pages

// Two layers of result come back: the outer one is empty when the guarded call itself broke down,
// the inner one carries the library's own error. Both must be tested before the document is moved
// out with the double dereference.
std::expected<folvex_cos::document::Document, SourceProblem>
parse_source(const folvex_cos::bytes::SharedBuffer &bytes,
             const std::optional<std::string> &password) {
  using Kind = SourceProblem::Kind;
  auto parsed = crash_guard([&] {
    return folvex_cos::document::Document::open_with_stream_limit(bytes, password,
                                                                   open_stream_limit);
  });
  if (!parsed)
    return std::unexpected(SourceProblem{Kind::Other, "the file could not be read"});
  if (!*parsed) {
    const auto &error = parsed->error();
    // The two password cases keep their own kinds, so a caller can tell a missing password from a
    // wrong one without reading the text.
    if (error.kind == folvex_cos::CosError::Kind::PasswordRequired)
      return std::unexpected(SourceProblem{Kind::PasswordProtected, {}});
    if (error.kind == folvex_cos::CosError::Kind::WrongPassword)
      return std::unexpected(SourceProblem{Kind::WrongPassword, {}});
    return std::unexpected(SourceProblem{Kind::Other, error.message()});
  }
  return std::move(**parsed);
}

// A field of a PDF date ("D:YYYYMMDDHHmmSS…"); 0 when it is not a number.
int date_field(std::string_view date, std::size_t at, std::size_t length) {
  if (at + length > date.size())
    return 0;
  int value = 0;
  const auto [end, ec] = std::from_chars(date.data() + at, date.data() + at + length, value);
  // The number must fill the whole field: "07" gives 7, while "7x" stops early and gives 0.
  return ec == std::errc() && end == date.data() + at + length ? value : 0;
}

} // namespace

std::string SourceProblem::message() const {
  switch (kind) {
  case Kind::PasswordProtected:
    return "it is password-protected";
  case Kind::WrongPassword:
    return "the password is wrong";
  case Kind::CopyingNotAllowed:
    return "its security settings don't allow copying pages";
  case Kind::Other:
    return text;
  }
  return text;
}

// Without a handler, or with one that is not restricted, pages may be taken whatever the
// permission bits say.
bool pages_may_be_taken(const folvex_crypt::SecurityHandler *handler) {
  if (handler == nullptr || !handler->restricted)
    return true;
  // Pages copied into another file carry their whole content out of this one's protection.
  const std::int32_t p = handler->encrypt_dict.p;
  // Copying is required, together with either changing or assembling. Permissions holding 16 and
  // 1024 pass, as do 16 and 8; 16 alone fails, and so do 8 and 1024 without 16.
  return (p & copy_bit) != 0 && ((p & modify_bit) != 0 || (p & assemble_bit) != 0);
}

std::expected<folvex_cos::document::Document, SourceProblem>
source_document(const folvex_cos::bytes::SharedBuffer &bytes,
                const std::optional<std::string> &password) {
  auto doc = parse_source(bytes, password);
  if (!doc)
    return doc;
  // This needs the parsed document, since the security handler hangs on it; a password problem is
  // therefore reported before a permission one.
  if (!pages_may_be_taken(doc->security.get()))
    return std::unexpected(SourceProblem{SourceProblem::Kind::CopyingNotAllowed, {}});
  return doc;
}

std::expected<folvex_cos::document::Document, EditError>
open_source_with(std::string_view name, const folvex_cos::bytes::SharedBuffer &bytes,
                 const std::optional<std::string> &password) {
  auto doc = source_document(bytes, password);
  if (!doc)
    return std::unexpected(EditError::of(EditError::Kind::SourceUnusable,
                                         fmt::format("{}: {}", name, doc.error().message())));
  return std::move(*doc);
}

// A restricted file still gives its count here. Failures of any kind, password problems included,
// come back as none without a reason.
std::optional<std::size_t> source_page_count(const folvex_cos::bytes::SharedBuffer &bytes,
                                             const std::optional<std::string> &password) {
  auto doc = parse_source(bytes, password);
  if (!doc)
    return std::nullopt;
  auto count = crash_guard([&] { return folvex_organize::page_count(*doc); });
  if (!count || !*count)
    return std::nullopt;
  return static_cast<std::size_t>(**count);
}

std::vector<std::size_t> filter_pages(std::span<const folvex_render::inspect::PageInfo> pages,
                                      std::span<const std::size_t> indices, PageParity parity,
                                      std::uint8_t orientation) {
  // The result keeps the order and the duplicates of the given indices; those past the last page
  // are dropped silently.
  std::vector<std::size_t> kept;
  for (const std::size_t index : indices) {
    if (index >= pages.size())
      continue;
    // Page numbers count from 1: an odd page has an even index.
    if (parity == PageParity::Even && index % 2 == 0)
      continue;
    if (parity == PageParity::Odd && index % 2 == 1)
      continue;
    // A square page is not landscape, so the portrait filter keeps it and the landscape filter
    // drops it.
    const bool landscape = pages[index].view_width > pages[index].view_height;
    if (orientation == orientation_landscape && !landscape)
      continue;
    if (orientation == orientation_portrait && landscape)
      continue;
    kept.push_back(index);
  }
  return kept;
}

std::string stamp_by_line_at(std::string_view name, std::int64_t clock_secs,
                             std::int64_t utc_offset) {
  static constexpr std::array<std::string_view, 12> months = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The zeros remain when the clock is negative, and the line then ends in "at 12:00 am, Jan 00,
  // 0000".
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (clock_secs >= 0) {
    // The offset is added before formatting, so the digits read below are already local time and
    // the date rolls over with them.
    const std::string date = folvex_cos::writer::pdf_date(clock_secs + utc_offset);
    // Positions count from the "D:" prefix: in "D:20240307140500" the year is at 2, the month at
    // 6, the day at 8, the hour at 10 and the minute at 12.
    year = date_field(date, 2, 4);
    month = date_field(date, 6, 2);
    day = date_field(date, 8, 2);
    hour = date_field(date, 10, 2);
    minute = date_field(date, 12, 2);
  }
  // Hours 0 and 12 both show as 12, told apart by am and pm; 14 shows as 2 pm.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  const std::string_view half = hour < 12 ? "am" : "pm";
  // The clamp keeps the index inside the table when the month was read as 0, which then shows as
  // Jan.
  const std::string_view month_name = months[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)];
  const std::string_view trimmed = folvex_cos::utf8::trim_white_space(name);
  // A name of white space alone counts as none, and the line starts with "at".
  const std::string by = trimmed.empty() ? std::string() : fmt::format("By {} ", trimmed);
  return fmt::format("{}at {}:{:02} {}, {} {:02}, {:04}", by, hour12, minute, half, month_name, day,
                     year);
}

} // namespace folvex_engine
