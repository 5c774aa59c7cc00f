// The view over the library's tree: the whole text is checked once as parse() checks it while
// copying (nesting depth, each element's place), then nodes are only read on demand.
#include "folvex/platform/xml_view.h"

#include <algorithm>
#include <new>

#include "load.h"

namespace folvex_platform::xml {

struct View::Impl {
  pugi::xml_document doc;
  std::vector<detail::Span> spans; // in start-tag order, so sorted by begin
  bool ranges = false;
};

namespace {

pugi::xml_node as_pugi(void *node) { return pugi::xml_node(static_cast<pugi::xml_node_struct *>(node)); }

bool seen(pugi::xml_node n) {
  const auto type = n.type();
  return type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element;
}

pugi::xml_node seen_from(pugi::xml_node n) {
  while (n && !seen(n))
    n = n.next_sibling();
  return n;
}

// The whole tree walked once in document order with parse()'s bounds and messages.
struct Checker {
  const std::vector<detail::Span> *spans = nullptr; // null: no ranges asked for
  std::size_t next_span = 0;
  std::string error;

  bool children(pugi::xml_node from, std::size_t depth) {
    if (depth > max_depth) {
      error = "elements nest deeper than 256 levels";
      return false;
    }
    for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) {
        if (spans && !detail::place(c, *spans, next_span, error))
          return false;
        if (!children(c, depth + 1))
          return false;
      }
    return true;
  }

};

} // namespace

View::View(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
View::View(View &&) noexcept = default;
View &View::operator=(View &&) noexcept = default;
View::~View() = default;

NodeRef View::first_child() const {
  return wrap(seen_from(impl_->doc.first_child()).internal_object());
}

NodeRef View::root() const {
  for (NodeRef n = first_child(); n; n = n.next_sibling())
    if (n.is_element())
      return n;
  return {};
}

bool NodeRef::is_element() const { return as_pugi(node_).type() == pugi::node_element; }

std::string_view NodeRef::name() const { return as_pugi(node_).name(); }

std::string_view NodeRef::local_name() const {
  const std::string_view n = name();
  const std::size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string_view NodeRef::text() const { return as_pugi(node_).value(); }

std::vector<std::pair<std::string_view, std::string_view>> NodeRef::attributes() const {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (pugi::xml_attribute a = as_pugi(node_).first_attribute(); a; a = a.next_attribute())
    out.emplace_back(a.name(), a.value());
  return out;
}

NodeRef NodeRef::first_child() const {
  return view_->wrap(seen_from(as_pugi(node_).first_child()).internal_object());
}

NodeRef NodeRef::next_sibling() const {
  return view_->wrap(seen_from(as_pugi(node_).next_sibling()).internal_object());
}

// Every element was placed when the view was read, so its start tag is among the spans.
static const detail::Span *span_of(const View::Impl &impl, pugi::xml_node n) {
  if (!impl.ranges)
    return nullptr;
  const std::ptrdiff_t name_at = n.offset_debug();
  if (name_at < 1)
    return nullptr;
  const auto at = std::lower_bound(
      impl.spans.begin(), impl.spans.end(), static_cast<std::size_t>(name_at - 1),
      [](const detail::Span &s, std::size_t begin) { return s.begin < begin; });
  return at != impl.spans.end() && at->begin + 1 == static_cast<std::size_t>(name_at) ? &*at
                                                                                      : nullptr;
}

std::uint32_t NodeRef::begin() const {
  const auto *span = span_of(*view_->impl_, as_pugi(node_));
  return span ? static_cast<std::uint32_t>(span->begin) : 0;
}

std::uint32_t NodeRef::end() const {
  const auto *span = span_of(*view_->impl_, as_pugi(node_));
  return span ? static_cast<std::uint32_t>(span->end) : 0;
}

std::expected<View, std::string> read_view(std::string_view text, const Options &options) {
  try {
    auto impl = std::make_unique<View::Impl>();
    detail::Prepass counted;
    if (auto refused = detail::load(text, options, impl->doc, counted))
      return std::unexpected(std::move(*refused));
    Checker checker;
    if (options.ranges)
      checker.spans = &counted.spans;
    if (!checker.children(impl->doc, 0))
      return std::unexpected(std::move(checker.error));
    impl->spans = std::move(counted.spans);
    impl->ranges = options.ranges;
    return View(std::move(impl));
  } catch (const std::bad_alloc &) {
    return std::unexpected(std::string("out of memory"));
  } catch (...) {
    return std::unexpected(std::string("the XML reader failed"));
  }
}

} // namespace folvex_platform::xml
