#pragma once
// The user's own stamps: one saved stamp, the draft of the one being made, and their stored
// form under the settings key "custom_stamps".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/platform/json.h"

namespace folvex_ui::stamps_ui {

// A stamp's source file may be at most 4 MiB, when it is chosen and when it is read back.
constexpr std::size_t max_stamp_bytes = 4'194'304;
constexpr std::string_view first_category = "My stamps";

struct CustomStamp {
  std::string category;
  std::string name;
  std::string file;                     // the source file's name (its last path component)
  std::uint64_t page = 0;               // of a PDF source, from 0
  folvex_cos::bytes::SharedBuffer data; // the whole source file, shared with the placing edit
  // The data in Base64, made once when the stamp is made or read, for every save after.
  std::shared_ptr<const std::string> encoded;

  static CustomStamp make(std::string category, std::string name, std::string file,
                          std::uint64_t page, folvex_cos::bytes::SharedBuffer data);
};

// The stamp being made in the create dialog.
struct StampDraft {
  std::string file;
  std::string category;
  std::string name;
  folvex_cos::bytes::SharedBuffer data;
};

// The name proposed for a file: its name up to the last "." (all of it without one).
std::string proposed_name(std::string_view file);
// The draft for a chosen file: the category of the last stamp of the list, "My stamps" for the
// first one.
StampDraft draft_for(std::string file, folvex_cos::bytes::SharedBuffer data,
                     std::span<const CustomStamp> stamps);
// The text holds a character other than white space.
bool filled(std::string_view text);
// OK takes the draft: the stamp with its name and category trimmed of white space.
CustomStamp from_draft(StampDraft &&draft);
// The stamps' distinct categories in byte order.
std::vector<std::string> categories(std::span<const CustomStamp> stamps);

// The stored list: one object per stamp ("category", "name", "file", "page", "data").
folvex_platform::json::Value encode(std::span<const CustomStamp> stamps);
// Reads the stored list; `repeats` are the pointers of the objects under the value that named a
// key twice (json::parse's, with the value's own pointer taken off: "/2" for its third element).
// An element that does not read as a stamp, or whose data is over 4 MiB, is skipped; anything
// but an array reads as no stamps.
std::vector<CustomStamp> decode(const folvex_platform::json::Value *value,
                                std::span<const std::string> repeats = {});

} // namespace folvex_ui::stamps_ui
