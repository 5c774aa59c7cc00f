#pragma once
// Who reaches an object in the signed revision: an object that a field's appearance, the
// catalog's extensions or names, or the form's resources, fields or a page's annotations own is
// that owner's change only when every path to it from the trailer passes through the owner's
// entry; any other path makes its change one the signature does not permit.
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"

namespace folvex_sign::pdf::changes_reach {

// The entry of an object (the holder) whose value leads to what an owner owns, as the path of
// keys inside the holder ("/AP", "/AcroForm /Fields").
struct Edge {
  std::uint32_t holder;
  std::string path;
  std::size_t owner;
};

// One walk of the signed revision from its trailer that reads every reachable object once (a
// stream's dictionary, never its data) and labels each object with the one owner whose edges
// every path to it passes through, or as reached elsewhere.
class Reach {
public:
  Reach(const folvex_cos::document::Document &signed_doc, const std::vector<Edge> &edges);

  // The owner every path to the object passes through; none when a path passes through no owner
  // (or through two), or when the trailer does not reach the object.
  std::optional<std::size_t> owner_of(std::uint32_t num) const;
  // One path by which the object is reached other than through one owner ("/Root /FooBar", "the
  // trailer's /FooBar"); empty when there is none.
  std::string elsewhere(std::uint32_t num) const;

private:
  static constexpr std::uint32_t trailer = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::size_t no_owner = std::numeric_limits<std::size_t>::max();
  struct Node {
    bool reached = false;
    bool shared = false;          // reached other than through one owner
    std::size_t owner = no_owner; // while not shared
    std::uint32_t via = trailer;  // the holder that made it shared
    std::size_t via_index = 0;    // which of the holder's references
    bool via_set = false;
    bool read = false;
    std::vector<std::pair<std::uint32_t, std::size_t>> children; // number, owner of the edge
  };
  void arrive(std::uint32_t num, bool shared, std::size_t owner, std::uint32_t from,
              std::size_t index, std::deque<std::uint32_t> &work);
  const Node *node(std::uint32_t num) const;
  std::string step(std::uint32_t from, std::size_t index) const;

  const folvex_cos::document::Document &doc_;
  std::unordered_map<std::uint32_t, Node> nodes_;
};

// The objects an annotation's appearance is made of: its /AP dictionary when that is an object
// of its own, the streams of /N, /D and /R, and their state dictionaries when those are objects.
std::vector<folvex_cos::object::ObjRef>
appearance_parts(const folvex_cos::document::Document &doc,
                 const folvex_cos::object::Dict &annotation);

} // namespace folvex_sign::pdf::changes_reach
