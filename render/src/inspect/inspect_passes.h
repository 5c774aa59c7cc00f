#pragma once
// The larger passes of the summary, each reading one part of the document into the DocInfo, and
// the readers they share (destinations, name trees, file specifications, layer-state actions).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/render/inspect/structure.h"
#include "inspect/inspector.h"

namespace folvex_render::inspect {

// --- Passes, in the order the summary runs them ----------------------------------------------

// Bookmarks from the catalog's "Outlines": outline, outline_truncated.
void read_outline(const Inspector &inspector, const structure::Dictionary &catalog,
                  DocInfo &summary);
// Every page's "Annots": annotations (sorted), links, annotation-held attachments, has_scripts.
// Returns the widget annotations that carry field entries, in page order, for read_fields.
std::vector<structure::ObjectId> read_annotations(const Inspector &inspector, DocInfo &summary);
// The interactive form's field tree, then those of the widgets (from read_annotations) that the
// tree does not reach: fields.
void read_fields(const Inspector &inspector, const structure::Dictionary &catalog,
                 std::span<const structure::ObjectId> widgets, DocInfo &summary);
// The catalog's "OCProperties": layers, layer_groups.
void read_layers(const Inspector &inspector, const structure::Dictionary &catalog,
                 DocInfo &summary);
// Every page's font resources: fonts (sorted by name).
void read_fonts(const Inspector &inspector, DocInfo &summary);
// The "Names" → "EmbeddedFiles" tree whose root is given: attachments appended after those of
// the annotations.
void read_embedded_files(const Inspector &inspector, const structure::Dictionary &tree,
                         DocInfo &summary);

// --- Shared readers ---------------------------------------------------------------------------

// A name tree's entries by exact key bytes, the first of equal keys kept; nodes deeper than 32
// levels, or met twice, are not read. Used for the named destinations.
void name_tree_raw(const structure::Structure &structure, const structure::Dictionary &node,
                   NodeSet &visited, std::uint32_t depth, NamedDests &out);

// A name tree's entries as (key text, value) in tree order, every entry kept.
std::vector<std::pair<std::string, const structure::Object *>>
name_tree(const Inspector &inspector, const structure::Dictionary &node, NodeSet &visited,
          std::uint32_t depth);

// A destination in any of its forms resolved to a page and a view; callers start at depth 0.
std::optional<Destination> dest(const Inspector &inspector, const structure::Object &object,
                                std::uint32_t depth);

// An attachment record from a file specification (not yet dereferenced).
Attachment attachment(const Inspector &inspector, std::string fallback_name,
                      const structure::Object &file_spec, AttachmentOrigin origin);

// The layer changes of a "SetOCGState" action dictionary.
LinkTarget::SetLayerState layer_state(const Inspector &inspector,
                                      const structure::Dictionary &action);

} // namespace folvex_render::inspect
