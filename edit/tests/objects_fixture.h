#pragma once
// Pages for the group selection and group move tests: content streams (objects from 20 on) in
// "Contents" order, some of them added items written by hand in their stored form (the "Added"
// tag and a "QvAdded" parameters dictionary), the standard fonts F1..F3 and three images.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "edit_pages.h"
#include "folvex/edit/objects.h"

namespace objects_fixture {

namespace ob = folvex_edit::objects;

struct StreamSpec {
  std::string content;
  std::string params;  // the QvAdded dictionary's entries; empty for ordinary content
};

// An added text box: its stream opens with q and the placement, its text drawn inside.
inline StreamSpec text_box(std::string placement, std::string rect, std::string text,
                           std::string more = "") {
  return {fmt::format("q {} cm BT /F1 12 Tf 2 5 Td ({}) Tj ET Q", placement, text),
          fmt::format("/Kind /Text /Rect [{}] /Text ({}) /Size 12 /Font /Helvetica {}", rect,
                      text, more)};
}

// An added picture drawing Im2 over its rectangle (0 0 w h).
inline StreamSpec picture(std::string placement, double w, double h) {
  return {fmt::format("q {} cm q {} 0 0 {} 0 0 cm /Im2 Do Q Q", placement, w, h),
          fmt::format("/Kind /Image /Rect [0 0 {} {}] /Image 11 0 R", w, h)};
}

inline std::string fixture_image(int w, int h, const std::string& samples) {
  return fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace "
                     "/DeviceRGB /BitsPerComponent 8 /Length {} >>\nstream\n{}\nendstream",
                     w, h, samples.size(), samples);
}

// Im1 2 × 2 of four colours, Im2 one blue pixel, Im3 one green pixel.
inline std::vector<std::pair<std::uint32_t, std::string>> fixture_images() {
  using namespace std::string_literals;
  return {{10, fixture_image(2, 2, "\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00"s)},
          {11, fixture_image(1, 1, "\x00\x00\xff"s)},
          {12, fixture_image(1, 1, "\x00\xc0\x00"s)}};
}

// One page; contents_override replaces the written "Contents" value when given.
inline folvex_cos::document::Document objects_page(const std::vector<StreamSpec>& streams,
                                                   std::string contents_override = "") {
  std::vector<std::pair<std::uint32_t, std::string>> objects = fixture_images();
  std::string refs;
  std::uint32_t next = 20;
  for (const auto& s : streams) {
    const std::string extra =
        s.params.empty() ? "" : fmt::format("/QvMark /Added /QvAdded << {} >>", s.params);
    objects.emplace_back(next, edit_pages::stream_object(s.content, extra));
    refs += fmt::format("{} 0 R ", next++);
  }
  const std::string contents =
      !contents_override.empty() ? contents_override
      : streams.size() == 1      ? refs
                                 : "[" + refs + "]";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.emplace_back(3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                      "/Contents {} /Resources << /Font << {} >> /XObject << "
                                      "/Im1 10 0 R /Im2 11 0 R /Im3 12 0 R >> >> >>",
                                      contents, edit_pages::standard_fonts));
  return folvex_testing::open_objects(objects);
}

template <typename T>
std::string outcome(const std::expected<T, folvex_edit::EditError>& result) {
  return result ? std::string("success") : result.error().message();
}

template <typename T>
std::string outcome_of(const std::expected<T, folvex_edit::EditError>& result) {
  return result ? std::string("success") : result.error().message();
}

}  // namespace objects_fixture
