// The view: the library parses a copy of the text in place, its tree is walked once with
// parse()'s bounds and messages into fixed-size records, and then it is given back. Names,
// attributes and texts are left where the library put them, inside the copy the view keeps.
#include "folvex/platform/xml_view.h"

#include <cstring>
#include <limits>
#include <new>

#include "folvex/platform/memory.h"
#include "load.h"
#include "pages.h"

namespace folvex_platform::xml {

namespace detail {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// One element or text, in 24 bytes. Links are indices into the view's records, so that the list
// may grow while it is built; records are made in document order, so a node's first child, when
// it has one, is the very next record.
struct Item {
  const char *chars = nullptr; // elements: the qualified name; texts: the text
  std::uint32_t size = 0;      // of chars
  std::uint32_t next = none;   // the next sibling
  std::uint32_t first_attribute = 0;
  // A 1 GiB text holds fewer than 2^28 attributes.
  std::uint32_t attributes : 30 = 0;
  std::uint32_t element : 1 = 0;
  std::uint32_t has_children : 1 = 0;
};
static_assert(sizeof(Item) == 24);

struct Attr {
  const char *name = nullptr;
  const char *value = nullptr;
  std::uint32_t name_size = 0;
  std::uint32_t value_size = 0;
};

// From this size on, a buffer the view fills asks for large pages: faulting in a fresh buffer
// page by page costs more than filling it.
constexpr std::size_t large_buffer = 8u << 20;

// The library's strings end in NUL; texts are at most 1 GiB, so their lengths fit in 32 bits.
inline std::uint32_t length(const char *s) { return static_cast<std::uint32_t>(std::strlen(s)); }

} // namespace detail

using detail::Attr;
using detail::Item;
using detail::length;
using detail::none;

struct View::Impl {
  std::unique_ptr<char[]> text; // the copy the library parsed in place: every string lies here
  std::vector<Item> items;      // in document order
  std::vector<Attr> attrs;
  std::vector<detail::Span> spans; // per item when ranges were asked for (texts: 0..0)
  std::uint32_t first = none;      // the first node of the top level
};

namespace {

// An empty NodeRef reads as a record with nothing in it, as the library's empty nodes do.
const Item no_item;
const Item &item(const void *node) { return node ? *static_cast<const Item *>(node) : no_item; }

bool seen(pugi::xml_node_type type) {
  return type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element;
}

// The library's tree read in document order into the records, with parse()'s bounds and messages.
struct Builder {
  View::Impl &impl;
  const std::vector<detail::Span> *spans = nullptr; // null: no ranges asked for
  std::size_t next_span = 0;
  std::string error;

