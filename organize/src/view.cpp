// Reading and writing the catalog entries of the initial view.
#include "folvex/organize/view.h"

#include <array>
#include <cmath>
#include <string_view>

#include "folvex/cos/utf8.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize::view {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

// The order is tied to InitialLayout, whose values after Default start at 1: reading adds one to
// the index and writing takes it off. TwoPageRight at index 4 is value 5, so neither list can be
// reordered alone.
constexpr std::array<std::string_view, 6> layout_names = {
    "SinglePage", "OneColumn", "TwoPageLeft", "TwoColumnLeft", "TwoPageRight", "TwoColumnRight"};

// Pairs a viewer preference key with the member it fills, so that reading and writing run over the
// same table and a new flag needs one new row.
struct Flag {
  std::string_view key;
  bool InitialView::*field;
};
constexpr std::array<Flag, 6> flags = {{
    {"FitWindow", &InitialView::fit_window},
    {"CenterWindow", &InitialView::center_window},
    {"DisplayDocTitle", &InitialView::display_doc_title},
    {"HideMenubar", &InitialView::hide_menubar},
    {"HideToolbar", &InitialView::hide_toolbar},
    {"HideWindowUI", &InitialView::hide_window_ui},
}};

// A catalog entry followed through one reference, when it is a name.
std::optional<std::string> name_entry(const Document &document, const Dict &dict,
                                      std::string_view key) {
  const Object *value = dict.get(key);
  if (!value)
    return std::nullopt;
  const SharedObject resolved = document.resolve(*value);
  const auto name = resolved ? resolved->as_name() : std::nullopt;
  return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
}

// Null stands for a missing key, so callers can test the pointer alone before looking at the type.
SharedObject resolved_entry(const Document &document, const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  return value ? document.resolve(*value) : nullptr;
}

// The destination array of an open action: an array, or the "D" of a go-to action.
SharedObject open_destination(const Document &document, const Dict &catalog) {
  const SharedObject action = resolved_entry(document, catalog, "OpenAction");
  if (!action)
    return nullptr;
  if (action->as_array())
    return action;
  const Dict *dict = action->as_dict();
  if (!dict || dict->name("S") != "GoTo")
    return nullptr;
  // A destination given by name or string is not looked up; it counts as none, and the view keeps
  // its default page and magnification.
  SharedObject d = resolved_entry(document, *dict, "D");
  return d && d->as_array() ? d : nullptr;
}

// Gives the zero-based index of the page a destination opens. A reference is searched for among
// the walked pages, and whatever cannot be matched falls back to the first page.
std::size_t page_of(const Document &document, const Object &first) {
  if (const auto reference = first.as_ref()) {
    const auto pages = walk(document);
    if (!pages)
      return 0;
    for (std::size_t i = 0; i < pages->size(); ++i)
      if ((*pages)[i].reference == *reference)
        return i;
    return 0;
  }
  // An integer is taken as the index itself, with negative values read as 0. It is not compared
  // with the page count here; set_initial_view makes that check when a view is written.
  if (first.kind() == Object::Kind::Integer) {
    const auto n = first.as_int();
    return n && *n > 0 ? static_cast<std::size_t>(*n) : 0;
  }
  return 0;
}

// Reads the fit type at index 1 and, for XYZ, the zoom at index 4, after the left and top
// positions. A type not listed here, such as FitR, or an array that is too short gives the
// default.
Magnification magnification_of(const Array &dest) {
  if (dest.size() < 2)
    return {};
  const auto type = dest[1].as_name();
  if (!type)
    return {};
  if (*type == "Fit")
    return {Magnification::FitPage};
  if (*type == "FitH")
    return {Magnification::FitWidth};
  if (*type == "FitV")
    return {Magnification::FitHeight};
  if (*type == "FitB" || *type == "FitBH" || *type == "FitBV")
    return {Magnification::FitVisible};
  if (*type == "XYZ" && dest.size() >= 5) {
    const auto zoom = dest[4].as_f64();
    // A zoom of 0 means keeping the current one, so it falls through to the default, as do
    // negative and infinite values.
    if (zoom && *zoom > 0 && std::isfinite(*zoom)) {
      // The tolerance lets a zoom stored with rounding, such as 1.0000001, still read as actual
      // size. Other factors become percentages: 1.5 gives 150.
      if (std::abs(*zoom - 1) < 0.000001)
        return {Magnification::ActualSize};
      return {Magnification::Percent, *zoom * 100};
    }
  }
  return {};
}

