#pragma once
// Reading the field tree: every form field of a document with its inherited attributes, the
// fields whose widgets sit on pages though /Fields misses them, and the tab order. Reading never
// fails and never changes the document: what cannot be read is left out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/forms/af.h"
#include "folvex/forms/field.h"
#include "folvex/model/field_tree.h"

namespace folvex_forms {

// The field tree's limits, as the shared walk keeps them (folvex/model/field_tree.h).
constexpr std::size_t max_field_depth = folvex_model::field_tree::max_depth;
constexpr std::size_t max_parent_chain = folvex_model::field_tree::max_parent_chain;
constexpr std::size_t max_page_nodes = folvex_model::field_tree::max_page_nodes;
constexpr std::uint64_t max_walk_kids = folvex_model::field_tree::max_entries;
constexpr std::size_t max_ocg_state_items = 1024;      // SetOCGState entries read; more are hostile
constexpr std::uint64_t max_script_bytes = 1073741824; // decoded scripts and values, 1 GiB
inline constexpr std::string_view default_da = "/Helv 0 Tf 0 g";

// Every field: walked from /Fields depth first, then the adopted ones; widgets numbered in tab
// order.
Fields fields_with_adopted(const folvex_cos::document::Document &doc);
// The page objects in page order.
std::vector<folvex_cos::object::ObjRef> page_refs(const folvex_cos::document::Document &doc);
// A copy of the catalog's /AcroForm dictionary.
std::optional<folvex_cos::object::Dict> acroform(const folvex_cos::document::Document &doc);
// The JavaScript of an action (/JS as a text string or a decoded stream).
std::optional<std::string> script(const folvex_cos::document::Document &doc,
                                  const folvex_cos::object::Object &action);
// Value strings of a /V or /DV object: strings and names; a lone "Off" gives none.
std::vector<std::string> values_of(const folvex_cos::document::Document &doc,
                                   const folvex_cos::object::Object *value);
// The recognised action of a push button: /A, else /AA /U, of the field, else of its widgets.
std::optional<af::ButtonAction> button_action(const folvex_cos::document::Document &doc,
                                              const folvex_cos::object::Dict &field,
                                              std::span<const folvex_cos::object::ObjRef> widgets);

} // namespace folvex_forms
