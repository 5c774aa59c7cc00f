// Keeping a listing with the state of the document it read, and resuming it on an equal one.
#include "listing_memo.h"

namespace folvex_forms {

namespace {

// Whether the kept pointer and the document's share one owner; both empty counts as the same.
template <typename T, typename U>
bool same_owner(const std::weak_ptr<T> &kept, const std::shared_ptr<U> &now) {
  return !kept.owner_before(now) && !now.owner_before(kept);
}

} // namespace

namespace detail {

DocState state_of(const Document &doc) {
  DocState s;
  s.bytes = doc.bytes;
  s.xref = doc.xref;
  s.sections = doc.sections;
  s.object_cache = doc.object_cache;
  s.objstm_cache = doc.objstm_cache;
  s.security = doc.security;
  s.plain_objects = doc.plain_objects;
  s.encrypt_object = doc.encrypt_object;
  s.header_offset = doc.header_offset;
  s.stream_limit = doc.stream_limit;
  s.next_number = doc.next_number;
  s.trailer = doc.trailer;
  s.edits.reserve(doc.edits.size());
  for (const auto &[number, slot] : doc.edits)
    s.edits.push_back(DocState::Edit{number, slot.kind, slot.gen, slot.object});
  return s;
}

std::shared_ptr<ListingMemo> memo_of(Listing &&listing) {
  auto memo = std::make_shared<ListingMemo>();
  memo->state = state_of(listing.doc);
  memo->pages_added_nothing = folvex_model::field_tree::pages_added_nothing(listing.walked);
  const std::size_t adopted = listing.fields.size() - listing.listed;
  memo->listed = Fields{std::move(listing.fields), adopted};
  listing.fields.clear();
  static_cast<ListingData &>(memo->data) = std::move(static_cast<ListingData &>(listing));
  return memo;
}

std::optional<Listing> resume(std::shared_ptr<ListingMemo> memo, const Document &doc) {
  if (!memo || !memo_serves(*memo, doc))
    return std::nullopt;
  if (memo.use_count() == 1) {
    Listing l{std::move(memo->data), doc};
    l.fields = std::move(memo->listed.fields);
    return l;
  }
  Listing l{memo->data, doc};
  l.fields = memo->listed.fields;
  return l;
}

} // namespace detail

bool memo_pages_added_nothing(const ListingMemo &memo) { return memo.pages_added_nothing; }

bool memo_serves(const ListingMemo &memo, const Document &doc) {
  const DocState &s = memo.state;
  if (!same_owner(s.bytes, doc.bytes) || !same_owner(s.xref, doc.xref) ||
      !same_owner(s.sections, doc.sections) || s.encrypt_object != doc.encrypt_object ||
      !same_owner(s.object_cache, doc.object_cache) ||
      !same_owner(s.objstm_cache, doc.objstm_cache) || !same_owner(s.security, doc.security) ||
      !same_owner(s.plain_objects, doc.plain_objects) || s.header_offset != doc.header_offset ||
      s.stream_limit != doc.stream_limit || s.next_number != doc.next_number ||
      s.edits.size() != doc.edits.size() || !(s.trailer == doc.trailer))
    return false;
  // An expired object is no longer the one any document holds: it does not match.
  auto kept = s.edits.begin();
  for (const auto &[number, slot] : doc.edits) {
    if (kept->number != number || kept->kind != slot.kind || kept->gen != slot.gen ||
        !same_owner(kept->object, slot.object))
      return false;
    ++kept;
  }
  return true;
}

const Fields &memo_fields(const ListingMemo &memo) { return memo.listed; }

std::shared_ptr<ListingMemo> listing_memo(const Document &doc) {
  return detail::memo_of(detail::list_fields(doc));
}

} // namespace folvex_forms
