// Shared by parse() and read_view(): the same refusals in the same order, so that both answer
// a text alike.
#include "load.h"

#include "pages.h"

namespace folvex_platform::xml::detail {

std::optional<std::string> load(std::string_view text, const Options &options,
                                pugi::xml_document &doc, Prepass &counted, char *in_place) {
  // Must stay first: read_view() makes no copy of an oversized text, so in_place is null here.
  if (text.size() > max_text_bytes)
    return std::string("the text is larger than 1073741824 bytes");
  if (options.refuse_nul && text.find('\0') != std::string_view::npos)
    return std::string("the XML holds a NUL character");
  // Without a node limit or ranges the scan is skipped and counted keeps its zeros, so read_view()
  // reserves nothing from it.
  if (options.max_nodes != 0 || options.ranges) {
    counted = prepass(text, options.max_nodes, options.ranges);
    if (counted.doctype)
      return std::string("a document type declaration is not accepted");
    if (options.max_nodes != 0 && counted.nodes > options.max_nodes)
      return "the XML holds more than " + std::to_string(options.max_nodes) + " nodes";
  }
  // Has to precede the load, so that the tree's pages come from the thread's current TreePages.
  route_library_memory();
  // White space between tags is kept as text: a value element may hold only blanks.
  const unsigned flags = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata;
  const pugi::xml_parse_result result =
      in_place ? doc.load_buffer_inplace(in_place, text.size(), flags, pugi::encoding_utf8)
               : doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  if (!result)
    return std::string(result.description()) + " at byte " + std::to_string(result.offset);
  // Catches the declaration when the pre-pass was skipped; parse_doctype makes the library keep it
  // as a node instead of dropping it.
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
    if (node.type() == pugi::node_doctype)
      return std::string("a document type declaration is not accepted");
  return std::nullopt;
}

const Span *place(pugi::xml_node element, const std::vector<Span> &spans, std::size_t &next,
                  std::string &error) {
  const std::ptrdiff_t name_at = element.offset_debug();
  // In "<a><b/></a>" the b element has its name at 4 and its span begins at 3, so 4 == 3 + 1
  // matches. The test for name_at < 1 comes before the cast, which would turn a negative offset
  // into a huge one.
  if (next >= spans.size() || name_at < 1 ||
      static_cast<std::size_t>(name_at) != spans[next].begin + 1 || spans[next].end == 0) {
    error = "the element at byte " + std::to_string(name_at < 1 ? 0 : name_at - 1) +
            " could not be placed in the text";
    return nullptr;
  }
  // Advances only on a match, so elements must be passed in document order, each once.
  return &spans[next++];
}

} // namespace folvex_platform::xml::detail
