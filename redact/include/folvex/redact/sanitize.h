#pragma once
// Hidden information: counting the nine kinds a document carries besides its visible pages
// (scan), removing the chosen kinds (remove_hidden) or all of them (sanitize), and the pass over
// page content that finds invisible text, text outside the crop box and hidden layers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/redact/records.h"

namespace folvex_redact::sanitize {

// The kinds, in the order they are counted, reported and removed.
enum class Hidden : std::uint8_t {
  Metadata = 0,
  FileAttachments = 1,
  Comments = 2,
  FormFields = 3,
  HiddenText = 4,
  HiddenLayers = 5,
  Bookmarks = 6,
  LinksAndScripts = 7,
  PrivateData = 8,
};

constexpr std::array<Hidden, 9> all_kinds = {
    Hidden::Metadata,   Hidden::FileAttachments, Hidden::Comments,
    Hidden::FormFields, Hidden::HiddenText,      Hidden::HiddenLayers,
    Hidden::Bookmarks,  Hidden::LinksAndScripts, Hidden::PrivateData};

// The text the dialogs show for the kind ("Metadata", "File attachments", …), untranslated.
std::string_view label(Hidden kind);

// (kind, count) pairs.
using Report = std::vector<std::pair<Hidden, std::size_t>>;

// Deepest name-tree node counted; deeper nodes are hostile or broken.
constexpr std::size_t max_name_tree_depth = 32;
// Deepest outline level counted.
constexpr std::size_t max_outline_depth = 64;
// Most items of one outline level counted.
constexpr std::size_t max_outline_siblings = 100000;

// Nine pairs, one per kind in code order. Reads only; never fails (what can't be read counts 0).
Report scan(const folvex_cos::document::Document &document);

// What a removal leaves in place for a step that comes after it.
struct Leave {
  // With Comments chosen, the comments a flattening draws into their pages (visible ones, not
  // multimedia) stay, with their pop-ups and replies, for that flattening to draw: only the
  // others go.
  bool drawn_comments = false;
  bool operator==(const Leave &) const = default;
};

// Removes the chosen kinds (any order, repeats allowed) in place and reports, in the caller's
// order, the chosen kinds whose count before the removal was not 0. Fails with NothingHidden
// when the document has no catalog or none of the chosen kinds is present. On failure the
// document may be partly changed: the caller works on a copy. Sets full_rewrite.
std::expected<Report, RedactError> remove_hidden(folvex_cos::document::Document &document,
                                                 std::span<const Hidden> kinds, Leave leave = {});

// remove_hidden with every kind; a document with nothing hidden is success with an empty report.
std::expected<Report, RedactError> sanitize(folvex_cos::document::Document &document);

// The catalog's reference and a copy of its dictionary, when the trailer's /Root refers to a
// dictionary or stream.
std::optional<std::pair<folvex_cos::object::ObjRef, folvex_cos::object::Dict>>
catalog(const folvex_cos::document::Document &document);

// A copy of the dictionary under the key, followed through one reference; none for anything else.
std::optional<folvex_cos::object::Dict> sub(const folvex_cos::document::Document &document,
                                            const folvex_cos::object::Dict &dict,
                                            std::string_view key);

// Object numbers already counted in one walk, so that a node or item shared or looped back to
// is counted once.
using Visited = std::unordered_set<std::uint32_t>;

// Half the length of every /Names array of the tree under the node (at the depth).
std::size_t name_tree_len(const folvex_cos::document::Document &document,
                          const folvex_cos::object::Dict &node, std::size_t depth);
std::size_t name_tree_len(const folvex_cos::document::Document &document,
                          const folvex_cos::object::Dict &node, std::size_t depth,
                          Visited &visited);

// The outline items of the chain that starts at the first item (at the depth), their children
// included.
std::size_t outline_len(const folvex_cos::document::Document &document,
                        const folvex_cos::object::Object *first, std::size_t depth);
std::size_t outline_len(const folvex_cos::document::Document &document,
                        const folvex_cos::object::Object *first, std::size_t depth,
                        Visited &visited);

// The optional-content groups hidden by default, in the order described by the configuration
// (repeats possible); empty when anything is missing.
std::vector<folvex_cos::object::ObjRef>
hidden_layers(const folvex_cos::document::Document &document);

// Runs the redaction interpreter over every page in a sanitising scope: glyphs that don't show
// (render mode 3 or 7, or outside the crop box) when hidden_text is set, and content of hidden
// groups when hidden_layers is set. Counts what it would remove; with apply it also removes it
// and stores the changed content. Without apply the document is unchanged and unreadable pages
// are skipped; with apply an unreadable page fails.
std::expected<std::uint64_t, RedactError> content_pass(folvex_cos::document::Document &document,
                                                       bool hidden_text, bool hidden_layers,
                                                       bool apply);

// Test seam: when set, remove_hidden calls it just before the step that cleans each page's
// annotations and entries, so that a test can damage what that step reads.
void before_page_step_for_testing(std::function<void(folvex_cos::document::Document &)> hook);

} // namespace folvex_redact::sanitize
