#pragma once
// The working values of one appearance being built, shared by the kinds' drawing code.
#include <optional>
#include <string>
#include <string_view>

#include "folvex/annot/appearance.h"

namespace folvex_annot::appearance::detail {

struct Frame {
  Frame(const Dict &d, std::string_view s) : dict(d), subtype(s) {}
  const Dict &dict;
  std::string_view subtype;
  Box box{};         // normalised: left, bottom, right, top
  double W = 0;      // box width
  double H = 0;      // box height
  double opacity = 1;
  ColourEntry C;     // /C
  double w = 1;      // border width
  std::string content;
  Dict resources;
};

// The form over the bbox with the frame's content and resources; none when the content grew
// past one appearance's budget.
std::optional<folvex_cos::object::Stream> seal(Frame &frame, const Box &bbox);

// The Helvetica font dictionary under /Font /Helv.
void add_helv(Dict &resources);

std::optional<folvex_cos::object::Stream> build_stamp(Frame &frame);
std::optional<folvex_cos::object::Stream> build_free_text(Frame &frame);

} // namespace folvex_annot::appearance::detail