// Builds the array to store in OpenAction. No value comes back for the default magnification on
// the first page, since a viewer opens that way without an entry.
std::optional<Array> new_destination(const InitialView &view, ObjRef page) {
  const Object p(page);
  switch (view.magnification.kind) {
  case Magnification::Default:
    if (view.page == 0)
      return std::nullopt;
    // A later page needs a destination even at default magnification; the null operands leave the
    // position and zoom as the viewer has them.
    return Array{p, Object::name("XYZ"), Object(), Object(), Object()};
  case Magnification::ActualSize:
    return Array{p, Object::name("XYZ"), Object(), Object(), Object(1)};
  case Magnification::FitPage:
    return Array{p, Object::name("Fit")};
  case Magnification::FitWidth:
    return Array{p, Object::name("FitH"), Object()};
  case Magnification::FitHeight:
    return Array{p, Object::name("FitV"), Object()};
  case Magnification::FitVisible:
    return Array{p, Object::name("FitB")};
  case Magnification::Percent: {
    // The file stores a factor, not a percentage, so 150 becomes 1.5 before it is held between
    // min_zoom and max_zoom.
    double zoom = view.magnification.percent / 100;
    if (!(zoom >= min_zoom)) // also a percentage that is not a number
      zoom = min_zoom;
    if (zoom > max_zoom)
      zoom = max_zoom;
    return Array{p, Object::name("XYZ"), Object(), Object(), Object(zoom)};
  }
  }
  return std::nullopt;
}

// Full screen and the navigation panel share the single PageMode key, so full screen wins and the
// panel choice is not stored with it. PageOnly gives no value, which removes the key.
std::optional<std::string_view> page_mode_of(const InitialView &view) {
  if (view.full_screen)
    return "FullScreen";
  switch (view.navigation) {
  case Navigation::PageOnly: return std::nullopt;
  case Navigation::Bookmarks: return "UseOutlines";
  case Navigation::Pages: return "UseThumbs";
  case Navigation::Attachments: return "UseAttachments";
  case Navigation::Layers: return "UseOC";
  }
  return std::nullopt;
}

// Removing the key for an absent value keeps an earlier setting from surviving when the new view
// goes back to the default.
void set_or_remove(Dict &dict, std::string_view key, std::optional<Object> value) {
  if (value)
    dict.set(key, std::move(*value));
  else
    dict.remove(key);
}

} // namespace

const char *navigation_name(Navigation navigation) {
  switch (navigation) {
  case Navigation::PageOnly: return "PageOnly";
  case Navigation::Bookmarks: return "Bookmarks";
  case Navigation::Pages: return "Pages";
  case Navigation::Attachments: return "Attachments";
  case Navigation::Layers: return "Layers";
  }
  // Reached only by a value outside the enumerators, as the switch returns for each one it lists.
  return "";
}

// Hands out a copy of the catalog with its reference: changing the copy does not touch the
// document, and the reference is what an update needs. A missing root and a root that is no
// dictionary give the same error.
std::expected<std::pair<ObjRef, Dict>, OrganizeError> catalog(const Document &document) {
  const auto reference = document.root();
  if (!reference)
    return std::unexpected(OrganizeError::no_page_tree());
  const SharedObject object = document.get(reference->num);
  const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
  if (!dict)
    return std::unexpected(OrganizeError::no_page_tree());
  return std::pair{*reference, *dict};
}

// Cannot fail: an entry that is missing or of an unexpected type leaves the matching member at its
// default, and without a catalog the whole view is the default one.
InitialView initial_view(const Document &document) {
  InitialView view;
  const auto found = catalog(document);
  if (!found)
    return view;
  const Dict &dict = found->second;
  const auto mode = name_entry(document, dict, "PageMode");
  if (mode == "UseOutlines")
    view.navigation = Navigation::Bookmarks;
  else if (mode == "UseThumbs")
    view.navigation = Navigation::Pages;
  else if (mode == "UseAttachments")
    view.navigation = Navigation::Attachments;
  else if (mode == "UseOC")
    view.navigation = Navigation::Layers;
  // The FullScreen name matches none of the branches above, so navigation keeps its default when
  // this is set.
  view.full_screen = mode == "FullScreen";
  if (const auto layout = name_entry(document, dict, "PageLayout"))
    for (std::size_t i = 0; i < layout_names.size(); ++i)
      if (*layout == layout_names[i])
        view.layout = static_cast<InitialLayout>(i + 1);
  if (const SharedObject lang = resolved_entry(document, dict, "Lang"))
    if (const auto *string = lang->as_string())
      if (auto text = string->to_text(); !text.empty())
        view.lang = std::move(text);
  if (const SharedObject prefs = resolved_entry(document, dict, "ViewerPreferences"))
    if (const Dict *prefs_dict = prefs->dict_or_stream_dict()) {
      for (const Flag &flag : flags) {
        const Object *value = prefs_dict->get(flag.key);
        view.*flag.field = value && value->as_bool() == std::optional(true);
      }
      view.right_to_left = prefs_dict->name("Direction") == "R2L";
    }
  if (const SharedObject dest = open_destination(document, dict)) {
    const Array &array = *dest->as_array();
    if (!array.empty())
      view.page = page_of(document, array.front());
    view.magnification = magnification_of(array);
  }
  return view;
}

