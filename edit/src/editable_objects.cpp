// The objects of one page that can be selected and moved together, with their page-space bounds.
#include <algorithm>

#include "checked_page.h"
#include "folvex/edit/images.h"
#include "image_streams.h"
#include "objects_common.h"

namespace folvex_edit::text {

std::vector<std::pair<std::size_t, const TextBlock*>> selectable_blocks(
    const std::vector<TextBlock>& blocks, const std::vector<TextLine>& lines,
    const std::vector<ContentElement>& elements,
    const std::set<folvex_cos::object::ObjRef>& added_streams) {
  std::vector<std::pair<std::size_t, const TextBlock*>> out;
  for (std::size_t p = 0; p < blocks.size(); ++p) {
    bool in_item = false;
    for (const std::size_t line : blocks[p].lines) {
      if (line >= lines.size() || lines[line].stream >= elements.size()) continue;
      if (objects::detail::is_added_stream(elements[lines[line].stream].element, added_streams)) {
        in_item = true;
        break;
      }
    }
    if (!in_item) out.emplace_back(p, &blocks[p]);
  }
  return out;
}

}  // namespace folvex_edit::text

namespace folvex_edit::objects {

namespace {

// The listing's last checks: no more objects than a group may hold, every box usable.
std::expected<std::vector<EditableObject>, EditError> checked_listing(
    std::vector<EditableObject> out) {
  if (out.size() > max_selectable)
    return std::unexpected(detail::refusal("this page has too many objects to select together"));
  for (const auto& object : out)
    if (!detail::valid_rect(object.rect))
      return std::unexpected(detail::refusal("an object has invalid geometry"));
  return out;
}

// An image the page draws as a selectable object, numbered among the page's images.
EditableObject image_object(const images::PageImage& image, std::size_t index) {
  return EditableObject{std::nullopt, {TargetKind::Image, index}, image.form ? "form" : "image",
                        image.bbox};
}

// A page that can show no text and has no added items holds only images: they are taken as its
// operators are walked, and no list of the operators is made.
std::expected<std::vector<EditableObject>, EditError> image_objects(
    const folvex_cos::document::Document& document, const detail::DecodedPage& decoded,
    std::size_t draws_at_most) {
  std::vector<EditableObject> out;
  out.reserve(std::min(draws_at_most, max_selectable + 1));
  const auto table = images::detail::xobject_table(document, decoded.page.dict);
  std::size_t p = 0;
  const std::function<void(images::PageImage&&)> take = [&](images::PageImage&& image) {
    out.push_back(image_object(image, p++));
  };
  images::detail::DrawnImageWalk walk(document, table, take);
  auto walked = detail::walk_checked(
      decoded.elements,
      [&](std::size_t s, std::size_t i, const folvex_content::Op& op) { walk.step(s, i, op); });
  if (!walked) return std::unexpected(walked.error());
  return checked_listing(std::move(out));
}

}  // namespace

std::expected<std::vector<EditableObject>, EditError> editable_objects(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto decoded = detail::decoded_page(document, page);
  if (!decoded) return std::unexpected(decoded.error());
  const auto items = added::page_added(document, static_cast<std::size_t>(page));
  if (const auto scan = detail::scan_content(decoded->elements);
      items.empty() && !scan.may_show_text)
    return image_objects(document, *decoded, scan.draws_at_most);
  // One decode and one parse of the page serve the added items, the text and the images.
  auto read = detail::checked_page(std::move(*decoded));
  if (!read) return std::unexpected(read.error());
  if (items.size() > max_selectable)
    return std::unexpected(detail::refusal("this page has too many objects to select together"));
  auto placed = detail::placed_items(document, *read, items);
  if (!placed) return std::unexpected(placed.error());
  const auto refs = detail::stream_refs(items);
  text::detail::PageText& page_text = read->text;
  const auto& elements = page_text.elements;
  if (read->shows_text) text::detail::read_lines(document, page_text);
  const auto blocks = text::group_blocks(page_text.lines);
  const auto paragraphs = text::selectable_blocks(blocks, page_text.lines, elements, refs);

  std::vector<EditableObject> out;
  out.reserve(std::min(items.size() + paragraphs.size() + read->draws, max_selectable + 1));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i >= placed->items.size())
      return std::unexpected(detail::refusal("an added item has no placement"));
    const auto* text_box = std::get_if<added::Text>(&items[i].content.value);
    out.push_back(EditableObject{text_box ? std::optional(text_box->text) : std::nullopt,
                                 {TargetKind::AddedItem, i}, text_box ? "text" : "image",
                                 placed->items[i].bounds});
  }
  for (const auto& [p, block] : paragraphs)
    out.push_back(EditableObject{block->text, {TargetKind::Paragraph, p}, "text", block->bbox});
  // The images are taken as they are found, without a list of their full records.
  std::vector<std::span<const folvex_content::Op>> streams;
  streams.reserve(elements.size());
  for (std::size_t s = 0; s < elements.size(); ++s) streams.push_back(read->element_ops(s));
  std::size_t p = 0;
  images::detail::each_drawn_image(
      document, images::detail::xobject_table(document, page_text.page.dict), streams,
      [&](images::PageImage&& image) {
        const std::size_t index = p++;
        if (image.stream < elements.size() &&
            detail::is_added_stream(elements[image.stream].element, refs))
          return;  // a picture moves with its item
        out.push_back(image_object(image, index));
      });
  return checked_listing(std::move(out));
}

}  // namespace folvex_edit::objects
