#pragma once
// The view's form-preparation selection, shared by the Fields tab and the form tools on the
// page: a primary widget and further ones, each named by its field and the widget's index among
// the field's widgets.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace folvex_ui::prepare {

struct Target {
  std::string name;
  std::size_t widget = 0;
  bool operator==(const Target &) const = default;
};

struct PrepareView {
  std::optional<Target> primary;
  std::vector<Target> further;

  bool selected(const Target &target) const;
  // The distinct field names of the selected widgets, the primary's first, in selection order.
  std::vector<std::string> names() const;
  // Without extend (or with nothing selected) the target alone; with extend it joins the
  // selection, or leaves it when it was in it (the first further one then becomes primary).
  void select(const Target &target, bool extend);
};

} // namespace folvex_ui::prepare
