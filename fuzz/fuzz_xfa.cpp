// Reads arbitrary bytes as an XFA document: a PDF's packets are found and their text parsed as
// a template; any other bytes are parsed as packet text directly. A template that reads is laid
// out and written into a document.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/xfa/form_writer.h"
#include "folvex/xfa/layout.h"
#include "folvex/xfa/packets.h"
#include "folvex/xfa/parse.h"

namespace {

// The layout's promises: within its page limit, and every page written.
void lay_out(const folvex_xfa::model::Template &form, folvex_cos::document::Document &doc) {
  auto laid = folvex_xfa::layout::layout(form, nullptr);
  if (!laid)
    return;
  if (laid->pages.empty() || laid->pages.size() > folvex_xfa::layout::max_pages ||
      laid->warnings.size() > 100)
    __builtin_trap();
  auto written = folvex_xfa::pdf::write_form(doc, *laid);
  if (written && written->pages != laid->pages.size())
    __builtin_trap();
}

void parse_text(std::string_view text,
                folvex_cos::document::Document doc = folvex_cos::document::Document::new_empty()) {
  auto parsed = folvex_xfa::parse::parse(text);
  if (!parsed)
    return;
  // The parser's promises: occurrences in order, items bounded, pages at least a point.
  const auto &root = parsed->form.root;
  if (root.initial < root.min || (root.max && *root.max < root.initial))
    __builtin_trap();
  if (root.page_set)
    for (const auto &area : root.page_set->areas)
      if (area.content_areas.empty() || area.width < 1 || area.height < 1)
        __builtin_trap();
  lay_out(parsed->form, doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  if (!bytes.starts_with("%PDF")) {
    parse_text(bytes);
    // The same bytes as one packet in whatever encoding they announce.
    if (auto decoded = folvex_xfa::packets::decode({data, size})) {
      const auto again = folvex_xfa::packets::encode(decoded->first, decoded->second);
      if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        __builtin_trap(); // decode and encode must give back the bytes
    }
    return 0;
  }
  auto buffer = std::make_shared<const folvex_cos::bytes::Buffer>(data, data + size);
  auto doc = folvex_cos::document::Document::open_with_stream_limit(buffer, std::nullopt,
                                                                     std::uint64_t(1) << 26);
  if (!doc)
    return 0;
  auto packets = folvex_xfa::packets::read_packets(*doc);
  if (packets && *packets)
    parse_text((*packets)->text, doc->clone());
  return 0;
}
