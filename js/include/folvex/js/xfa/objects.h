#pragma once
// The XFA JavaScript objects: node proxies that read and write the run's node store, placeholders
// for what the host does not model, node lists, instance managers, resolvers, and the globals.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/js/host.h"
#include "folvex/js/xfa/host.h"

namespace folvex_js::xfa {

// Puts the run's host where the natives find it; null takes it away.
void attach_xhost(Ctx &ctx, XHost *host);
// The run's host; throws "the XFA script host is not set up" when it has none.
XHost &host(Ctx &ctx);

// Pushes a new node object (a proxy over {__xfaNode: index}).
void node_object(Ctx &ctx, std::size_t index);
// Pushes a new placeholder object.
void sink(Ctx &ctx);
// Pushes a list object of those nodes.
void list_object(Ctx &ctx, const std::vector<std::size_t> &nodes);
// Pushes the instance manager of that name under that parent.
void instance_manager(Ctx &ctx, std::size_t parent, std::string_view name);
// Pushes a resolver function starting at that node, giving one node or (many) a list.
void resolver(Ctx &ctx, std::size_t from, bool many);
// The node a value stands for; throws "not an XFA node" for any other value.
std::size_t node_index(Ctx &ctx, int index);
// Pushes a node's value as scripts read it: null, a number, or the text.
void value_js(Ctx &ctx, const XHost &host, std::size_t node);
// Whether a node name can be a global of that name.
bool is_identifier(std::string_view name);

// Defines a native function property of the object on top.
void put_function(Ctx &ctx, std::string_view key, folvex_platform::duktape::Native fn,
                  int length, std::optional<std::string_view> captured = {});
// A native recording the effect whose code it captured, and one that does nothing.
int record_native(Ctx &ctx);
int inert_native(Ctx &ctx);

// A program of the environment's own, compiled once per process so that each run's heap loads
// it instead of parsing it again; a heap compiles the source itself when that failed.
class FixedProgram {
public:
  explicit FixedProgram(std::string_view source);
  // Pushes its completion value.
  void run(Ctx &ctx) const;

private:
  std::string_view source_;
  std::string bytecode_;
};

// Installs the globals of an XFA run and evaluates the script as the current node's; leaves
// its completion value on the stack.
void install_and_run(Ctx &ctx, std::string_view script, const XfaEvent &event);

} // namespace folvex_js::xfa
