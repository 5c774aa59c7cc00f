// The resources that added content names, always written into the page's own direct
// "Resources" so that a dictionary shared with other pages or the page tree never changes.
#include <cmath>

#include <fmt/format.h>

#include "edit_common.h"
#include "folvex/edit/placement.h"
#include "mark_common.h"

namespace folvex_edit {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

// A copy of the value resolved: a dictionary or a stream's dictionary, else empty.
Dict resources_copy_of(const folvex_cos::document::Document& document, const Object* value) {
  if (value == nullptr) return {};
  const auto resolved = document.resolve(*value);
  // Returning a copy turns a shared or referenced dictionary into a private one that can be edited
  // and stored directly.
  if (const Dict* dict = resolved->dict_or_stream_dict()) return *dict;
  return {};
}

std::expected<void, EditError> resources_store(folvex_cos::document::Document& document,
                                               ObjRef page, Dict resources) {
  // change_page calls the function at most once, which is why the resources can be moved out of
  // the capture.
  return marks_detail::change_page(document, page, [&](Dict& dict) {
    dict.set("Resources", Object(std::move(resources)));
  });
}

}  // namespace

std::expected<void, EditError> add_resources(folvex_cos::document::Document& document,
                                             const folvex_model::pages::Page& page,
                                             std::optional<double> opacity,
                                             std::optional<std::string_view> content) {
  // Copies are taken from the outside in and put back from the inside out. The page record may
  // carry inherited resources, and these then become the page's own.
  Dict res = resources_copy_of(document, page.dict.get("Resources"));
  Dict fonts = resources_copy_of(document, res.get("Font"));
  const std::pair<std::string_view, std::string_view> standard[] = {
      {"QvHelv", "Helvetica"}, {"QvTimes", "Times-Roman"}, {"QvCour", "Courier"}};
  for (const auto& [name, base] : standard) {
    // A plain search of the content for the name, such as "/QvTimes". Without content only QvHelv
    // is added, which is written in every case.
    const bool named =
        content && content->find("/" + std::string(name)) != std::string_view::npos;
    if (name == "QvHelv" || named)
      fonts.set(name, Object(text::detail::standard_font(std::string(base))));
  }
  res.set("Font", Object(std::move(fonts)));
  if (opacity) {
    Dict states = resources_copy_of(document, res.get("ExtGState"));
    Dict state;
    state.set("Type", Object::name("ExtGState"));
    // CA is the opacity for strokes and ca the one for fills, so both follow the same value.
    state.set("CA", Object(*opacity));
    state.set("ca", Object(*opacity));
    // Opacity 0.5 is stored as QvGS50. Opacities that round to the same hundredth share one name,
    // and the later call replaces the entry.
    states.set(fmt::format("QvGS{}", static_cast<long long>(std::round(*opacity * 100))),
               Object(std::move(state)));
    res.set("ExtGState", Object(std::move(states)));
  }
  return resources_store(document, page.id, std::move(res));
}

std::expected<void, EditError> add_picture_resource(folvex_cos::document::Document& document,
                                                    ObjRef page, const Picture& picture) {
  const auto object = document.get(page.num);
  const Dict* dict = object->dict_or_stream_dict();
  if (dict == nullptr)
    return std::unexpected(
        EditError::cos(folvex_cos::CosError::not_dictionary(page.num, page.gen)));
  // Only the page object's own entry is read here, not an inherited one. A page that inherits its
  // resources needs add_resources first, which writes them into the page; otherwise the new
  // dictionary would hide them.
  Dict res = resources_copy_of(document, dict->get("Resources"));
  Dict xobjects = resources_copy_of(document, res.get("XObject"));
  // The name comes from the object number and must match the one that picture writes before Do.
  // Adding the same picture again sets the same entry.
  xobjects.set(fmt::format("QvPic{}", picture.image.num), Object(picture.image));
  res.set("XObject", Object(std::move(xobjects)));
  return resources_store(document, page, std::move(res));
}

}  // namespace folvex_edit
