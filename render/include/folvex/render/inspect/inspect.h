#pragma once
// The document summary: information entries, pages with labels and geometry, bookmarks,
// comments, form fields, links, layers, fonts and embedded files, read once per opening by
// `inspect` from the file bytes and an optional password.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"

namespace folvex_cos::document {
class Document;
}

namespace folvex_render {

namespace structure {
struct ConvertedObjects;
}

// Why a file cannot be summarised.
struct OpenError {
  enum class Kind : std::uint8_t {
    Unreadable,       // no usable file structure, or no pages (detail says which)
    PasswordRequired, // encrypted, the empty password fails and none was given
    WrongPassword,    // encrypted and the given password fails
    Unsupported,      // the encryption cannot be handled (detail is the whole text)
  };
  Kind kind = Kind::Unreadable;
  std::string detail; // Unreadable and Unsupported only

  static OpenError unreadable(std::string why) { return {Kind::Unreadable, std::move(why)}; }
  static OpenError password_required() { return {Kind::PasswordRequired, {}}; }
  static OpenError wrong_password() { return {Kind::WrongPassword, {}}; }
  static OpenError unsupported(std::string why) { return {Kind::Unsupported, std::move(why)}; }

  // The text the user sees: "the file is not a readable PDF: {}", "the document is protected by
  // a password", "the password is incorrect", or the unsupported detail unchanged.
  std::string message() const;
  bool operator==(const OpenError &) const = default;
};

namespace inspect {

using Rect4 = std::array<float, 4>; // x0, y0, x1, y1
using Quad = std::array<float, 8>;  // x1, y1 .. x4, y4 as a "QuadPoints" entry writes them

// An indirect object's identity.
struct ObjectId {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  bool operator==(const ObjectId &) const = default;
};

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point &) const = default;
};

// How a destination shows its page.
struct DestView {
  struct Unspecified {
    bool operator==(const Unspecified &) const = default;
  };
  struct Xyz {
    std::optional<float> left, top, zoom;
    bool operator==(const Xyz &) const = default;
  };
  struct Fit {
    bool operator==(const Fit &) const = default;
  };
  struct FitH {
    std::optional<float> top;
    bool operator==(const FitH &) const = default;
  };
  struct FitV {
    std::optional<float> left;
    bool operator==(const FitV &) const = default;
  };
  struct FitR {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x0 <= x1, y0 <= y1
    bool operator==(const FitR &) const = default;
  };
  std::variant<Unspecified, Xyz, Fit, FitH, FitV, FitR> value;

  // From a fit type name's bytes (none when there is no name) and up to four operands, each a
  // number or none when it is not a number.
  static DestView from_operands(std::optional<std::string_view> fit,
                                std::span<const std::optional<float>> operands);
  bool operator==(const DestView &) const = default;
};

// A resolved destination: a zero-based page index and its view.
struct Destination {
  std::uint64_t page = 0;
  DestView view;
  bool operator==(const Destination &) const = default;
};

// One page.
struct PageInfo {
  std::string label;     // shown to the user; the one-based page number unless labels say other
  Rect4 bounds{};        // crop box within media box, default user space
  float view_width = 0;  // displayed size in points: box size × user unit, swapped when turned
  float view_height = 0; // by 90 or 270 degrees
  std::uint16_t rotation = 0; // 0, 90, 180, 270 clockwise

  // The default user space point that shows at a view point (top-left origin, y down).
  Point view_to_user(Point view) const;
  // P0..P3 = view_to_user of (left, top), (right, top), (left, bottom), (right, bottom), each
  // computed in floats and widened: the point order of a text-markup "QuadPoints" entry.
  std::array<double, 8> view_rect_to_quad(float left, float top, float right, float bottom) const;
  bool operator==(const PageInfo &) const = default;
};

// One bookmark and its children.
struct OutlineItem {
  std::optional<std::uint64_t> page; // absent without a resolvable destination
  std::string title;                 // empty when missing
  std::vector<OutlineItem> children;
  DestView view;
  bool open = false; // "Count" is an integer of at least 1
  bool operator==(const OutlineItem &) const = default;
};

