// Page organisation edits: the page library's operations, its failures as Organize errors.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "folvex/cos/writer.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/sources.h"
#include "folvex/organize/boxes.h"
#include "folvex/organize/delete.h"
#include "folvex/organize/error.h"
#include "folvex/organize/import.h"
#include "folvex/organize/info.h"
#include "folvex/organize/labels.h"
#include "folvex/organize/page_duplicate.h"
#include "folvex/organize/page_edits.h"
#include "folvex/organize/page_tree.h"
#include "folvex/organize/view.h"
#include "folvex/preflight/xmp.h"
#include "folvex/preflight/xmp_edit.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

// The page lists hold 64-bit numbers and are viewed as size_t without conversion. Equal width is
// not enough: where the two are distinct types of the same size, as unsigned long and unsigned
// long long can be, the build stops here.
static_assert(std::is_same_v<std::size_t, std::uint64_t>,
              "page lists are handed to the page library as they are");

constexpr std::string_view page_tree_unreadable = "the page tree could not be read for editing";

// A view, not a copy: the list has to outlive the library call it is passed to. Below, that list
// is held by the edit or by a local of the same case.
std::span<const std::size_t> indices(const PageList &pages) { return {pages.data(), pages.size()}; }

// Drops the value of a success and keeps just the message of a failure, so results with different
// value types can all end a case the same way.
template <class T>
std::expected<void, EditError> mapped_organize(const std::expected<T, folvex_organize::OrganizeError> &r) {
  if (!r)
    return std::unexpected(EditError::of(EditError::Kind::Organize, r.error().message()));
  return {};
}

// The pages an edit addresses are the summary's, which the interpreter read; an edit goes ahead
// only when the object layer's reading of the tree lists as many, so that "page 3" means the
// same page to both. A count of 0 means no summary was given (an open record always has pages).
std::expected<void, EditError>
same_pages(const std::expected<folvex_organize::PageList, folvex_organize::OrganizeError> &listed,
           const EditCtx &ctx) {
  // With a page count of 5, a listing of 5 passes, while a listing of 4 or a failed walk is
  // refused with the same text. With a count of 0 even a failed walk passes, so a caller that goes
  // on to use the listing has to test it again.
  if (ctx.page_count == 0 || (listed && listed->size() == ctx.page_count))
    return {};
  return std::unexpected(EditError::not_editable(std::string(page_tree_unreadable)));
}

std::expected<void, EditError> same_pages(const folvex_cos::document::Document &doc,
                                          const EditCtx &ctx) {
  // Without a count there is nothing to compare, so the walk of the page tree is spared.
  if (ctx.page_count == 0)
    return {};
  // This listing serves for its size alone and is then dropped.
  return same_pages(folvex_organize::walk(doc, folvex_organize::WalkFill::none()), ctx);
}

EditError organize_refusal(std::string text) {
  return EditError::of(EditError::Kind::Organize, std::move(text));
}

// The box change of the edit in the page library's terms; none for an unknown tag or box.
std::optional<std::pair<folvex_organize::boxes::PageBox, folvex_organize::boxes::BoxChange>>
box_change(const edits::SetPageBox &e) {
  using folvex_organize::boxes::BoxChange;
  using folvex_organize::boxes::PageBox;
  // Both numbers are tested before they are cast, as a cast would accept any value. The tests rely
  // on Art and Margins being the highest enumerators: one added after either is refused until the
  // bound moves with it.
  if (e.box > static_cast<std::uint8_t>(PageBox::Art) || e.change.tag > BoxChange::Margins)
    return std::nullopt;
  BoxChange change;
  change.kind = static_cast<BoxChange::Kind>(e.change.tag);
  change.values = e.change.values;
  return std::pair{static_cast<PageBox>(e.box), change};
}

} // namespace

