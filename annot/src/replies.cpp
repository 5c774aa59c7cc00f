// Replies, review states and checkmarks: new sticky notes whose IRT names the comment answered.
#include <fmt/format.h>

#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "ink.h"

namespace folvex_annot {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;
using folvex_cos::object::Stream;

namespace {

// An empty author is written as "unknown", so a checkmark without one reads "Marked set by
// unknown".
std::string set_by(std::string_view state, std::string_view author) {
  return fmt::format("{} set by {}", state, author.empty() ? "unknown" : author);
}

// The skeleton of a reply to the annotation: its Rect copied (else zeros) and IRT to it.
std::expected<std::pair<AnnotAddress, Dict>, AnnotError>
reply_base(Document &doc, std::size_t page, std::size_t index, std::string_view text,
           std::string_view author, const Meta &meta, std::string_view refusal) {
  // Page and index are turned into references first. Both the page and the annotation are needed
  // below, and the address is handed back so that the caller can append to the same page.
  const auto address = annot_ref(doc, page, index);
  if (!address)
    return std::unexpected(address.error());
  const Dict target = annot_dict(doc, address->annot);
  // A pop-up can't be the target of a reply. The refusal text comes from the caller, so that
  // replying and marking each give their own message.
  if (target.name("Subtype") == std::optional<std::string_view>("Popup"))
    return std::unexpected(AnnotError::invalid(std::string(refusal)));
  Dict d = base_dict("Text", {0, 0, 0, 0}, address->page, text, author, meta);
  if (const Object *rect = target.get("Rect"))
    d.set("Rect", *rect);
  // IRT holds a reference to the target, not a copy of it, which is how summaries can follow it to
  // the target's NM.
  d.set("IRT", Object(address->annot));
  if (const Object *c = target.get("C"))
    d.set("C", *c); // placed after Name by the caller when it writes one
  return std::pair{*address, std::move(d)};
}

// Adds the reply and appends it to the page's list; its index.
std::expected<std::size_t, AnnotError> append(Document &doc, ObjRef page, Dict d) {
  const ObjRef added = doc.add(Object(std::move(d)));
  auto entries = annots(doc, page);
  // The index is the list's length before the new entry goes in: with three entries already there,
  // the reply becomes index 3.
  const std::size_t index = entries.size();
  entries.emplace_back(added);
  if (auto written = set_annots(doc, page, std::move(entries)); !written)
    return std::unexpected(written.error());
  return index;
}

} // namespace

std::expected<std::size_t, AnnotError> reply(Document &doc, std::size_t page, std::size_t index,
                                             std::string_view text, std::string_view author,
                                             const Meta &meta, std::optional<ReviewState> state) {
  auto base = reply_base(doc, page, index, text, author, meta, "pop-ups can't be replied to");
  if (!base)
    return std::unexpected(base.error());
  auto &[address, d] = *base;
  // C is taken out and put back after Name, because reply_base has already written it and setting
  // it again in place would not move it behind the key added since.
  const auto colour = d.remove("C");
  // 28 is 4 + 8 + 16, the PDF flags Print, NoZoom and NoRotate.
  d.set("F", Object(28));
  d.set("Name", Object::name("Comment"));
  if (colour)
    d.set("C", *colour);
  // Only a review carries these keys. A plain reply has no State, so the two can be told apart in
  // the summaries.
  if (state) {
    d.set("State", Object(PdfString::text(review_state_name(*state))));
    d.set("StateModel", Object(PdfString::text("Review")));
    d.set("Subj", Object(PdfString::text("Status")));
  }
  // The appearance is a form with a zero-sized box and no content, so the reply draws nothing of
  // its own on the page.
  Dict form;
  form.set("Type", Object::name("XObject"));
  form.set("Subtype", Object::name("Form"));
  form.set("BBox", detail::box_object({0, 0, 0, 0}));
  const ObjRef empty = doc.add(Object(Stream::from_raw(std::move(form), folvex_cos::bytes::Buffer{})));
  Dict ap;
  ap.set("N", Object(empty));
  d.set("AP", Object(std::move(ap)));
  return append(doc, address.page, std::move(d));
}

std::expected<std::size_t, AnnotError> set_review_state(Document &doc, std::size_t page,
                                                        std::size_t index, ReviewState state,
                                                        std::string_view author, const Meta &meta) {
  // The "unknown" of set_by goes only into the text; the author is passed on as it was given,
  // empty or not.
  return reply(doc, page, index, set_by(review_state_name(state), author), author, meta, state);
}

std::expected<std::size_t, AnnotError> set_marked(Document &doc, std::size_t page,
                                                  std::size_t index, bool marked,
                                                  std::string_view author, const Meta &meta) {
  // Unmarking adds another reply with the state "Unmarked"; earlier checkmarks stay in the page's
  // list.
  const std::string_view state = marked ? "Marked" : "Unmarked";
  auto base = reply_base(doc, page, index, set_by(state, author), author, meta,
                         "pop-ups can't be marked");
  if (!base)
    return std::unexpected(base.error());
  auto &[address, d] = *base;
  // The target's colour, copied by reply_base, is dropped here, whereas reply keeps it.
  d.remove("C");
  d.set("F", Object(30)); // hidden: a checkmark shows only in the comment list
  d.set("State", Object(PdfString::text(state)));
  // StateModel names the family of states, so it stays "Marked" even when the state is "Unmarked".
  d.set("StateModel", Object(PdfString::text("Marked")));
  return append(doc, address.page, std::move(d));
}

} // namespace folvex_annot