// One comment annotation.
struct Annotation {
  std::string subtype;
  std::optional<std::string> author;
  std::optional<std::string> contents;
  std::optional<std::string> modified; // "M" in display form (pretty_date)
  std::optional<std::string> name;     // "NM"
  std::optional<std::string> in_reply_to;
  std::optional<std::string> state;
  std::vector<Quad> quads;
  std::optional<std::string> intent;
  std::uint64_t page = 0;
  std::uint64_t index = 0; // position in the page's "Annots", counting every element
  Rect4 rect{};
  std::optional<std::array<float, 3>> color;
  bool locked = false;
  bool fill_sign = false; // made by the fill-and-sign tools
  bool operator==(const Annotation &) const = default;
};

enum class FieldKind : std::uint8_t {
  Text,
  CheckBox,
  Radio,
  PushButton,
  Combo,
  List,
  Signature,
  Unknown
};

// The kind's name as written in the enumeration.
constexpr std::string_view debug_text(FieldKind kind) {
  constexpr std::array<std::string_view, 8> names{"Text",  "CheckBox", "Radio",     "PushButton",
                                                  "Combo", "List",     "Signature", "Unknown"};
  return names[static_cast<std::size_t>(kind)];
}

// One terminal form field.
struct Field {
  std::optional<std::uint64_t> page;
  std::string name; // parent names joined with "."
  std::optional<std::string> value;
  std::optional<std::string> tooltip;
  std::optional<Rect4> rect;
  bool has_actions = false;
  FieldKind kind = FieldKind::Unknown;
  bool operator==(const Field &) const = default;
};

enum class LayerStateMode : std::uint8_t { On, Off, Toggle };

struct LayerStateChange {
  LayerStateMode mode = LayerStateMode::On;
  ObjectId layer;
  bool operator==(const LayerStateChange &) const = default;
};

// Where a link goes.
struct LinkTarget {
  struct Uri {
    std::string uri;
    bool operator==(const Uri &) const = default;
  };
  struct SetLayerState {
    std::vector<LayerStateChange> changes;
    bool preserve_rb = true;
    bool operator==(const SetLayerState &) const = default;
  };
  struct Action {
    std::string type; // the action's "S" name
    bool operator==(const Action &) const = default;
  };
  std::variant<Destination, Uri, SetLayerState, Action> value;
  bool operator==(const LinkTarget &) const = default;
};

// One link annotation with a usable target.
struct Link {
  LinkTarget target;
  std::uint64_t page = 0;
  Rect4 rect{};
  bool operator==(const Link &) const = default;
};

// One optional-content group.
struct Layer {
  std::string name; // "Layer" when missing
  ObjectId id;
  bool visible = true;
  bool operator==(const Layer &) const = default;
};

// One font used by the pages.
struct FontInfo {
  std::string name; // without a subset prefix; "(unnamed)" when missing
  std::string subtype;
  std::optional<std::string> encoding;
  bool embedded = false;
  bool subset = false;
  bool operator==(const FontInfo &) const = default;
};

// Where an embedded file is listed.
struct AttachmentOrigin {
  struct Named {
    std::string key; // the entry's key in the embedded-files name tree
    bool operator==(const Named &) const = default;
  };
  struct Annotation {
    std::uint64_t page = 0;
    std::uint64_t index = 0; // position in that page's "Annots"
    bool operator==(const Annotation &) const = default;
  };
  std::variant<Named, Annotation> value;
  bool operator==(const AttachmentOrigin &) const = default;
};

// One embedded file.
struct Attachment {
  std::optional<std::uint64_t> size;
  std::string name;
  std::optional<std::string> description;
  AttachmentOrigin origin;
  bool operator==(const Attachment &) const = default;
};

