#pragma once
// The structure-tree walk and the checks of the structure rules (19 to 31): an iterative walk in
// document order over the role-mapped elements, with a visitor told of each element as it opens
// and closes, and the checks that keep each rule's earliest findings.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/a11y/rules.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/model/pages.h"

namespace folvex_a11y::structure {

constexpr std::size_t max_kept = 200;         // findings held per rule; the rest are counted
constexpr std::size_t max_depth = 256;        // deeper nesting is hostile and not walked
constexpr std::size_t max_role_mappings = 12; // longer role-map chains are cycles
constexpr std::int64_t max_span = 10000;      // larger cell spans are taken as this

// The 57 standard structure types in the order they are searched.
std::span<const std::string_view> standard_types();
bool is_standard(std::string_view type);
// The type after following the role map (at most max_role_mappings steps).
std::string role_mapped(const folvex_cos::document::Document &document,
                        const folvex_cos::object::Dict &role_map, std::string_view type);

// The structure tree root: the catalog's StructTreeRoot when it resolves to a dictionary or
// stream (its dictionary); none otherwise.
std::optional<folvex_cos::object::Dict> struct_root(const folvex_cos::document::Document &document);

// A place in the tree: a shared root object and the steps from it, never across a reference.
struct Loc {
  struct Step {
    bool k = true; // the K entry of a dictionary, else element `index` of an array
    std::size_t index = 0;
  };
  folvex_cos::document::SharedObject root;
  std::vector<Step> path;

  Loc with(Step step) const;
  // The object the steps reach; null when a step cannot be followed.
  const folvex_cos::object::Object *follow() const;
};

struct Task {
  enum class Kind { Visit, Array, Exit };
  Kind kind = Kind::Visit;
  Loc loc;
  std::optional<std::size_t> page;
  std::size_t next = 0;   // Array
  std::size_t length = 0; // Array
  std::size_t depth = 0;
};

enum class Kind {
  Figure,
  Formula,
  Table,
  Section, // THead, TBody, TFoot
  Row,
  HeaderCell,
  DataCell,
  List,
  ListItem,
  Label,
  ListBody,
  Labelled, // Note, TOCI, FENote, BibEntry
  Heading,
  Other,
};

// One open element.
struct Frame {
  std::optional<std::size_t> page;
  std::string type_name; // after role mapping
  std::uint64_t seq = 0;
  std::int64_t col_span = 1, row_span = 1;
  Kind kind = Kind::Other;
  int level = 0; // 1 to 6 for headings
  bool has_alt = false;
  bool in_alt = false;
  bool has_summary = false;
  bool has_content = false;
  bool has_annot = false;
  bool content_below = false;
  bool annot_below = false;
};

// A finding about an element: "{type} element[ on page {n}]: {text}".
Finding finding(const Frame &frame, std::string_view text);

// One finding held for a rule, with the element it is about.
struct Kept {
  Finding finding;
  std::uint64_t seq = 0;
};

// A rule's findings: the max_kept with the smallest seq, and how many there were.
struct Found {
  std::vector<Kept> kept; // a max-heap by seq
  std::uint64_t total = 0;

  void add(std::uint64_t seq, Finding finding);
  // The kept findings in document order.
  std::vector<Finding> in_order() const;
};

// The column geometry of one open table.
struct Table {
  struct Run {
    std::int64_t start = 0, end = 0; // columns, end excluded
    std::int64_t rows = 0;           // further rows it covers
  };
  bool rows_seen = false;
  std::int64_t min_cols = 0, max_cols = 0;
  std::vector<Run> runs;
  std::vector<Run> new_runs;
  std::size_t owner = 0; // frame-stack index of the table element
  std::int64_t column = 0;
  std::size_t cursor = 0;
  bool has_th = false;

  void start_row();
  void place(std::int64_t col_span, std::int64_t row_span);
  void end_row();

private:
  void skip_occupied();
};

class Visitor {
public:
  virtual ~Visitor() = default;
  // The new frame is frames[index]; its parent frames[index - 1].
  virtual void enter(const std::vector<Frame> &frames, std::size_t index, const Frame &frame) = 0;
  // The frame is already off the stack; its parent is frames[index - 1].
  virtual void exit(const std::vector<Frame> &frames, std::size_t index, const Frame &frame) = 0;
};

// The checks of the enabled structure rules.
class Checks : public Visitor {
public:
  explicit Checks(const std::set<Rule> &enabled);
  void enter(const std::vector<Frame> &frames, std::size_t index, const Frame &frame) override;
  void exit(const std::vector<Frame> &frames, std::size_t index, const Frame &frame) override;

  std::map<Rule, Found> found; // one entry per enabled structure rule

private:
  void record(Rule rule, const Frame &frame, std::string_view text);
  // The innermost table when it belongs to the table element at `owner`.
  Table *table_owned_by(std::size_t owner);

  std::vector<Table> tables_;
  int last_level_ = 0;
};

class Walker {
public:
  Walker(const folvex_cos::document::Document &document, folvex_cos::object::Dict root,
         std::span<const folvex_model::pages::Page> pages);
  // Walks the root's K; does nothing when the root has none.
  void run(Visitor &visitor);

private:
  void dict(const folvex_cos::object::Dict &element, const Loc &loc,
            std::optional<std::size_t> page, std::size_t depth, Visitor &visitor);

  const folvex_cos::document::Document &document_;
  folvex_cos::document::SharedObject root_;
  folvex_cos::object::Dict role_map_;
  std::map<folvex_cos::object::ObjRef, std::size_t> page_map_;
  std::set<folvex_cos::object::ObjRef> visited_;
  std::vector<Frame> frames_;
  std::vector<Task> tasks_;
  std::uint64_t counter_ = 0;
};

// Each enabled structure rule's findings; every enabled rule has an entry.
std::map<Rule, Found> check_structure(const folvex_cos::document::Document &document,
                                      std::span<const folvex_model::pages::Page> pages,
                                      const std::set<Rule> &enabled);

} // namespace folvex_a11y::structure
