// Finding and removing page marks by the tag of their streams, never by what they draw.
#include <algorithm>

#include "folvex/edit/marks.h"
#include "folvex/edit/page_content.h"
#include "folvex/model/pages.h"
#include "mark_common.h"

namespace folvex_edit {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

namespace {

// Takes marks off pages by the QvMark tag of their content elements and tells which kinds a
// document holds. remove_marks turns a kind into its tag for remove_tagged, which filters the list
// from contents, drops the wrap pair when no tagged content follows it, and writes the page back
// through change_page. In that same step marks_drop_pictures clears picture resources that the
// kept streams no longer name. marks_present just reads, so it goes through content_elements,
// which adds no objects.
constexpr std::string_view marks_wrap = "Wrap";

// NUL has its own test because the string_view built from the literal ends before a NUL character.
bool marks_regular(char c) {
  return std::string_view(" \t\r\n\f\v()<>[]{}/%").find(c) == std::string_view::npos && c != '\0';
}

// Whether "/name" stands in the bytes as a whole name token.
bool marks_names(std::string_view bytes, std::string_view name) {
  const std::string token = "/" + std::string(name);
  for (std::size_t at = bytes.find(token); at != std::string_view::npos;
       at = bytes.find(token, at + 1)) {
    // The character after the match decides: "/QvImg1" inside "/QvImg12" is followed by a regular
    // "2", so the search goes on.
    const std::size_t end = at + token.size();
    if (end == bytes.size() || !marks_regular(bytes[end])) return true;
  }
  return false;
}

// The page's pictures of our own ("QvPic…", "QvImg…") that none of the kept streams names
// any more are dropped from its resources: a later save would still carry the removed image.
void marks_drop_pictures(const folvex_cos::document::Document& document, Dict& page,
                         const std::vector<Object>& kept) {
  const Object* entry = page.get("Resources");
  if (entry == nullptr) return;
  // res_in and xobjects point into the resolved objects, which therefore have to stay alive until
  // the copies below are made.
  const auto resolved = document.resolve(*entry);
  const Dict* res_in = resolved->dict_or_stream_dict();
  if (res_in == nullptr) return;
  const Object* xobject_entry = res_in->get("XObject");
  if (xobject_entry == nullptr) return;
  const auto xobjects_in = document.resolve(*xobject_entry);
  const Dict* xobjects = xobjects_in->dict_or_stream_dict();
  if (xobjects == nullptr) return;
  std::vector<std::string> ours;
  for (const auto& e : xobjects->iter())
    if (e.key.starts_with("QvPic") || e.key.starts_with("QvImg")) ours.push_back(e.key);
  if (ours.empty()) return;
  std::string joined;
  for (const Object& element : kept) {
    const auto stream = document.resolve(element);
    if (const Stream* s = stream->as_stream())
      if (auto data = s->decoded_within(text::content_limit)) {
        joined.append(data->begin(), data->end());
        // The newline ends a name that closes one stream, so that it can't run into the first
        // bytes of the next.
        joined.push_back('\n');
      }
  }
  Dict xobjects_out = *xobjects;
  bool dropped = false;
  for (const std::string& name : ours)
    if (!marks_names(joined, name)) {
      xobjects_out.remove(name);
      dropped = true;
    }
  if (!dropped) return;
  // The changed copies are written directly into this page, so a Resources or XObject object
  // shared with other pages keeps its entries.
  Dict res_out = *res_in;
  res_out.set("XObject", Object(std::move(xobjects_out)));
  page.set("Resources", Object(std::move(res_out)));
}

}  // namespace

std::expected<std::size_t, EditError> remove_marks(folvex_cos::document::Document& document,
                                                   std::span<const std::uint64_t> pages,
                                                   MarkKind kind) {
  return remove_tagged(document, pages, mark_name(kind));
}

// Returns the number of elements removed by name over all given pages. An error on a later page
// ends the loop, with the earlier pages already rewritten.
std::expected<std::size_t, EditError> remove_tagged(folvex_cos::document::Document& document,
                                                    std::span<const std::uint64_t> pages,
                                                    std::string_view name) {
  const auto list_of_pages = folvex_model::pages::pages(document);
  // Must come before the loop, which uses the indexes on list_of_pages without a check of its own.
  if (auto checked = marks_detail::check_pages(list_of_pages.size(), pages); !checked)
    return std::unexpected(checked.error());
  std::size_t removed = 0;
  for (const std::uint64_t index : pages) {
    const auto id = list_of_pages[index].id;
    const std::vector<Object> list = contents(document, id);
    std::vector<Object> kept;
    // Kept in step with kept: tags[i] belongs to kept[i], which the unwrapping below relies on.
    std::vector<std::optional<std::string>> tags;
    for (const Object& element : list) {
      auto tag = stream_tag(document, element);
      if (tag == name) continue;
      kept.push_back(element);
      tags.push_back(std::move(tag));
    }
    // Counted before the unwrapping, so the wrap streams dropped with the last mark are not part
    // of the result.
    removed += list.size() - kept.size();
    // A page without the tag isn't rewritten, and an index given twice finds nothing the second
    // time.
    if (kept.size() == list.size()) continue;
    // The wrap pair only guards appended content; once none follows it, it goes.
    const auto last_wrap = std::find(tags.rbegin(), tags.rend(), std::optional<std::string>(marks_wrap));
    // Searching from the end finds the closing wrap stream, and the range before it in reverse
    // holds what follows it. With [Wrap, page, Wrap, HeaderFooter] the pair stays; once
    // HeaderFooter is gone the range is empty and just the page's stream is left.
    if (last_wrap != tags.rend()) {
      const bool needed = std::any_of(tags.rbegin(), last_wrap, [](const auto& tag) {
        return tag && *tag != marks_wrap;
      });
      if (!needed) {
        std::vector<Object> unwrapped;
        for (std::size_t i = 0; i < kept.size(); ++i)
          if (tags[i] != marks_wrap) unwrapped.push_back(kept[i]);
        kept = std::move(unwrapped);
      }
    }
    if (auto done = marks_detail::change_page(document, id, [&](Dict& dict) {
          // Has to run before the next line moves kept away.
          marks_drop_pictures(document, dict, kept);
          dict.set("Contents", Object(Array(std::move(kept))));
        });
        !done)
      return std::unexpected(done.error());
  }
  return removed;
}

// Each kind is listed once, in the order in which its first mark is met; other tags, such as Wrap,
// match no kind.
std::vector<MarkKind> marks_present(const folvex_cos::document::Document& document) {
  std::vector<MarkKind> found;
  for (const auto& page : folvex_model::pages::pages(document)) {
    const auto object = document.get(page.id.num);
    const Dict* dict = object->dict_or_stream_dict();
    if (dict == nullptr) continue;
    for (const Object& element : content_elements(document, *dict)) {
      const auto tag = stream_tag(document, element);
      if (!tag) continue;
      for (const MarkKind kind :
           {MarkKind::HeaderFooter, MarkKind::Watermark, MarkKind::Background})
        if (*tag == mark_name(kind) && std::find(found.begin(), found.end(), kind) == found.end())
          found.push_back(kind);
    }
  }
  return found;
}

}  // namespace folvex_edit
