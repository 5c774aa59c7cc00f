#pragma once
// The kept listing and the resumption of it on a document that reads as its own did.
#include <memory>
#include <optional>
#include <vector>

#include "folvex/forms/listing_memo.h"
#include "tree_listing.h"

namespace folvex_forms {

// What a document's reads depend on. Held weakly, compared by ownership: an object freed since
// cannot be mistaken for a new one at its address, and the memo keeps no file bytes alive.
struct DocState {
  std::weak_ptr<const folvex_cos::bytes::Buffer> bytes;
  std::weak_ptr<const folvex_cos::document::XrefIndex> xref;
  std::weak_ptr<const std::vector<folvex_cos::document::XrefSection>> sections;
  std::weak_ptr<folvex_cos::document::ObjectCache> object_cache;
  std::weak_ptr<folvex_cos::document::ObjStmCache> objstm_cache;
  std::weak_ptr<const folvex_crypt::SecurityHandler> security;
  std::weak_ptr<const std::vector<std::uint32_t>> plain_objects;
  std::optional<std::uint32_t> encrypt_object;
  std::uint64_t header_offset = 0;
  std::uint64_t stream_limit = 0;
  std::uint32_t next_number = 0;
  folvex_cos::object::Dict trailer;
  struct Edit {
    std::uint32_t number = 0;
    folvex_cos::document::Slot::Kind kind{};
    std::uint16_t gen = 0;
    std::weak_ptr<const folvex_cos::object::Object> object;
  };
  std::vector<Edit> edits;
};

struct ListingMemo {
  DocState state;
  detail::ListingData data; // its fields moved into `listed`
  Fields listed;
  bool pages_added_nothing = false; // as the listing ended, before a resumption takes its data
};

namespace detail {

DocState state_of(const Document &doc);
// A memo of a listing of `doc` that ends here.
std::shared_ptr<ListingMemo> memo_of(Listing &&listing);
// The listing the memo holds, resumed on `doc` (which it serves), taken out of the memo when
// nothing else holds it; none when it does not serve.
std::optional<Listing> resume(std::shared_ptr<ListingMemo> memo, const Document &doc);

} // namespace detail

} // namespace folvex_forms
