// The layout's questions to the data tree: how many records repeat a subform, the text bound to
// a field, dates in a display pattern and what counts as a checked box.
#include "layouter.h"

namespace folvex_xfa::layout {

std::size_t Layouter::data_count(const std::string &, const std::string &) const { return 0; }

std::optional<std::string_view> Layouter::data_value(const std::string &) const {
  return std::nullopt;
}

std::string Layouter::data_date(std::string_view iso, std::string_view) const {
  return std::string(iso);
}

bool Layouter::on_for(std::string_view value, std::string_view on) {
  return trimmed(value) == on && !trimmed(value).empty();
}

} // namespace folvex_xfa::layout