// The read-only summary of one document. Plain values: copies are independent.
struct DocInfo {
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> subject;
  std::optional<std::string> keywords;
  std::optional<std::string> creator;
  std::optional<std::string> producer;
  std::string version; // such as "1.7"
  std::vector<PageInfo> pages;
  std::vector<OutlineItem> outline;
  std::vector<Annotation> annotations;
  std::vector<Field> fields;
  std::vector<Link> links;
  std::vector<Layer> layers;
  std::vector<std::vector<ObjectId>> layer_groups; // at most one layer of each is shown
  std::vector<FontInfo> fonts;
  std::vector<Attachment> attachments;
  std::vector<std::string> notes; // structure skipped or adjusted, worded for the user
  std::uint64_t file_size = 0;
  bool encrypted = false;
  bool tagged = false;
  bool has_scripts = false;
  bool outline_truncated = false;
  std::optional<bool> xfa; // absent without "XFA"; true for a dynamic XFA form
  bool operator==(const DocInfo &) const = default;
};

// The summary of a whole PDF file opened with an optional password. Damage never makes it fail:
// it becomes at most one note.
std::expected<DocInfo, OpenError> inspect(folvex_cos::bytes::SharedBuffer bytes,
                                          const std::optional<std::string> &password);

// `inspect` of bytes that are `parsed`'s file with `parsed`'s changes appended as an update (no
// rewrite, no change of encryption): the same summary, its structure read from `parsed`, whose
// objects are mostly parsed already, rather than from the bytes anew.
//
// `kept`, when given, carries the objects one such summary read to the next: an edited copy of
// the same document then converts again only the objects its changes replaced. It is what this
// summary read afterwards, or null when it read the bytes instead.
using KeptObjects = std::shared_ptr<const structure::ConvertedObjects>;
std::expected<DocInfo, OpenError> inspect_update(folvex_cos::bytes::SharedBuffer bytes,
                                                 const std::optional<std::string> &password,
                                                 const folvex_cos::document::Document &parsed,
                                                 KeptObjects *kept = nullptr);
// `inspect_update` after a change that leaves every page's geometry and the file's version as
// `before` has them (a change of form fields and their widgets): the interpreter does not read
// the pages again.
std::expected<DocInfo, OpenError>
inspect_update_same_pages(folvex_cos::bytes::SharedBuffer bytes,
                          const std::optional<std::string> &password,
                          const folvex_cos::document::Document &parsed, const DocInfo &before,
                          KeptObjects *kept = nullptr);
// The same summary read from `parsed` alone, for a session that displays nothing and has not
// joined the update to the file: `file_size` is the file's with the update. None when the
// parsed document does not read cleanly; the caller then reads the joined bytes instead.
std::optional<DocInfo> inspect_parsed_same_pages(const folvex_cos::document::Document &parsed,
                                                 const DocInfo &before, std::uint64_t file_size,
                                                 KeptObjects *kept = nullptr);
// The summary in two steps, for a caller that shows the first page before the rest is read:
// `inspect_pages` gives what the interpreter alone reads (version, file size, every page's
// geometry with its number as label) and fails as `inspect` does; `complete_summary` of its
// result gives what `inspect` would have given for the same bytes and password. Once `stop` is
// requested the read ends early and gives `pages` as they came, for a caller that no longer
// wants the rest (the document closed while it was read).
std::expected<DocInfo, OpenError> inspect_pages(folvex_cos::bytes::SharedBuffer bytes,
                                                const std::optional<std::string> &password);
DocInfo complete_summary(folvex_cos::bytes::SharedBuffer bytes,
                         const std::optional<std::string> &password, DocInfo pages,
                         std::stop_token stop = {});

// A page's record once its /Rotate or /UserUnit changed and nothing else did: `page` as the
// summary had it, the page's /Rotate value (an integer, 0 when missing) and its /UserUnit (none
// when it is not a number), read as the summary reads them. The label stays.
PageInfo turned_page(const PageInfo &page, long long rotate, std::optional<float> user_unit);

// The display form of a PDF date: "YYYY-MM-DD HH:MM" when twelve digits follow the "D:"
// prefixes; otherwise the text unchanged.
std::string pretty_date(std::string_view date);

} // namespace inspect
} // namespace folvex_render
