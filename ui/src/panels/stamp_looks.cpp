// The standard stamps as the palette shows them: label, preview colour, group and the order of
// the palette's sections, and the preview box's geometry.
#include <algorithm>

#include "folvex/ui/panels/left_panel.h"

namespace folvex_ui::panels {

namespace {

using S = StandardStamp;
constexpr std::array<std::uint8_t, 3> green{33, 140, 33}, red{204, 25, 25}, blue{25, 76, 178},
    orange{216, 89, 12};

// In the order of the stamp kinds.
constexpr std::array<StampLook, standard_stamp_count> looks = {{
    {S::Approved, "APPROVED", green},
    {S::Completed, "COMPLETED", green},
    {S::Confidential, "CONFIDENTIAL", red},
    {S::Draft, "DRAFT", blue},
    {S::Final, "FINAL", green},
    {S::ForComment, "FOR COMMENT", blue},
    {S::ForPublicRelease, "FOR PUBLIC RELEASE", blue},
    {S::InformationOnly, "INFORMATION ONLY", blue},
    {S::NotApproved, "NOT APPROVED", red},
    {S::NotForPublicRelease, "NOT FOR PUBLIC RELEASE", red},
    {S::PreliminaryResults, "PRELIMINARY RESULTS", blue},
    {S::Void, "VOID", red},
    {S::Accepted, "ACCEPTED", green},
    {S::InitialHere, "INITIAL HERE", orange},
    {S::Rejected, "REJECTED", red},
    {S::SignHere, "SIGN HERE", orange},
    {S::Witness, "WITNESS", orange},
    {S::DynApproved, "APPROVED", green},
    {S::DynConfidential, "CONFIDENTIAL", red},
    {S::DynReceived, "RECEIVED", green},
    {S::DynReviewed, "REVIEWED", green},
    {S::DynRevised, "REVISED", blue},
}};

constexpr float box_inset = 8, box_top = 5, box_height = 28, box_widest = 200;

}  // namespace

StampGroup stamp_group(StandardStamp kind) {
  const auto n = static_cast<std::size_t>(kind);
  if (n <= static_cast<std::size_t>(S::Void)) return StampGroup::StandardBusiness;
  if (n <= static_cast<std::size_t>(S::Witness)) return StampGroup::SignHere;
  return StampGroup::Dynamic;
}

const StampLook& stamp_look(StandardStamp kind) {
  return looks[std::min(static_cast<std::size_t>(kind), looks.size() - 1)];
}

std::vector<StampSection> stamp_sections() {
  std::vector<StampSection> out = {{"Dynamic", StampGroup::Dynamic, {}},
                                   {"Sign Here", StampGroup::SignHere, {}},
                                   {"Standard Business", StampGroup::StandardBusiness, {}}};
  // The palette lists the dynamic stamps first, then Sign Here, then the business ones; each
  // section keeps the kinds' own order.
  for (StampSection& section : out) {
    for (const StampLook& look : looks)
      if (stamp_group(look.kind) == section.group) section.stamps.push_back(look.kind);
  }
  return out;
}

folvex_platform::window::Rect stamp_box(folvex_platform::window::Rect row) {
  const float width = std::max(std::min(row.width() - 2 * box_inset, box_widest), 0.0f);
  const float x = row.min.x + box_inset, y = row.min.y + box_top;
  return {{x, y}, {x + width, y + box_height}};
}

}  // namespace folvex_ui::panels
