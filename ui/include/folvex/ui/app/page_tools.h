#pragma once
// The tools the page canvas routes pointer input by: names of the Fill & Sign and
// form-field tools (prepare/field_tool.h) and of the standard stamps, read from command ids and option values (the
// comment tools and their preferences are in comments/, the measure tool in measure_ui/).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/ui/comments/prefs.h"
#include "folvex/ui/fill_sign/fill_tool.h"
#include "folvex/ui/measure_ui/measure_view.h"
#include "folvex/ui/prepare/field_tool.h"

namespace folvex_ui {

// The 22 standard stamps in their fixed order.
enum class StandardStamp : std::uint8_t {
  Approved, Completed, Confidential, Draft, Final, ForComment, ForPublicRelease, InformationOnly,
  NotApproved, NotForPublicRelease, PreliminaryResults, Void, Accepted, InitialHere, Rejected,
  SignHere, Witness, DynApproved, DynConfidential, DynReceived, DynReviewed, DynRevised,
};
constexpr std::size_t standard_stamp_count = 22;
// The stamp's name without the private prefix: "DynApproved".
std::string_view stamp_name(StandardStamp stamp);
// The first stamp, in order, whose name equals the text in any ASCII letter case.
std::optional<StandardStamp> stamp_from_name(std::string_view name);

}  // namespace folvex_ui
