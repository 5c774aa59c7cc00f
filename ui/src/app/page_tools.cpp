// Names of the page tools and the standard stamps.
#include "folvex/ui/app/page_tools.h"

#include "base/text_util.h"

namespace folvex_ui {

namespace {
// The position of name in names, or none.
template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& names,
                                    std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}
}  // namespace

namespace measure_ui {
std::optional<Tool> tool_from_name(std::string_view name) {
  constexpr std::array<std::string_view, 4> names = {"distance", "perimeter", "area", "calibrate"};
  const auto i = index_of(names, name, "");
  return i ? std::optional(static_cast<Tool>(*i)) : std::nullopt;
}
}  // namespace measure_ui

namespace {
constexpr std::array<std::string_view, standard_stamp_count> STAMPS = {
    "Approved",    "Completed",          "Confidential", "Draft",       "Final",
    "ForComment",  "ForPublicRelease",   "InformationOnly", "NotApproved",
    "NotForPublicRelease", "PreliminaryResults", "Void", "Accepted", "InitialHere", "Rejected",
    "SignHere",    "Witness",            "DynApproved",  "DynConfidential", "DynReceived",
    "DynReviewed", "DynRevised"};
}  // namespace

std::string_view stamp_name(StandardStamp stamp) {
  return STAMPS[static_cast<std::size_t>(stamp)];
}

std::optional<StandardStamp> stamp_from_name(std::string_view name) {
  for (std::size_t i = 0; i < STAMPS.size(); ++i) {
    if (text::equals_ascii_nocase(STAMPS[i], name)) return static_cast<StandardStamp>(i);
  }
  return std::nullopt;
}

}  // namespace folvex_ui
