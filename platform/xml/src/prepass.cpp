// One linear pass over the markup, without building anything but the spans it was asked for.
#include "prepass.h"

namespace folvex_platform::xml::detail {

namespace {

// Index one past `close` at or after `from`; the text's size when it never comes.
std::size_t past(std::string_view text, std::size_t from, std::string_view close) {
  const std::size_t at = text.find(close, from);
  return at == std::string_view::npos ? text.size() : at + close.size();
}

// One past the ">" that ends a tag starting at `from`, stepping over quoted values (which may
// hold ">" and "<"); the text's size when the tag never ends. Each "=" outside the quotes, one
// per attribute, is added to `equals`.
std::size_t tag_end(std::string_view text, std::size_t from, std::size_t &equals) {
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '=') {
      ++equals;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return text.size();
}

// One past a declaration's ">", stepping over quoted text and an internal subset in brackets.
std::size_t declaration_end(std::string_view text, std::size_t from) {
  char quote = 0;
  int brackets = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return text.size();
}

} // namespace

Prepass prepass(std::string_view text, std::size_t max_nodes, bool spans) {
  Prepass out;
  std::vector<std::size_t> open; // indices into out.spans of elements not yet closed
  const auto count = [&] { return ++out.nodes, max_nodes != 0 && out.nodes > max_nodes; };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      const std::size_t next = text.find('<', i);
      if (count())
        return out;
      i = next == std::string_view::npos ? text.size() : next;
      continue;
    }
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = past(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      if (count())
        return out;
      i = past(text, i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      i = past(text, i + 2, "?>");
    } else if (rest.starts_with("<!")) {
      if (rest.starts_with("<!DOCTYPE")) {
        out.doctype = true;
        return out;
      }
      i = declaration_end(text, i + 2);
    } else if (rest.starts_with("</")) {
      std::size_t ignored = 0;
      i = tag_end(text, i + 2, ignored);
      if (!open.empty()) {
        out.spans[open.back()].end = i;
        open.pop_back();
      }
    } else {
      if (count())
        return out;
      const std::size_t end = tag_end(text, i + 1, out.attributes);
      if (spans) {
        out.spans.push_back({i, 0});
        if (end >= 2 && text[end - 2] == '/' && text[end - 1] == '>')
          out.spans.back().end = end;
        else
          open.push_back(out.spans.size() - 1);
      }
      i = end;
    }
  }
  return out;
}

} // namespace folvex_platform::xml::detail
