// What a push button's script does, recognised from its text without running it.
#include "folvex/forms/af.h"
#include "text_classes.h"

namespace folvex_forms::af {

namespace {

std::optional<std::string> first_text(const std::optional<std::vector<Arg>> &args) {
  if (!args || args->empty())
    return std::nullopt;
  return (*args)[0].string();
}

} // namespace

ButtonAction button_script(std::string_view script) {
  const std::string_view trimmed = text::trim(script);
  if (trimmed.starts_with("this.print(") || trimmed.starts_with("print(") ||
      trimmed.find(";this.print(") != std::string_view::npos ||
      trimmed.find("; this.print(") != std::string_view::npos)
    return ButtonAction{ButtonAction::Named{"Print"}};

  auto reset = call(trimmed, "this.resetForm");
  if (!reset)
    reset = call(trimmed, "resetForm");
  if (reset) {
    ButtonAction::ResetForm r;
    if (!reset->empty()) {
      const Arg &first = (*reset)[0];
      if (first.kind == Arg::Kind::List) {
        for (const Arg &item : first.items)
          if (auto s = item.string())
            r.fields.push_back(std::move(*s));
      } else if (first.kind == Arg::Kind::Str) {
        r.fields.push_back(first.text);
      }
    }
    return ButtonAction{std::move(r)};
  }
  if (auto message = first_text(call(trimmed, "app.alert")))
    return ButtonAction{ButtonAction::Alert{std::move(*message)}};
  if (auto address = first_text(call(trimmed, "app.launchURL")))
    return ButtonAction{ButtonAction::Uri{std::move(*address)}};

  std::string bare;
  folvex_cos::utf8::for_each(trimmed, [&](char32_t c, std::size_t start, std::size_t length) {
    if (!text::is_space(c))
      bare.append(trimmed.substr(start, length));
  });
  while (!bare.empty() && bare.back() == ';')
    bare.pop_back();
  if (bare == "event.target.buttonImportIcon()")
    return ButtonAction{ButtonAction::ImportIcon{}};
  if (bare == "pageNum++" || bare == "this.pageNum++")
    return ButtonAction{ButtonAction::Named{"NextPage"}};
  if (bare == "pageNum--" || bare == "this.pageNum--")
    return ButtonAction{ButtonAction::Named{"PrevPage"}};
  if (bare == "this.pageNum=0")
    return ButtonAction{ButtonAction::Named{"FirstPage"}};
  return ButtonAction{ButtonAction::JavaScript{std::string(trimmed)}};
}

} // namespace folvex_forms::af
