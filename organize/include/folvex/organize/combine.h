#pragma once
// One new document from pages of several: a closed bookmark per file over the file's own
// bookmarks, every file's attachments under unique names, the PDF/X identification when all
// files share it, and identical resources merged.
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/copier.h"
#include "folvex/organize/error.h"
#include "folvex/organize/print_standard.h"

namespace folvex_organize::import {

constexpr std::size_t max_outline_items = 10000; // bookmark items read from one source
constexpr std::size_t max_outline_depth = 32;

// One bookmark read from a source. Only values that carry no references are kept: a string
// title, a colour of three numbers, integer flags.
struct OutlineNode {
  std::optional<folvex_cos::object::PdfString> title;
  std::optional<std::array<double, 3>> color;
  std::optional<std::int64_t> flags;
  std::optional<folvex_cos::object::Array> dest;
  bool open = false;
  std::vector<OutlineNode> children;
};

struct Mark {
  std::string title;
  std::vector<OutlineNode> children;
  folvex_cos::object::ObjRef page;
};

struct Standard {
  pdfx::PrintStandard print;
  std::optional<folvex_cos::document::Document> document; // kept when intents must be copied
};

using Attachment = std::pair<std::string, folvex_cos::object::Object>;

class Combiner {
public:
  // Starts with a new empty document.
  Combiner();
  std::expected<void, OrganizeError> add(const folvex_cos::document::Document &source,
                                         std::string title,
                                         std::optional<std::span<const std::size_t>> indices);
  std::expected<folvex_cos::document::Document, OrganizeError> finish() &&;

  folvex_cos::document::Document document;
  std::vector<Mark> marks;
  std::vector<Attachment> attachments;
  std::optional<Standard> standard;
  RefMap standard_objects;
  bool same_standard = true;
};

struct Group {
  std::string title;
  folvex_cos::document::Document document;
  std::size_t key = 0; // groups of one file share it
  std::optional<std::vector<std::size_t>> pages;
};

std::expected<folvex_cos::document::Document, OrganizeError>
combine_grouped(std::span<const Group> groups);

std::vector<OutlineNode> source_outline(const folvex_cos::document::Document &source,
                                        const RefMap &page_map);
std::vector<OutlineNode> outline_level(const Copier &copier,
                                       std::optional<folvex_cos::object::ObjRef> first,
                                       std::size_t depth, std::size_t &budget);

struct LevelWritten {
  std::optional<std::pair<folvex_cos::object::ObjRef, folvex_cos::object::ObjRef>> ends;
  std::int64_t visible = 0;
};

std::expected<LevelWritten, OrganizeError>
write_outline_level(folvex_cos::document::Document &document, std::span<const OutlineNode> nodes,
                    folvex_cos::object::ObjRef parent);
std::expected<void, OrganizeError> add_outline(folvex_cos::document::Document &document,
                                               std::span<const Mark> marks);
void collect_attachments(folvex_cos::document::Document &target,
                         const folvex_cos::document::Document &source,
                         std::vector<Attachment> &list);
// The (key, value) pairs of a name tree in tree order; each node is listed once.
void name_tree_entries(const folvex_cos::document::Document &document,
                       const folvex_cos::object::Object &node, std::size_t depth,
                       std::vector<Attachment> &list,
                       std::unordered_set<folvex_cos::object::ObjRef> &visited);
std::expected<void, OrganizeError> set_attachments(folvex_cos::document::Document &document,
                                                   std::span<const Attachment> attachments);

} // namespace folvex_organize::import
