#pragma once
// Other files coming into the engine as sources (pages to insert or combine, stamp files):
// opening them with uniform problem reports, counting their pages, the page filter of page
// operations and the by-line text of stamps.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/engine/edit_error.h"
#include "folvex/render/inspect/inspect.h"

namespace folvex_crypt {
struct SecurityHandler;
} // namespace folvex_crypt

namespace folvex_engine {

// Why a source could not be used; message() is the text shown.
struct SourceProblem {
  enum class Kind : std::uint8_t {
    PasswordProtected, // "it is password-protected"
    WrongPassword,     // "the password is wrong"
    CopyingNotAllowed, // "its security settings don't allow copying pages"
    Other,             // the text
  };
  Kind kind = Kind::Other;
  std::string text;

  std::string message() const;
  bool operator==(const SourceProblem &) const = default;
};

// Whether the pages of a document read with this handler may be taken into another file: it is
// not restricted (no handler, or opened with owner rights), or its permissions grant copying
// the content and either changing it or assembling the pages.
bool pages_may_be_taken(const folvex_crypt::SecurityHandler *handler);

// Parses source bytes with the password (1 GiB stream limit, guarded against crashes); a
// document whose pages may not be taken (pages_may_be_taken) is refused.
std::expected<folvex_cos::document::Document, SourceProblem>
source_document(const folvex_cos::bytes::SharedBuffer &bytes,
                const std::optional<std::string> &password);
// source_document with a problem as "couldn't use {name}: {problem}".
std::expected<folvex_cos::document::Document, EditError>
open_source_with(std::string_view name, const folvex_cos::bytes::SharedBuffer &bytes,
                 const std::optional<std::string> &password);
// Whether the file makes a stamp as placing it would use it: a PDF that opens, whose page
// (counted from 0) can be taken and drawn, or a picture that reads. The reason otherwise,
// "couldn't use {name}: {why}" for a PDF. Works on a scratch document; changes nothing.
std::expected<void, EditError> check_stamp_source(std::string_view name,
                                                  const folvex_cos::bytes::SharedBuffer &bytes,
                                                  std::uint64_t page);
// None when the file cannot be opened or its pages counted.
std::optional<std::size_t> source_page_count(const folvex_cos::bytes::SharedBuffer &bytes,
                                             const std::optional<std::string> &password);

// Which pages a page operation takes, by their number counted from 1.
enum class PageParity : std::uint8_t { All = 0, Even = 1, Odd = 2 };
// Orientation filter values.
constexpr std::uint8_t orientation_any = 0;
constexpr std::uint8_t orientation_landscape = 1; // displayed width greater than height
constexpr std::uint8_t orientation_portrait = 2;

// The listed 0-based indices that exist and pass both tests, repeats kept, in the given order.
std::vector<std::size_t> filter_pages(std::span<const folvex_render::inspect::PageInfo> pages,
                                      std::span<const std::size_t> indices, PageParity parity,
                                      std::uint8_t orientation);

// The by-line of a stamp at a clock reading (seconds since 1970) and UTC offset (seconds):
// "By {name} at 9:05 pm, Mar 07, 2024", without "By {name} " for a blank name.
std::string stamp_by_line_at(std::string_view name, std::int64_t clock_secs,
                             std::int64_t utc_offset);

} // namespace folvex_engine
