#pragma once
// Names of result files: safe stems from typed text, base names of documents, the names of split
// parts, and the one check every written name passes.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/new_documents.h"

namespace folvex_ui::files {

// A stem longer than this many bytes is cut (at a character boundary).
constexpr std::size_t max_stem_bytes = 200;

// A safe file stem from text the user typed; may be empty (callers then use their default).
std::string file_stem_from_user(std::string_view text);
// The document's name without one final ".pdf" or ".PDF" (other letter cases are kept).
std::string base_name(std::string_view document_name);
// A file name up to, not including, its last full stop ("scan.2024.png" gives "scan.2024").
std::string source_name(std::string_view file_name);
// The name a chosen path is known by: its last component, "file.pdf" when it has none.
std::string chosen_name(std::string_view last_component);

// A result name as one file name inside the chosen folder: "/" and NUL become "_"; none for an
// empty, "." or ".." name. Result names come from document data, never from a trusted source.
std::optional<std::string> single_file_name(std::string_view name);

// A bookmark title inside a file name: letters and digits of any script, space and - _ . , ( )
// are kept, everything else becomes "_".
std::string title_for_name(std::string_view title);

// The names of a split's parts in order: at a bookmark "{base} - {title}.pdf", else
// "{base} (page n).pdf" or "{base} (pages a-b).pdf"; unique regardless of letter case.
std::vector<std::string> split_part_names(std::string_view base,
                                          std::span<const folvex_engine::SplitPart> parts,
                                          std::span<const folvex_engine::BookmarkSplit> bookmarks);

}  // namespace folvex_ui::files
