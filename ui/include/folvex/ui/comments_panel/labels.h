#pragma once
// The Comments panel's vocabulary: the English type labels cards, sorting, filters and search
// share, the avatar's kind icon and initials, the colour keys of filters and grouping, and the
// review states with their badges.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::comments_panel {

using folvex_render::inspect::Annotation;

// The comment's type in English: by intent first ("PolygonCloud", "FreeTextCallout",
// "FreeTextTypeWriter", compared exactly), else subtype_label.
std::string_view kind_label(const Annotation& a);
// "Text" → "Note", "Square" → "Rectangle", …; any other subtype unchanged.
std::string_view subtype_label(std::string_view subtype);
// The avatar's icon for the subtype (intent does not matter).
std::string_view kind_icon(std::string_view subtype);

// The upper-cased first letters of the first two words of the author; "?" without any word.
std::string initials(const std::optional<std::string>& author);

// Six upper-case hexadecimal digits, each channel × 255 truncated into 0..255 (NaN gives 0);
// empty without a colour.
std::string colour_key(const std::optional<std::array<float, 3>>& colour);
// Each channel clamped to 0..1, × 255, rounded half away from zero; opaque.
theme::Color painted(const std::array<double, 3>& rgb);

// The icon colour on an avatar: in the light theme a colour brighter than luminance 150 is
// darkened to 55 % (truncated) and made opaque; otherwise unchanged.
theme::Color avatar_tint(theme::Color colour, bool dark);

// The review states an edit carries by index.
constexpr std::array<std::string_view, 5> review_states{"None", "Accepted", "Rejected",
                                                        "Cancelled", "Completed"};
struct Badge {
  std::string_view icon;
  theme::Color colour;
};
// The badge of a review status; none for "None" and any text outside the five states.
std::optional<Badge> badge_for(std::string_view status);

}  // namespace folvex_ui::comments_panel
