// Names of the page tools and the standard stamps.
#include "folvex/ui/app/page_tools.h"

#include "base/text_util.h"

namespace folvex_ui {

namespace {
// Each name's position is the numeric value of its StandardStamp, because both lookups below cast
// between index and enumerator. Reordering the list without the enum would pair names with the
// wrong stamps.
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

// ASCII case is ignored, so "draft" matches index 3; an unknown name gives nullopt.
std::optional<StandardStamp> stamp_from_name(std::string_view name) {
  for (std::size_t i = 0; i < STAMPS.size(); ++i) {
    if (text::equals_ascii_nocase(STAMPS[i], name)) return static_cast<StandardStamp>(i);
  }
  return std::nullopt;
}

}  // namespace folvex_ui
