#pragma once
// Drawing chosen annotations into their pages as forms and removing them (with their pop-ups
// and replies), then pruning removed widgets from the form-field tree.
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/error.h"

namespace folvex_edit::flatten {

constexpr std::uint32_t hidden_flags = 34;     // Hidden (2) and NoView (32): left entirely alone
constexpr double min_appearance_side = 1e-9;   // an appearance flatter than this is not drawn
constexpr std::uint64_t max_field_depth = 64;  // deeper field trees are not looked into

// What to flatten: comments and/or form fields, or only what the Fill & Sign tools made.
struct FlattenChoice {
  struct Kinds {
    bool comments = false;
    bool fields = false;
  };
  struct FillSign {};
  std::variant<Kinds, FillSign> value;
};

// Flattens the chosen annotations of the zero-based pages; the number of annotations drawn.
std::expected<std::uint64_t, EditError> flatten_which(folvex_cos::document::Document& document,
                                                      const std::vector<std::uint64_t>& pages,
                                                      const FlattenChoice& which);

// The reference of the annotation's normal appearance stream (by its state when AP /N holds
// several).
std::optional<folvex_cos::object::ObjRef> appearance(
    const folvex_cos::document::Document& document, const folvex_cos::object::Dict& annotation);

// The numbers of an array (resolved, elements resolved), or none when anything is not a number.
std::optional<std::vector<double>> nums(const folvex_cos::document::Document& document,
                                        const folvex_cos::object::Object* value);

namespace prune_fields {
// Answers already given for field references, so that kids shared between parents are examined
// once.
using Answers = std::unordered_map<folvex_cos::object::ObjRef, bool>;
// Whether the field node survives the removal of the widgets; rewrites its Kids when some go.
bool keep(folvex_cos::document::Document& document, folvex_cos::object::ObjRef field,
          const std::set<folvex_cos::object::ObjRef>& removed, std::uint64_t depth,
          Answers& answers);
}  // namespace prune_fields

}  // namespace folvex_edit::flatten