// The checks and the new values come first and the single catalog update last, so a view that is
// refused leaves the document as it was.
std::expected<void, OrganizeError> set_initial_view(Document &document, const InitialView &view) {
  const auto found = catalog(document);
  if (!found)
    return std::unexpected(found.error());
  const auto pages = walk(document);
  if (!pages)
    return std::unexpected(pages.error());
  // Valid indexes run from 0 to one less than the page count, so a document without pages refuses
  // every view. The lookup of the page reference below depends on this.
  if (view.page >= pages->size())
    return std::unexpected(OrganizeError::no_such_page(view.page));
  const Dict &current = found->second;

  // Starting from the old preferences keeps keys that the view does not model; only the flags and
  // Direction are rewritten.
  Dict prefs;
  if (const SharedObject old = resolved_entry(document, current, "ViewerPreferences"))
    if (const Dict *old_dict = old->dict_or_stream_dict())
      prefs = *old_dict;
  // A flag that is off is removed rather than written as false, so preferences holding nothing
  // else end up empty and the whole entry goes.
  for (const Flag &flag : flags)
    set_or_remove(prefs, flag.key,
                  view.*flag.field ? std::optional<Object>(Object(true)) : std::nullopt);
  set_or_remove(prefs, "Direction",
                view.right_to_left ? std::optional<Object>(Object::name("R2L")) : std::nullopt);

  // Tells whether the present OpenAction is a plain destination that may be removed when the view
  // asks for none. An action of another kind is then kept, but a new destination replaces either.
  bool replaceable = true;
  if (const SharedObject action = resolved_entry(document, current, "OpenAction")) {
    const Dict *action_dict = action->as_dict();
    replaceable = action->as_array() || (action_dict && action_dict->name("S") == "GoTo");
  }
  auto destination = new_destination(view, (*pages)[view.page].reference);

  std::optional<Object> lang;
  if (view.lang) {
    // A language of nothing but white space counts as none and clears the Lang entry.
    const auto trimmed = folvex_cos::utf8::trim_white_space(*view.lang);
    if (!trimmed.empty())
      lang = Object(PdfString::text(trimmed));
  }
  std::optional<Object> mode;
  if (const auto name = page_mode_of(view))
    mode = Object::name(*name);
  std::optional<Object> layout;
  // Default has no name in the table, so it must stay out of the subtraction; it clears the key
  // instead.
  if (view.layout != InitialLayout::Default)
    layout = Object::name(layout_names[static_cast<std::size_t>(view.layout) - 1]);

  // The edit moves the prepared values into the catalog, so it can serve for one call only.
  auto done = document.update_dict(found->first, [&](Dict &d) {
    set_or_remove(d, "PageMode", std::move(mode));
    set_or_remove(d, "PageLayout", std::move(layout));
    set_or_remove(d, "ViewerPreferences",
                  prefs.empty() ? std::nullopt : std::optional<Object>(Object(std::move(prefs))));
    set_or_remove(d, "Lang", std::move(lang));
    if (destination)
      d.set("OpenAction", Object(std::move(*destination)));
    else if (replaceable)
      d.remove("OpenAction");
  });
  if (!done)
    return std::unexpected(OrganizeError::from_cos(done.error()));
  return {};
}

// Answers for this one flag without building a whole view, which could mean walking the pages to
// place the destination. Anything but a true value counts as false.
bool displays_doc_title(const Document &document) {
  const auto found = catalog(document);
  if (!found)
    return false;
  const SharedObject prefs = resolved_entry(document, found->second, "ViewerPreferences");
  const Dict *dict = prefs ? prefs->dict_or_stream_dict() : nullptr;
  if (!dict)
    return false;
  const SharedObject value = resolved_entry(document, *dict, "DisplayDocTitle");
  return value && value->as_bool() == std::optional(true);
}

} // namespace folvex_organize::view
