#pragma once
// The one notice above the pages: chosen from the document's signatures, security, XFA form,
// fields, repairs and summary warning, and drawn as a strip with its buttons.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/ui/look/theme.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::canvas {

struct DocView;

// One signature field as the notice needs it.
struct NoticeSignature {
  bool is_signed = false;
  bool certification = false;
  int status = 0;  // 0 valid, 1 has problems, 2 invalid
  struct Name {
    std::string display;  // the subject's display name
    std::optional<std::string> organisation, common_name;
  };
  std::optional<Name> subject, issuer;  // absent when the certificate is unknown
};

struct NoticeInputs {
  std::vector<NoticeSignature> signatures;
  bool secured = false;  // a security summary exists
  std::uint32_t permissions = 0xFFFFFFFF;
  bool open_without_restrictions = false;
  std::vector<std::string> repair_log;
  enum class Xfa : std::uint8_t { None, Static, Dynamic };
  Xfa xfa = Xfa::None;
  std::vector<std::string> xfa_notes; // what the last write into the XFA data left out
  std::size_t field_count = 0;
  bool only_push_buttons = false;  // every field is a push button (or there is none)
  std::optional<std::string> warning;
  struct LaidOut {
    std::size_t pages = 0, fields = 0;
    std::vector<std::string> warnings;
  };
  std::optional<LaidOut> xfa_layout;
  std::optional<std::string> xfa_failure;  // the summary's note on why the layout failed
  bool xfa_laying_out = false;  // the form is being laid out on the opening's thread
  bool dismissed = false;
};

struct Notice {
  std::string text;  // translated
  std::string icon;
  theme::Color colour;
  bool signature = false;  // the signature notice: "Signature panel", never dismissed
  bool field_button = false, security_button = false, details_button = false;
  bool operator==(const Notice&) const = default;
};

// How the engine's note on a dynamic XFA form that could not be laid out begins.
inline constexpr std::string_view xfa_layout_failed = "This dynamic XFA form could not be laid out: ";

std::optional<Notice> notices(const NoticeInputs& in);

// What a click on the bar asked for.
enum class NoticeAction : std::uint8_t { None, SignaturePanel, Details, Security, ToggleFields, Dismiss };

// Draws the notice across the available width at the cursor and moves the cursor below it.
NoticeAction notice_bar(folvex_platform::window::Frame& frame, const Notice& notice,
                        bool fields_highlighted);

}  // namespace folvex_ui::canvas
