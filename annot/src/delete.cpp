// Deleting an annotation with its thread, and replacing text (a strike-out grouped with a caret).
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "editing.h"
#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "ink.h"

namespace folvex_annot {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;
namespace s = shapes;

// Removes an annotation together with its thread, and builds a text replacement out of two linked
// annotations. Deletion works on one page's entry array: it gathers the references that have to
// go, filters the array and hands the rest to set_annots, so a refusal on the way leaves the page
// as it was. The replacement adds a strike-out, then a caret whose IRT points at it. That link is
// the kind the deletion walk follows, so deleting the strike-out takes the caret along.
std::expected<void, AnnotError> delete_annotation(Document &doc, std::size_t page,
                                                  std::size_t index) {
  const auto pages = page_refs(doc);
  if (!pages)
    return std::unexpected(pages.error());
  if (page >= pages->size())
    return std::unexpected(AnnotError::no_page(page));
  const ObjRef page_ref = (*pages)[page];
  auto entries = annots(doc, page_ref);
  if (index >= entries.size())
    return std::unexpected(AnnotError::no_comment(page, index));
  const Object &target = entries[index];

  // Stays empty for an inline target, which has no reference and is dropped by its index alone.
  std::unordered_set<ObjRef> removed;
  if (const auto ref = target.as_ref()) {
    if ((flags(doc, *ref) & flag_locked) != 0)
      return std::unexpected(AnnotError::invalid(std::string(locked_text)));
    // The page's entries indexed once by what they point back to (IRT, else Parent), so the
    // thread closes in one walk however its replies are ordered.
    std::unordered_map<ObjRef, std::vector<ObjRef>> answers;
    // An entry with both keys is filed under both targets, so it goes when either of them is
    // removed. Inline entries have no reference and are not filed.
    for (const Object &entry : entries) {
      const auto member = entry.as_ref();
      if (!member)
        continue;
      const auto object = doc.get(member->num);
      const Dict *dict = object->dict_or_stream_dict();
      if (!dict)
        continue;
      if (const auto irt = dict->reference("IRT"))
        answers[*irt].push_back(*member);
      if (const auto parent = dict->reference("Parent"))
        answers[*parent].push_back(*member);
    }
    // With B answering A and C answering B, deleting A pops A and pushes B, then pops B and pushes
    // C, whatever their order in the array.
    std::vector<ObjRef> walk{*ref};
    // The set doubles as the visited mark: a child is pushed only when its insertion is new, so
    // replies that point at each other in a ring cannot keep the walk running.
    removed.insert(*ref);
    while (!walk.empty()) {
      const ObjRef member = walk.back();
      walk.pop_back();
      if (const auto found = answers.find(member); found != answers.end())
        for (const ObjRef child : found->second)
          if (removed.insert(child).second)
            walk.push_back(child);
      // The Popup key is followed from the owner's side as well, which catches a popup window that
      // carries no Parent of its own.
      const auto object = doc.get(member.num);
      if (const Dict *dict = object->dict_or_stream_dict())
        if (const auto popup = dict->reference("Popup"); popup && removed.insert(*popup).second)
          walk.push_back(*popup);
    }
  } else if (const Dict *inline_dict = target.as_dict()) {
    // An inline comment is held to the lock like any other.
    const Object *f = inline_dict->get("F");
    // F may be a reference, hence the resolve. A missing or non-integer value counts as 0, that
    // is, not locked.
    const auto bits = f ? doc.resolve(*f)->as_int().value_or(0) : 0;
    if ((bits & flag_locked) != 0)
      return std::unexpected(AnnotError::invalid(std::string(locked_text)));
  }

  std::vector<Object> kept;
  kept.reserve(entries.size());
  // Filtering by reference also drops a second entry that names the same removed object. Kept
  // entries are moved out, so target must not be read from here on.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == index)
      continue;
    if (const auto ref = entries[i].as_ref(); ref && removed.contains(*ref))
      continue;
    kept.push_back(std::move(entries[i]));
  }
  return set_annots(doc, page_ref, std::move(kept));
}

// Returns the index of the strike-out, not of the caret. The strike-out has to come first because
// the caret's IRT needs its reference.
std::expected<std::size_t, AnnotError>
add_text_replacement(Document &doc, std::size_t page, const std::vector<s::Quad> &quads,
                     std::string_view replacement, std::string_view author,
                     const MarkStyle &strike, const MarkStyle &caret, const Meta &strike_meta,
                     const Meta &caret_meta, std::string_view strike_contents) {
  if (quads.empty())
    return std::unexpected(AnnotError::invalid("select the text to replace first"));
  const auto request = [&](Shape shape, const MarkStyle &style, std::string_view contents) {
    NewAnnotation r;
    r.page = page;
    r.shape = std::move(shape);
    r.color = style.color;
    r.opacity = style.opacity;
    r.width = style.width;
    r.contents = std::string(contents);
    r.author = std::string(author);
    return r;
  };
  // Sets keys on an annotation just added.
  const auto amend = [&](std::size_t at, auto change) -> std::expected<ObjRef, AnnotError> {
    // Passing false skips the lock test, so the keys can still be set if the annotation was
    // created locked.
    auto edit = detail::edit_at(doc, page, at, false);
    if (!edit)
      return std::unexpected(edit.error());
    change(edit->dict());
    edit->store(doc);
    return edit->annot;
  };

  const auto struck = add_annotation(doc, request({s::Markup{2, quads}}, strike, strike_contents),
                                     strike_meta);
  if (!struck)
    return std::unexpected(struck.error());
  const auto strike_ref =
      amend(*struck, [](Dict &d) { d.set("IT", Object::name("StrikeOutTextEdit")); });
  if (!strike_ref)
    return std::unexpected(strike_ref.error());

  // The caret goes at the end of the selection, so the last quad alone decides its place. A quad
  // holds x at even and y at odd positions; taking extremes over all four corners makes their
  // order irrelevant.
  const auto &last = quads.back();
  double bottom = last[1], top = last[1], right = last[0];
  for (std::size_t i = 0; i < 8; i += 2) {
    right = std::max(right, last[i]);
    bottom = std::min(bottom, last[i + 1]);
    top = std::max(top, last[i + 1]);
  }
  // A last quad from y 100 to 112 with its right edge at 200 gives a size of 0.6 * 12 = 7.2,
  // inside the 4 to 24 limits. The mark is then 196.4, 95.68, 203.6, 102.88: centred on the right
  // edge and reaching a little below the text.
  const double size = std::clamp(0.6 * (top - bottom), 4.0, 24.0);
  const s::Corners mark{right - size / 2, bottom - 0.6 * size, right + size / 2, bottom + 0.4 * size};
  const auto inserted = add_annotation(doc, request({s::Caret{mark}}, caret, replacement), caret_meta);
  if (!inserted)
    return std::unexpected(inserted.error());
  const auto grouped = amend(*inserted, [&](Dict &d) {
    d.set("IRT", Object(*strike_ref));
    d.set("RT", Object::name("Group"));
    d.set("Subj", Object(PdfString::text("Replace Text")));
  });
  if (!grouped)
    return std::unexpected(grouped.error());
  return *struck;
}

} // namespace folvex_annot
