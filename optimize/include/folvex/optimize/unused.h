#pragma once
// Detaching XObject resource entries that no content uses. A name counts as used when it occurs
// as a name token in the decoded data of any reachable stream; when some stream cannot be
// checked that way nothing is removed. Only resources that belong to one page are edited.
#include <cstdint>
#include <expected>
#include <span>
#include <variant>

#include "folvex/cos/document.h"
#include "folvex/optimize/options.h"

namespace folvex_optimize::unused {

using folvex_cos::object::ObjRef;

constexpr std::uint64_t max_scanned = 2'147'483'648; // decoded bytes scanned for names
constexpr std::uint64_t progress_every = 67'108'864; // decoded bytes between progress reports

// The role in which the reference walk meets a reference.
enum class Use : std::uint8_t {
  ImageSlot,   // /Image, /Thumb, /SMask, /Mask or an entry of an XObject dictionary
  XObjectDict, // the value of /XObject
  Other,
};

// Where an XObject dictionary lives, by the object to edit to change it.
struct Place {
  struct Own { // the XObject dictionary is its own object
    ObjRef ref;
    friend bool operator==(const Own &, const Own &) = default;
  };
  struct InResources { // held in a resources object
    ObjRef ref;
    friend bool operator==(const InResources &, const InResources &) = default;
  };
  struct InPage { // held in resources held in the page
    ObjRef ref;
    friend bool operator==(const InPage &, const InPage &) = default;
  };
  std::variant<Own, InResources, InPage> value;
  friend bool operator==(const Place &, const Place &) = default;
};

// The number of XObject entries removed.
std::expected<std::size_t, OptimizeError> remove_unused(folvex_cos::document::Document &document,
                                                        std::span<const ObjRef> pages,
                                                        const Progress &progress);

} // namespace folvex_optimize::unused

template <> struct std::hash<folvex_optimize::unused::Place> {
  std::size_t operator()(const folvex_optimize::unused::Place &p) const noexcept {
    const auto ref = std::visit([](const auto &v) { return v.ref; }, p.value);
    return std::hash<folvex_optimize::unused::ObjRef>{}(ref)*3 + p.value.index();
  }
};
