// The custom stamps' drafts and stored form.
#include "folvex/ui/stamps_ui/custom_stamp.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "folvex/ui/stamps_ui/b64.h"

namespace folvex_ui::stamps_ui {

namespace json = folvex_platform::json;

// Builds custom stamps from a draft or from stored JSON, and writes them back. A stamp carries its
// bytes and their Base64 text together, so saving copies the text instead of encoding again. Here
// that text is made from `stamp.data`, because `data` has been moved from by then, and missing
// data is encoded as no bytes. Reading goes from the list to an element to its fields, and an
// element that fails a check is left out.
CustomStamp CustomStamp::make(std::string category, std::string name, std::string file,
                              std::uint64_t page, folvex_cos::bytes::SharedBuffer data) {
  CustomStamp stamp{std::move(category), std::move(name), std::move(file), page,
                    std::move(data),     nullptr};
  stamp.encoded = std::make_shared<const std::string>(b64::serialize(
      stamp.data ? std::span<const std::uint8_t>(*stamp.data) : std::span<const std::uint8_t>()));
  return stamp;
}

// Cuts at the last dot: "scan.final.pdf" gives "scan.final", a name without a dot stays whole, and
// ".png" gives an empty name, which the user must fill in before OK.
std::string proposed_name(std::string_view file) {
  const auto dot = file.rfind('.');
  return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

StampDraft draft_for(std::string file, folvex_cos::bytes::SharedBuffer data,
                     std::span<const CustomStamp> stamps) {
  StampDraft draft;
  // Taken before the next line moves `file` away.
  draft.name = proposed_name(file);
  draft.file = std::move(file);
  // Proposes the category of the last stamp in the list, so several stamps made in a row land
  // together.
  draft.category = stamps.empty() ? std::string(first_category) : stamps.back().category;
  draft.data = std::move(data);
  return draft;
}

bool filled(std::string_view text) { return !text::is_blank(text); }

CustomStamp from_draft(StampDraft &&draft) {
  return CustomStamp::make(std::string(text::trim_white_space(draft.category)),
                           std::string(text::trim_white_space(draft.name)), std::move(draft.file),
                           0, std::move(draft.data));
}

std::vector<std::string> categories(std::span<const CustomStamp> stamps) {
  std::vector<std::string> out;
  out.reserve(stamps.size());
  for (const auto &s : stamps)
    out.push_back(s.category);
  // Sorting must come first, since std::unique drops only neighbouring duplicates: "b", "A", "b"
  // becomes "A", "b", "b" and then "A", "b".
  std::ranges::sort(out); // std::string compares bytes as unsigned characters
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

json::Value encode(std::span<const CustomStamp> stamps) {
  json::Array out;
  out.reserve(stamps.size());
  for (const auto &s : stamps) {
    json::Object entry;
    entry["category"] = s.category;
    entry["name"] = s.name;
    entry["file"] = s.file;
    entry["page"] = s.page;
    entry["data"] = s.encoded ? *s.encoded : std::string();
    out.emplace_back(std::move(entry));
  }
  return out;
}

namespace {

// The Base64 text of up to 4 MiB is measured before it is decoded.
constexpr std::size_t max_encoded = (max_stamp_bytes + 2) / 3 * 4;

// Accepts a number held as unsigned or as signed; a negative one, or a value of another type,
// gives nothing.
std::optional<std::uint64_t> page_of(const json::Value &v) {
  if (const auto *u = v.unsigned_integer())
    return *u;
  if (const auto *i = v.integer(); i && *i >= 0)
    return static_cast<std::uint64_t>(*i);
  return std::nullopt;
}

std::optional<CustomStamp> read_fields(const json::Value *category, const json::Value *name,
                                       const json::Value *file, const json::Value *page,
                                       const json::Value *data) {
  if (!category || !name || !file || !data)
    return std::nullopt;
  const auto *c = category->string(), *n = name->string(), *f = file->string(), *d = data->string();
  if (!c || !n || !f || !d || d->size() > max_encoded)
    return std::nullopt;
  // A missing page means 0, but one that is present and unusable refuses the whole stamp.
  const auto at = page ? page_of(*page) : std::optional<std::uint64_t>(0);
  if (!at)
    return std::nullopt;
  auto bytes = b64::deserialize(*d);
  // Checked again after decoding because the text limit is rounded up to whole groups of three
  // bytes. A limit of 4 bytes would allow 8 characters, which can hold 6 bytes.
  if (!bytes || bytes->size() > max_stamp_bytes)
    return std::nullopt;
  // Keeps the text as it was read, so encode writes the same characters back.
  return CustomStamp{*c,
                     *n,
                     *f,
                     *at,
                     std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*bytes)),
                     std::make_shared<const std::string>(*d)};
}

// Takes an array of exactly five values in the order category, name, file, page, data, or an
// object with those keys. `repeated` matters only for an object, where a key given twice leaves
// its value in doubt.
std::optional<CustomStamp> read_element(const json::Value &element, bool repeated) {
  if (const auto *list = element.array()) {
    if (list->size() != 5)
      return std::nullopt;
    const auto &l = *list;
    return read_fields(&l[0], &l[1], &l[2], &l[3], &l[4]);
  }
  if (!element.object() || repeated)
    return std::nullopt;
  return read_fields(element.find("category"), element.find("name"), element.find("file"),
                     element.find("page"), element.find("data"));
}

} // namespace

// A value that isn't an array gives an empty list, and one bad element doesn't cost the others.
std::vector<CustomStamp> decode(const json::Value *value, std::span<const std::string> repeats) {
  std::vector<CustomStamp> out;
  if (!value || !value->array())
    return out;
  const auto &list = *value->array();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Element 2 is looked up as "/2"; the whole string must match, so an entry for something
    // deeper inside the element has no effect here.
    const std::string at = "/" + std::to_string(i);
    const bool repeated = std::ranges::find(repeats, at) != repeats.end();
    if (auto stamp = read_element(list[i], repeated))
      out.push_back(std::move(*stamp));
  }
  return out;
}

} // namespace folvex_ui::stamps_ui
