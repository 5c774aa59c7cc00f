#pragma once
// What the document engine's XFA script runner needs of a form: its template and data, the form
// tree with the event scripts found in it, the AcroForm field showing each SOM expression, and
// the presence and access overrides scripts set, which the document keeps under QvXfaOverrides.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/error.h"
#include "folvex/xfa/model.h"

namespace folvex_xfa::script {

constexpr int max_walk_depth = 64;
constexpr std::size_t max_walk_nodes = 200000;
constexpr std::size_t max_events = 20000;
constexpr std::uint32_t max_instances = 50;
constexpr std::size_t max_mapped_fields = 100000;
constexpr std::size_t max_override_entries = 10000;
// The values and SOM expressions one form tree copies, together.
constexpr std::size_t max_tree_text = std::size_t(64) << 20;

struct ScriptEvent {
  std::string som;
  std::string activity; // as the template gives it, or "calculate" or "validate"
  std::string script;   // trimmed
  std::optional<std::string> message; // a validate script's message
  bool formcalc = true;
};

struct FormNode {
  enum class Kind : std::uint8_t { Subform = 0, Field = 1, Group = 2, Draw = 3, Area = 4 };
  std::optional<Kind> kind; // nothing for an empty tree
  std::string name;         // or the class of an unnamed node
  std::string som;
  std::string value;
  std::string presence = "visible";
  std::string access = "open";
  std::vector<FormNode> children;
  bool numeric = false;
  std::optional<std::uint32_t> maximum = 1; // nothing: unbounded
  std::uint32_t minimum = 1;
  bool repeatable = false;
  std::uint32_t instance = 0;
};

struct Overrides {
  std::map<std::string, std::string> presence; // SOM expression to value, in byte order
  std::map<std::string, std::string> access;
  bool empty() const { return presence.empty() && access.empty(); }
  friend bool operator==(const Overrides &, const Overrides &) = default;
};

// The walk of template nodes into form nodes and their event scripts.
struct Walker {
  std::vector<ScriptEvent> events;
  const model::Template *form = nullptr; // binds SOM expressions to data
  const Overrides *overrides = nullptr;
  const data::DataNode *data = nullptr;
  std::size_t visited = 0;
  std::size_t text_bytes = 0; // of the values and SOM expressions copied so far
  bool truncated = false;
  std::optional<data::Binder> binder; // made from `form` on first use

  std::vector<FormNode> children(const std::vector<model::Node> &nodes, const std::string &parent,
                                 int depth);
  FormNode field(const model::Field &field, const std::string &parent, std::uint32_t index,
                 const std::optional<std::string> &group_value);
  void push_events(const std::string &som, const std::vector<model::Script> &list,
                   const std::optional<model::Script> &calculate,
                   const std::optional<model::Script> &validate,
                   const std::optional<std::string> &message);
  static std::string presence(const Overrides *overrides, const std::string &som,
                              model::Presence fallback);

  // Counts a node's copied texts against the tree's share; false (and the walk truncated) once
  // they would pass it.
  bool take_text(const FormNode &node);
  bool take_text(std::size_t size);

private:
  data::Path path_of(const std::string &som);
};

// Whether any event, calculate or validate script has a body.
bool has_scripts(const model::Template &form);

std::string child_som(std::string_view parent, const std::optional<std::string> &name,
                      std::uint32_t index);

// The parsed template of the document's XFA packets.
std::expected<model::Template, XfaError> template_of(const folvex_cos::document::Document &doc);
// The data tree of the document's XFA packets, when they hold one.
std::optional<data::DataNode> data_of(const folvex_cos::document::Document &doc);

struct FormTree {
  FormNode root;
  std::vector<ScriptEvent> events;
  std::size_t visited = 0;
  bool truncated = false; // a limit stopped the walk
};
// The form tree from a root subform (with its page areas), its event scripts and the nodes
// visited. `form` binds fields to the data; without it the SOM expressions are taken as paths.
FormTree form_tree(const model::Template &form, const data::DataNode *data,
                   const Overrides &overrides);

// QvSom text to the fully qualified name of the AcroForm field it names.
std::unordered_map<std::string, std::string>
fields_by_som(const folvex_cos::document::Document &doc);

struct AcroForm {
  std::optional<folvex_cos::object::ObjRef> reference; // when the catalog refers to it
  folvex_cos::object::Dict dict;                       // a copy
};
std::optional<AcroForm> acroform(const folvex_cos::document::Document &doc);

Overrides overrides(const folvex_cos::document::Document &doc);
std::expected<void, XfaError> set_overrides(folvex_cos::document::Document &doc,
                                            const Overrides &overrides);
// A copy of the template with the overrides applied to its nodes.
model::Template apply_overrides(const model::Template &form, const Overrides &overrides);

} // namespace folvex_xfa::script
