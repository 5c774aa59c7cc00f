#pragma once
// The datasets packet as a read-only tree of data elements, and the binding of form fields to it:
// SOM expressions become data paths (name and occurrence steps), check boxes say what "checked"
// means, and dates move between the ISO form the data keeps and a field's AFDate picture.
// Nothing here writes to a document.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/platform/xml.h"
#include "folvex/xfa/model.h"

namespace folvex_xfa::data {

constexpr std::size_t max_data_nodes = 1000000; // the datasets XML a reader accepts
constexpr int max_data_depth = 64;             // levels below `data` kept in the tree
constexpr std::uint32_t max_som_index = 100000; // an index written in a SOM expression
constexpr std::uint32_t max_ensure_index = 10000; // occurrences ensure creates, exclusive
constexpr std::size_t max_path_steps = 64;        // longer paths are never created
constexpr std::size_t max_added_nodes = 1000000;  // what apply adds to one tree at most
constexpr std::size_t max_list_values = 1000;     // values value_at joins

// One step of a data path: the index-th child (from 0) among the children of that name.
struct Step {
  std::string name;
  std::uint32_t index = 0;
  friend bool operator==(const Step &, const Step &) = default;
};
using Path = std::vector<Step>;

struct DataNode;

// A change scripts ask of the data.
struct DataOp {
  struct SetText {
    Path path;
    std::string text;
  };
  struct Instances {
    Path parent;
    std::string name;
    std::uint32_t count = 0; // at least this many children of that name
  };
  struct Remove {
    Path path;
  };
  std::variant<SetText, Instances, Remove> kind;
};

struct DataNode {
  std::string name;               // the local name, no prefix
  std::string text;               // character content; empty when there are child elements
  std::vector<DataNode> children; // child elements in document order

  // The node the path leads to from root, or null.
  static const DataNode *find(const DataNode &root, const Path &path);
  static DataNode *find(DataNode &root, const Path &path);
  // The number of children called `name` of the node at the path; 0 when there is none.
  static std::size_t count(const DataNode &root, const Path &path, std::string_view name);
  // The node's own text, untrimmed.
  static std::optional<std::string> text_at(const DataNode &root, const Path &path);
  // A node whose children are all "value" elements is a list: their trimmed non-blank texts
  // joined with line feeds (the first 1,000); any other node gives its own text.
  static std::optional<std::string> value_at(const DataNode &root, const Path &path);
  // The node at the path, the missing nodes created (empty, after existing children). Nothing,
  // and no change, for an index of 10,000 or more, a path over 64 steps, or more new nodes than
  // the budget holds; the budget is lowered by the nodes made.
  static DataNode *ensure(DataNode &root, const Path &path, std::size_t &budget);
  static DataNode *ensure(DataNode &root, const Path &path);
  // Applies one script change. `budget` is the caller's count of nodes the tree may still gain
  // (start it at max_added_nodes for a tree); an operation over it changes nothing. False when
  // the operation was refused or found nothing to change.
  static bool apply(DataNode &root, const DataOp &op, std::size_t &budget);
};

// The `data` element of the first `datasets` element of a datasets packet or XDP text; nothing
// for XML that cannot be read, declares a document type or holds more than 1,000,000 nodes.
std::optional<DataNode> parse_datasets(std::string_view text);
// One element and what lies below it; children deeper than 64 levels are dropped.
DataNode to_node(const folvex_platform::xml::Node &element, int depth);

// The steps written in a SOM expression: class and $ references dropped, unreadable indexes 0.
Path som_to_path(std::string_view som);

// The data path of a field of a template: areas are left out and unnamed containers looked
// through. One binder remembers every look-through it makes, so binding many fields of one
// form searches each container for each name once.
class Binder {
public:
  explicit Binder(const model::Template &form) : form_(&form) {}
  Path path(std::string_view som);

private:
  using Nodes = std::vector<model::Node>;
  const model::Node *named(const Nodes &nodes, const std::string &name, int depth);
  const model::Node *look_through(const Nodes &nodes, const std::string &name, int depth);
  const model::Template *form_;
  // Each list's first node of every name, built when a path first visits the list.
  std::map<const Nodes *, std::map<std::string, const model::Node *, std::less<>>> direct_;
  std::map<std::pair<const Nodes *, std::string>, const model::Node *> found_;
};
Path data_path(const model::Template &form, std::string_view som);

// One AcroForm field as the document engine describes it to the data functions.
struct FieldDatum {
  enum class Kind : std::uint8_t { Text, CheckBox, Radio, Other };
  std::string name; // fully qualified
  Kind kind = Kind::Other;
  bool on = false;                  // a check box is checked
  std::optional<std::string> value; // Text: the values joined by line feeds; Radio: the first
  folvex_cos::object::ObjRef object;
};

// A value read from the data for one field.
struct FieldData {
  struct Text {
    std::string text;
  };
  struct Checked {
    bool on = false;
  };
  struct Choice {
    std::optional<std::string> value; // nothing when the data is blank
  };
  std::variant<Text, Checked, Choice> value;
};

// The values the datasets hold for the fields, in the fields' order; fields without data, push
// buttons and signatures are left out. Without a template the document's own is parsed, and
// one that cannot be read binds SOM expressions as they are written. No packets, no datasets or
// unreadable datasets give an empty list.
std::vector<std::pair<std::string, FieldData>>
read_values_with(const folvex_cos::document::Document &doc, const model::Template *form,
                 const std::vector<FieldDatum> &fields);

// The field's QvSom text, else its fully qualified name.
std::string som_of(const folvex_cos::document::Document &doc, const FieldDatum &field);
// The text of a string under a key (resolved); nothing for any other value.
std::optional<std::string> text_of(const folvex_cos::document::Document &doc,
                                   const folvex_cos::object::Dict &dict, std::string_view key);
// A check box's on and off values from QvItems; ("1", "") without them.
std::pair<std::string, std::string> items_of(const folvex_cos::document::Document &doc,
                                             folvex_cos::object::ObjRef field);
// Whether a data value checks a box whose on value is `on`.
bool is_on(std::string_view value, std::string_view on);

// The AFDate_FormatEx picture of the field's format action (a string script only).
std::optional<std::string> date_pattern_of(const folvex_cos::document::Document &doc,
                                           folvex_cos::object::ObjRef field);
// Runs of y, m or d (any case) become one lower-case token; every other character is its own.
std::vector<std::string> date_tokens(std::string_view format);
// An ISO date (year-month-day, unsigned numbers) in the picture; other text as it came.
std::string iso_to_pattern(std::string_view text, std::string_view format);
// A date typed in the picture as an ISO date; nothing when it does not fit or is no date.
std::optional<std::string> pattern_to_iso(std::string_view text, std::string_view format);

} // namespace folvex_xfa::data
