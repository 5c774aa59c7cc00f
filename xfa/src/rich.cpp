// Formatted text: XHTML paragraphs, line breaks and styled spans become runs.
#include <charconv>

#include "parse_steps.h"
#include "text_readers.h"

namespace folvex_xfa::parse {

namespace {

using model::HAlign;
using model::Paragraph;
using model::Run;

// Flattens an element's XHTML subtree into paragraphs of styled runs. parse_rich starts walk with
// an unset Style; walk goes down the tree, handing on copies of the style changed by the nodes it
// passes, and appends to one shared Built, whose last paragraph takes the next run. Paragraphs are
// opened freely on the way, empty ones too, and parse_rich filters them at the end, once it is
// known what they hold.
struct Style {
  std::optional<double> size;
  std::optional<bool> bold, italic, underline;
};

// The two vectors run in parallel: open_paragraph grows both, and parse_rich reads them by one
// index.
struct Built {
  std::vector<Paragraph> paragraphs;
  std::vector<bool> line_break; // one per paragraph: opened by a "br"
};

// Calls f(name, value) for each "name: value" declaration of a style attribute, both trimmed.
template <typename F> void each_declaration(std::string_view style, F &&f) {
  while (!style.empty()) {
    const std::size_t semi = style.find(';');
    // Without a semicolon substr takes the whole rest, so the last declaration needs none.
    const std::string_view decl = style.substr(0, semi);
    style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
    const std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos)
      continue;
    f(folvex_xfa::detail::trim(decl.substr(0, colon)),
      folvex_xfa::detail::trim(decl.substr(colon + 1)));
  }
}

// A number counts when it fills the whole text and is at least 600: "700" and "+700" are bold,
// "500", "bolder" and "700.5" are not.
bool bold_weight(std::string_view v) {
  if (v == "bold")
    return true;
  if (v.starts_with('+'))
    v.remove_prefix(1);
  if (v.empty() || v.front() < '0' || v.front() > '9')
    return false;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  return ec == std::errc() && end == v.data() + v.size() && n >= 600;
}

Style styled(const Style &parent, std::optional<std::string_view> style) {
  Style out = parent;
  if (!style)
    return out;
  each_declaration(*style, [&](std::string_view name, std::string_view value) {
    if (name == "font-size") {
      const auto size = measure(value);
      // A size that is unreadable or not positive clears the inherited one instead of keeping it.
      out.size = size && *size > 0 ? size : std::nullopt;
    } else if (name == "font-style") {
      // Another value, such as "normal", stores false and so ends an inherited italic.
      out.italic = value == "italic" || value == "oblique";
    } else if (name == "font-weight") {
      out.bold = bold_weight(value);
    } else if (name == "text-decoration") {
      out.underline = value.find("underline") != std::string_view::npos;
    }
  });
  return out;
}

std::optional<HAlign> paragraph_align(std::optional<std::string_view> style) {
  std::optional<HAlign> out;
  if (style)
    each_declaration(*style, [&](std::string_view name, std::string_view value) {
      // The first alignment read wins, while in styled a later declaration replaces an earlier
      // one.
      if (!out && name == "text-align")
        out = HAlign::parse(value);
    });
  return out;
}

void open_paragraph(Built &built, std::optional<HAlign> align, bool line_break) {
  built.paragraphs.push_back({{}, align});
  built.line_break.push_back(line_break);
}

void push_run(Built &built, Run run) {
  // Text may come before any "p", and back() needs a paragraph to exist.
  if (built.paragraphs.empty())
    open_paragraph(built, std::nullopt, false);
  built.paragraphs.back().runs.push_back(std::move(run));
}

Run run_of(const Style &style) {
  Run run;
  run.size = style.size;
  run.bold = style.bold;
  run.italic = style.italic;
  run.underline = style.underline;
  return run;
}

void walk(const Element &element, const Style &style, Built &built, int depth) {
  if (depth > max_depth)
    return;
  for (const Element &node : element.children()) {
    if (!node.is_element()) {
      if (!node.text().empty()) {
        Run run = run_of(style);
        run.text = node.text();
        push_run(built, std::move(run));
      }
      continue;
    }
    const std::string_view name = node.local_name();
    const auto style_attr = detail::attr(node, "style");
    if (name == "p") {
      open_paragraph(built, paragraph_align(style_attr), false);
      walk(node, styled(style, style_attr), built, depth + 1);
      // Text after the "p" must not join it; if none follows, this paragraph stays empty and
      // parse_rich drops it.
      open_paragraph(built, std::nullopt, false);
    } else if (name == "br") {
      open_paragraph(built, std::nullopt, true);
    } else if (name == "span" || name == "font" || name == "div" || name == "a" || name == "b" ||
               name == "i" || name == "u") {
      Style own = styled(style, style_attr);
      // Set after the style attribute, so the tag wins: a "b" with "font-weight:normal" is still
      // bold.
      if (name == "b")
        own.bold = true;
      else if (name == "i")
        own.italic = true;
      else if (name == "u")
        own.underline = true;
      for (auto a = node.first_attribute(); a; a = a.next()) {
        const std::string_view key = a.name();
        const std::size_t colon = key.find(':');
        if (key.substr(colon == std::string::npos ? 0 : colon + 1) != "embed")
          continue;
        // The embed run has no text and stands before the node's own content; "#f1" is stored as
        // "f1".
        Run run = run_of(own);
        std::string_view ref = a.value();
        while (ref.starts_with('#'))
          ref.remove_prefix(1);
        run.embed = std::string(ref);
        push_run(built, std::move(run));
        break;
      }
      walk(node, own, built, depth + 1);
    } else {
      // An unlisted element adds no style, not even from its own style attribute, but its content
      // is kept.
      walk(node, style, built, depth + 1);
    }
  }
}

bool has_text(const std::string &text) {
  for (char c : text)
    if (!folvex_xfa::detail::is_blank(c))
      return true;
  return false;
}

bool shows_something(const Paragraph &p) {
  for (const Run &run : p.runs)
    if (run.embed || has_text(run.text))
      return true;
  return false;
}

} // namespace

model::RichText parse_rich(const Element &element) {
  Built built;
  walk(element, Style{}, built, 0);
  model::RichText out;
  // Empty "br" paragraphs are blank lines and stay: "a", two breaks and "b" give three paragraphs,
  // the middle one empty.
  for (std::size_t i = 0; i < built.paragraphs.size(); ++i)
    if (built.line_break[i] || shows_something(built.paragraphs[i]))
      out.paragraphs.push_back(std::move(built.paragraphs[i]));
  // Breaks at the end go all the same: "a" and one break give one paragraph.
  while (!out.paragraphs.empty() && !shows_something(out.paragraphs.back()))
    out.paragraphs.pop_back();
  return out;
}

} // namespace folvex_xfa::parse
