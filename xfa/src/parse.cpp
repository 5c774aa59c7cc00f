// The order of a template parse: the XML, the template element, the root subform and its page
// set, the saved form state, the page roles.
#include "folvex/xfa/parse.h"

#include "parse_steps.h"

namespace folvex_xfa::parse {

namespace {

using Scope = std::vector<std::pair<std::string_view, std::string_view>>; // prefix, namespace

// The namespace of a qualified name, through the declarations in scope; an undeclared prefix
// has none.
std::string_view namespace_of(const Scope &scope, std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  const std::string_view prefix =
      colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
  for (auto it = scope.rbegin(); it != scope.rend(); ++it)
    if (it->first == prefix)
      return it->second;
  return {};
}

// The first element in document order of that local name that `accept` takes, given its
// namespace. The reader's own depth bound keeps the recursion short.
template <typename Accept>
Element find_first(folvex_platform::xml::NodeRef::Children nodes, Scope &scope,
                   std::string_view local, const Accept &accept) {
  for (const Element node : nodes) {
    if (!node.is_element())
      continue;
    const std::size_t mark = scope.size();
    for (auto a = node.first_attribute(); a; a = a.next()) {
      const std::string_view key = a.name();
      if (key == "xmlns")
        scope.emplace_back(std::string_view(), a.value());
      else if (key.starts_with("xmlns:"))
        scope.emplace_back(key.substr(6), a.value());
    }
    Element found;
    if (node.local_name() == local && accept(node, namespace_of(scope, node.name())))
      found = node;
    else
      found = find_first(node.children(), scope, local, accept);
    scope.resize(mark);
    if (found)
      return found;
  }
  return {};
}

} // namespace

std::expected<Parsed, XfaError> parse(std::string_view text) {
  folvex_platform::xml::Options options;
  options.max_nodes = max_template_nodes;
  options.refuse_nul = true;
  auto doc = folvex_platform::xml::read_view(text, options);
  if (!doc)
    return std::unexpected(XfaError::template_error("template XML: " + doc.error()));

  Scope scope;
  Element tmpl = find_first(doc->children(), scope, "template",
                                   [](const Element &e, std::string_view ns) {
                                     return ns.find("xfa-template") != std::string_view::npos ||
                                            static_cast<bool>(child(e, "subform"));
                                   });
  if (!tmpl)
    return std::unexpected(XfaError::template_error("no <template> element"));
  Element root = child(tmpl, "subform");
  if (!root)
    return std::unexpected(XfaError::template_error("the template has no root subform"));

  // The saved form state, applied once the template's nodes are built.
  // No namespace can name the form-state packet unless the text holds its name, or a character
  // reference that could spell it: the walk over every node is skipped then.
  scope.clear();
  const bool may_hold_state = text.find("xfa-form") != std::string_view::npos ||
                              text.find("&#") != std::string_view::npos;
  Element state =
      !may_hold_state
          ? Element()
          : find_first(doc->children(), scope, "form", [](const Element &, std::string_view ns) {
              return ns.find("xfa-form") != std::string_view::npos;
            });
  const Element saved_root = state ? child(state, "subform") : Element();

  Parsed out;
  out.form.root = detail::parse_subform(root, out.warnings, 0);
  if (!out.form.root.page_set)
    if (Element page_set = child(tmpl, "pageSet"))
      out.form.root.page_set = detail::parse_page_set(page_set, out.warnings, 0);

  if (saved_root) {
    if (const auto presence = detail::attr(saved_root, "presence"))
      out.form.root.common.presence = detail::presence_of(presence);
    apply_saved_state(out.form.root.children, saved_root, 0);
  }

  // As for a list holding only the root, without copying it: its children and its page set's
  // fixed content one level down.
  collect_page_roles(out.form.root.children, out.form.page_roles, 1);
  if (out.form.root.page_set)
    for (const model::PageArea &area : out.form.root.page_set->areas)
      collect_page_roles(area.children, out.form.page_roles, 1);
  return out;
}

} // namespace folvex_xfa::parse