std::expected<void, EditError> pages(folvex_cos::document::Document &doc, const Edit &edit,
                                     EditCtx &ctx) {
  // The page counts have to agree before an edit that addresses pages touches the document.
  // MovePages is left out because it compares the walk it needs anyway, and SetDocumentInfo
  // because it addresses no page. A new edit that addresses pages needs an entry here as well as
  // its case below.
  switch (edit.kind()) {
  case EditKind::RotatePages:
  case EditKind::DeletePages:
  case EditKind::InsertBlankPage:
  case EditKind::DuplicatePages:
  case EditKind::ReplacePages:
  case EditKind::InsertPagesFrom:
  case EditKind::SetPageBox:
  case EditKind::NumberPages:
  case EditKind::SetInitialView:
    if (auto agreed = same_pages(doc, ctx); !agreed)
      return agreed;
    break;
  default:
    break;
  }
  switch (edit.kind()) {
  case EditKind::RotatePages: {
    const auto &e = std::get<edits::RotatePages>(edit.value);
    return mapped_organize(folvex_organize::rotate_pages(doc, indices(e.pages), e.angle));
  }
  case EditKind::MovePages: {
    const auto &e = std::get<edits::MovePages>(edit.value);
    // The walk that tells the page count is the one the move puts in order.
    auto listed = folvex_organize::walk(doc, folvex_organize::WalkFill::inheriting());
    if (auto agreed = same_pages(listed, ctx); !agreed)
      return agreed;
    // Reached with a failed walk when the context has no page count, since the comparison then
    // passes without looking at the listing. The dereference below depends on this test.
    if (!listed)
      return mapped_organize(listed);
    return mapped_organize(
        folvex_organize::move_pages(doc, std::move(*listed), indices(e.pages), e.target));
  }
  case EditKind::InsertBlankPage: {
    const auto &e = std::get<edits::InsertBlankPage>(edit.value);
    return mapped_organize(folvex_organize::insert_blank_page(doc, e.position, e.width, e.height));
  }
  case EditKind::SetDocumentInfo: {
    const auto &e = std::get<edits::SetDocumentInfo>(edit.value);
    // A failure returns before the XMP packet is touched, so the packet is never changed for an
    // entry that was not written.
    if (auto set = folvex_organize::set_info(doc, e.key, e.value); !set)
      return mapped_organize(set);
    // Readers that prefer the XMP packet show what the information now says.
    const auto now =
        folvex_preflight::xmp::iso_date(folvex_cos::writer::pdf_date(dates::clock_secs()));
    // A clock time that gives no ISO date does not fail the edit, because the information entry is
    // already set by now.
    folvex_preflight::xmp::mirror_info(doc, e.key, now.value_or(""));
    return {};
  }
  case EditKind::DuplicatePages: {
    const auto &e = std::get<edits::DuplicatePages>(edit.value);
    return mapped_organize(folvex_organize::duplicate_pages(doc, indices(e.pages)));
  }
  case EditKind::ReplacePages: {
    const auto &e = std::get<edits::ReplacePages>(edit.value);
    // No password is passed for a replacement source, unlike the import below. A failure to open
    // it is returned with its own error kind, not turned into an Organize error.
    auto source = open_source_with(e.source_name, e.source_bytes, std::nullopt);
    if (!source)
      return std::unexpected(source.error());
    return mapped_organize(
        folvex_organize::replace_pages(doc, indices(e.pages), *source, indices(e.source_pages)));
  }
  case EditKind::InsertPagesFrom: {
    const auto &e = std::get<edits::InsertPagesFrom>(edit.value);
    auto source = open_source_with(e.source_name, e.source_bytes, e.source_password);
    if (!source)
      return std::unexpected(source.error());
    PageList every;
    // A missing list stands for the whole source: with 3 pages it becomes 0, 1, 2, counted from
    // zero. A list that is present, even an empty one, is passed on as it is.
    if (!e.source_pages) {
      const auto count = folvex_organize::page_count(*source);
      if (!count)
        return mapped_organize(count);
      every.resize(*count);
      for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = i;
    }
    // Binds to one of the two lists without copying. The full list is declared outside the branch
    // that fills it so that it still exists when the import reads it.
    const PageList &chosen = e.source_pages ? *e.source_pages : every;
    return mapped_organize(
        folvex_organize::import::import_pages(doc, *source, indices(chosen), e.position));
  }
  case EditKind::DeletePages: {
    const auto &e = std::get<edits::DeletePages>(edit.value);
    return mapped_organize(folvex_organize::delete_pages(doc, indices(e.pages)));
  }
  case EditKind::SetPageBox: {
    const auto &e = std::get<edits::SetPageBox>(edit.value);
    const auto change = box_change(e);
    if (!change)
      return std::unexpected(organize_refusal("this page box change is unknown"));
    return mapped_organize(
        folvex_organize::boxes::set_page_box(doc, indices(e.pages), change->first, change->second));
  }
  case EditKind::NumberPages: {
    const auto &e = std::get<edits::NumberPages>(edit.value);
    using folvex_organize::labels::LabelStyle;
    // The style is a plain number until the cast below, so it is tested against the last known
    // style first; the message names the number that was refused.
    if (e.style > LabelStyle::PrefixOnly)
      return std::unexpected(
          organize_refusal(fmt::format("the page label style {} is unknown", e.style)));
    return mapped_organize(folvex_organize::labels::number_pages(
        doc, e.first_page, e.last_page, static_cast<LabelStyle::Value>(e.style), e.prefix,
        e.first_number));
  }
  case EditKind::SetInitialView: {
    const auto &e = std::get<edits::SetInitialView>(edit.value);
    return mapped_organize(folvex_organize::view::set_initial_view(doc, e.view));
  }
  default:
    return std::unexpected(unavailable(edit));
  }
}

} // namespace folvex_engine::dispatch
