// Reading the document-level scripts: the catalog's /Names /JavaScript name tree, whose values
// are JavaScript actions with their source in /JS (a text string or a stream).
#include <unordered_set>

#include "folvex/ui/console/js_scripts.h"

namespace folvex_ui::js_ui {

namespace cos = folvex_cos;
using cos::object::Object;

namespace {

// Collects the document's named scripts by walking the JavaScript name tree depth first, from the
// trailer's root through the catalog. Each node adds its own name and action pairs before its
// children are visited, so the result follows tree order. An absent or wrongly typed object ends
// its branch quietly, and the caller gets what the rest of the tree holds.
constexpr std::size_t max_depth = 32;  // deeper name-tree nodes are hostile

// State of a single walk: visited and out build up across the recursion, so each reading starts
// with a new Walk.
struct Walk {
  const cos::document::Document& doc;
  std::unordered_set<cos::object::ObjRef> visited;
  std::vector<NamedScript> out;

  // Returns an empty string when no source can be read; node still lists the script under its
  // name.
  std::string source_of(const Object& action) {
    const auto resolved = doc.resolve(action);
    const cos::object::Dict* dict = resolved->as_dict();
    if (!dict) return {};
    const Object* js = dict->get("JS");
    if (!js) return {};
    const auto value = doc.resolve(*js);
    if (const auto* text = value->as_string()) return text->to_text();
    if (const auto* stream = value->as_stream()) {
      // The limit bounds how much a small compressed stream may expand to.
      auto data = stream->decoded_within(max_script_bytes);
      if (!data) return {};
      const auto* bytes = data->data();
      return cos::object::PdfString::text_of(
          std::string_view(reinterpret_cast<const char*>(bytes), data->size()));
    }
    return {};
  }

  void node(const Object& at, std::size_t depth) {
    // The root is depth 0, so levels 0 to 32 are read.
    if (depth > max_depth) return;
    // Stops cycles and lists a shared node once. Nodes written inline have no reference to
    // remember, so only the depth limit bounds them.
    if (const auto ref = at.as_ref(); ref && !visited.insert(*ref).second) return;
    const auto resolved = doc.resolve(at);
    const cos::object::Dict* dict = resolved->as_dict();
    if (!dict) return;
    if (const Object* names = dict->get("Names")) {
      const auto list = doc.resolve(*names);
      if (const auto* array = list->as_array()) {
        // Names is a flat list of key, value, key, value. An unpaired last key is ignored: five
        // entries give two scripts.
        for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
          const auto key = doc.resolve((*array)[i]);
          const auto* name = key->as_string();
          if (!name) continue;
          out.push_back({name->to_text(), source_of((*array)[i + 1])});
        }
      }
    }
    if (const Object* kids = dict->get("Kids")) {
      const auto list = doc.resolve(*kids);
      if (const auto* array = list->as_array())
        for (const Object& kid : *array) node(kid, depth + 1);
    }
  }
};

}  // namespace

std::vector<NamedScript> document_scripts(const cos::document::Document& doc) {
  Walk walk{doc, {}, {}};
  const Object* root_ref = doc.trailer.get("Root");
  if (!root_ref) return {};
  const auto root = doc.resolve(*root_ref);
  const cos::object::Dict* catalog = root->as_dict();
  if (!catalog) return {};
  const Object* names_ref = catalog->get("Names");
  if (!names_ref) return {};
  const auto names = doc.resolve(*names_ref);
  const cos::object::Dict* names_dict = names->as_dict();
  if (!names_dict) return {};
  if (const Object* tree = names_dict->get("JavaScript")) walk.node(*tree, 0);
  // out is a member, so without the move the return would copy every script.
  return std::move(walk.out);
}

}  // namespace folvex_ui::js_ui
