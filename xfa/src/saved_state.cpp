// The two passes over the built template: the saved form state and the page-number fields.
#include <unordered_map>

#include "parse_steps.h"

namespace folvex_xfa::parse {

using namespace folvex_xfa::model;

// Lays a saved form state over the built node tree, and finds the fields that show page numbers.
// apply_saved_state walks both trees together, pairing the k-th saved element of a name with the
// k-th node of that name in the same container, and copies presence, access and caption text; what
// the state leaves out keeps the template's value. collect_page_roles changes no node and appends
// field ids with their roles to the caller's list. Both give up below max_depth.
void apply_saved_state(std::vector<Node> &nodes, const Element &state, int depth) {
  if (depth > max_depth)
    return;
  // One index of the container's nodes by name and a running count per name: a wide form of
  // many same-named instances is matched in one pass.
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_name;
  // The keys are views into the nodes' own names, so the names must not change while the index is
  // in use. Unnamed nodes are never matched.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (const auto &name = nodes[i].common().name)
      by_name[*name].push_back(i);
  std::unordered_map<std::string_view, std::size_t> seen;
  for (const Element &saved : state.children()) {
    if (!saved.is_element())
      continue;
    const std::string_view kind = saved.local_name();
    if (kind != "subform" && kind != "subformSet" && kind != "area" && kind != "draw" &&
        kind != "field" && kind != "exclGroup")
      continue;
    const auto name = detail::attr(saved, "name");
    if (!name || name->empty())
      continue;
    // Counted even when no node is left: with two "Row" nodes, a third saved "Row" gets k = 2 and
    // is skipped.
    const std::size_t k = seen[*name]++;
    const auto found = by_name.find(*name);
    if (found == by_name.end() || k >= found->second.size())
      continue;
    Node &node = nodes[found->second[k]];
    if (const auto presence = detail::attr(saved, "presence"))
      node.common().presence = detail::presence_of(presence);
    if (auto *subform = node.as<Subform>()) {
      apply_saved_state(subform->children, saved, depth + 1);
    } else if (auto *area = node.as<Area>()) {
      apply_saved_state(area->children, saved, depth + 1);
    } else if (auto *field = node.as<Field>()) {
      const std::string_view access = detail::attr(saved, "access").value_or("");
      // A missing or unknown access matches no branch and leaves the field's own.
      if (access == "open")
        field->access = Access::Open;
      else if (access == "readOnly")
        field->access = Access::ReadOnly;
      else if (access == "protected")
        field->access = Access::Protected;
      else if (access == "nonInteractive")
        field->access = Access::NonInteractive;
      const Element caption = child(saved, "caption");
      const Element value = caption ? child(caption, "value") : Element();
      const Element text = value ? child(value, "text") : Element();
      if (text && field->caption) {
        // The first child that is not an element decides: if its text is empty, the caption stays
        // as it was.
        for (const Element &part : text.children())
          if (!part.is_element()) {
            if (!part.text().empty())
              field->caption->value = Value{Value::Text{std::string(part.text())}};
            break;
          }
      }
    }
  }
}

namespace {

std::optional<PageRole> role_of(const Field &field) {
  for (const Script &event : field.events) {
    if (event.activity != "layoutReady" && event.activity != "ready")
      continue;
    // Tested first, so a script that uses both the count and the page number is a PageCount.
    if (event.source.find("pageCount") != std::string::npos)
      return PageRole::PageCount;
    if (event.source.find("layout.page(") != std::string::npos ||
        event.source.find("layout.absPage(") != std::string::npos)
      return PageRole::PageNumber;
    // The first ready script settles the role; later events are not looked at.
    return std::nullopt;
  }
  return std::nullopt;
}

} // namespace

void collect_page_roles(const std::vector<Node> &nodes,
                        std::vector<std::pair<std::string, PageRole>> &roles, int depth) {
  if (depth > max_depth)
    return;
  for (const Node &node : nodes) {
    if (const auto *subform = node.as<Subform>()) {
      collect_page_roles(subform->children, roles, depth + 1);
      // Page areas hold nodes of their own, outside the subform's children.
      if (subform->page_set)
        for (const PageArea &area : subform->page_set->areas)
          collect_page_roles(area.children, roles, depth + 1);
    } else if (const auto *area = node.as<Area>()) {
      collect_page_roles(area->children, roles, depth + 1);
    } else if (const auto *field = node.as<Field>()) {
      const auto role = role_of(*field);
      // The list names fields by id, so a field without one is left out.
      if (role && field->common.id)
        roles.emplace_back(*field->common.id, *role);
    }
  }
}

} // namespace folvex_xfa::parse