  // Reads the children of `from`; `first` gets the index of the first record made.
  bool children(pugi::xml_node from, std::size_t depth, std::uint32_t &first) {
    if (depth > max_depth) {
      error = "elements nest deeper than 256 levels";
      return false;
    }
    std::uint32_t previous = none;
    for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling()) {
      const pugi::xml_node_type type = c.type();
      if (!seen(type))
        continue;
      const auto at = static_cast<std::uint32_t>(impl.items.size());
      impl.items.emplace_back();
      if (previous == none)
        first = at;
      else
        impl.items[previous].next = at;
      previous = at;
      if (type != pugi::node_element) {
        Item &text = impl.items[at];
        text.chars = c.value();
        text.size = length(text.chars);
        if (spans)
          impl.spans.emplace_back();
        continue;
      }
      {
        Item &element = impl.items[at];
        element.element = 1;
        element.chars = c.name();
        element.size = length(element.chars);
        element.first_attribute = static_cast<std::uint32_t>(impl.attrs.size());
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
          Attr &out = impl.attrs.emplace_back();
          out.name = a.name();
          out.value = a.value();
          out.name_size = length(out.name);
          out.value_size = length(out.value);
        }
        element.attributes =
            static_cast<std::uint32_t>(impl.attrs.size()) - element.first_attribute;
      }
      if (spans) {
        const detail::Span *span = detail::place(c, *spans, next_span, error);
        if (!span)
          return false;
        impl.spans.push_back(*span);
      }
      std::uint32_t child = none;
      if (!children(c, depth + 1, child))
        return false;
      impl.items[at].has_children = child != none;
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
  return impl_->first == none ? NodeRef() : wrap(&impl_->items[impl_->first]);
}

NodeRef View::root() const {
  for (NodeRef n = first_child(); n; n = n.next_sibling())
    if (n.is_element())
      return n;
  return {};
}

NodeRef::Children View::children() const { return NodeRef::Children(first_child()); }

bool NodeRef::is_element() const { return item(node_).element; }

std::string_view NodeRef::name() const {
  const Item &i = item(node_);
  return i.element ? std::string_view(i.chars, i.size) : std::string_view();
}

std::string_view NodeRef::local_name() const {
  // Names are short: a plain loop beats a call to the library's search.
  const std::string_view n = name();
  for (std::size_t i = 0; i < n.size(); ++i)
    if (n[i] == ':')
      return n.substr(i + 1);
  return n;
}

std::string_view NodeRef::text() const {
  const Item &i = item(node_);
  return i.element ? std::string_view() : std::string_view(i.chars, i.size);
}

std::vector<std::pair<std::string_view, std::string_view>> NodeRef::attributes() const {
  std::vector<std::pair<std::string_view, std::string_view>> out;
  for (Attribute a = first_attribute(); a; a = a.next())
    out.emplace_back(a.name(), a.value());
  return out;
}

NodeRef NodeRef::first_child() const {
  if (!item(node_).has_children)
    return {};
  return view_->wrap(static_cast<const Item *>(node_) + 1);
}

NodeRef NodeRef::next_sibling() const {
  const Item &i = item(node_);
  if (i.next == none)
    return {};
  return view_->wrap(&view_->impl_->items[i.next]);
}

std::optional<std::string_view> NodeRef::attribute(std::string_view exact) const {
  const Item &i = item(node_);
  if (!i.element || i.attributes == 0)
    return std::nullopt;
  // Callers ask for many short names in turn: the length and first byte rule most out.
  const Attr *a = &view_->impl_->attrs[i.first_attribute];
  for (const Attr *end = a + i.attributes; a != end; ++a)
    if (a->name_size == exact.size() && (exact.empty() || a->name[0] == exact[0]) &&
        std::string_view(a->name, a->name_size) == exact)
      return std::string_view(a->value, a->value_size);
  return std::nullopt;
}

NodeRef NodeRef::child(std::string_view local) const {
  // A name that does not end in `local` cannot have it as its local name: most children are
  // passed over on their length and last byte, as callers look up many names in turn.
  const Item &parent = item(node_);
  if (!parent.has_children)
    return {};
  if (local.empty()) {
    for (NodeRef c = first_child(); c; c = c.next_sibling())
      if (c.is_element() && c.local_name().empty())
        return c;
    return {};
  }
  const auto &items = view_->impl_->items;
  const auto first = static_cast<std::uint32_t>(&parent - items.data()) + 1;
  for (std::uint32_t at = first; at != none; at = items[at].next) {
    const Item &c = items[at];
    if (!c.element || c.size < local.size() || c.chars[c.size - 1] != local.back())
      continue;
    const std::string_view name(c.chars, c.size);
    if (!name.ends_with(local))
      continue;
    const std::size_t rest = c.size - local.size();
    // The local name follows the first colon, so the rest may hold one colon, at its end.
    if (rest == 0 ? name.find(':') == std::string_view::npos
                  : name[rest - 1] == ':' && name.find(':') == rest - 1)
      return view_->wrap(&c);
  }
  return {};
}

std::string_view NodeRef::first_text() const {
  const NodeRef first = first_child();
  return first && !first.is_element() ? first.text() : std::string_view();
}

NodeRef::Attribute NodeRef::first_attribute() const {
  const Item &i = item(node_);
  if (!i.element || i.attributes == 0)
    return {};
  return Attribute(&view_->impl_->attrs[i.first_attribute], i.attributes - 1);
}

std::string_view NodeRef::Attribute::name() const {
  const Attr &a = *static_cast<const Attr *>(attr_);
  return {a.name, a.name_size};
}

std::string_view NodeRef::Attribute::value() const {
  const Attr &a = *static_cast<const Attr *>(attr_);
  return {a.value, a.value_size};
}

NodeRef::Attribute NodeRef::Attribute::next() const {
  if (left_ == 0)
    return {};
  return Attribute(static_cast<const Attr *>(attr_) + 1, left_ - 1);
}

std::uint32_t NodeRef::begin() const {
  if (!node_)
    return 0;
  const auto &spans = view_->impl_->spans;
  const auto at = static_cast<std::size_t>(&item(node_) - view_->impl_->items.data());
  return at < spans.size() ? static_cast<std::uint32_t>(spans[at].begin) : 0;
}

std::uint32_t NodeRef::end() const {
  if (!node_)
    return 0;
  const auto &spans = view_->impl_->spans;
  const auto at = static_cast<std::size_t>(&item(node_) - view_->impl_->items.data());
  return at < spans.size() ? static_cast<std::uint32_t>(spans[at].end) : 0;
}

std::expected<View, std::string> read_view(std::string_view text, const Options &options) {
  try {
    auto impl = std::make_unique<View::Impl>();
    detail::Prepass counted;
    {
      // The library's tree lives only in this block, in pages of its own: once read into the
      // records it goes back whole.
      detail::TreePages pages;
      pugi::xml_document doc;
      if (text.size() <= max_text_bytes) {
        impl->text = std::make_unique_for_overwrite<char[]>(text.size() + 1);
        if (text.size() >= detail::large_buffer)
          memory::prefer_large_pages(impl->text.get(), text.size());
        std::memcpy(impl->text.get(), text.data(), text.size());
        impl->text[text.size()] = '\0';
      }
      if (auto refused = detail::load(text, options, doc, counted, impl->text.get()))
        return std::unexpected(std::move(*refused));
      // The pre-pass counted the nodes when asked to: the records are then sized once, rather
      // than grown by copies that each touch fresh pages.
      if (counted.nodes != 0) {
        impl->items.reserve(counted.nodes);
        impl->attrs.reserve(counted.attributes);
        for (const auto &[data, bytes] :
             {std::pair<void *, std::size_t>(impl->items.data(), counted.nodes * sizeof(Item)),
              std::pair<void *, std::size_t>(impl->attrs.data(), counted.attributes * sizeof(Attr))})
          if (bytes >= detail::large_buffer)
            memory::prefer_large_pages(data, bytes);
      }
      Builder builder{*impl, nullptr, 0, {}};
      if (options.ranges)
        builder.spans = &counted.spans;
      if (!builder.children(doc, 0, impl->first))
        return std::unexpected(std::move(builder.error));
    }
    return View(std::move(impl));
  } catch (const std::bad_alloc &) {
    return std::unexpected(std::string("out of memory"));
  } catch (...) {
    return std::unexpected(std::string("the XML reader failed"));
  }
}

} // namespace folvex_platform::xml
