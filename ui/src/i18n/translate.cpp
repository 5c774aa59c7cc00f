/*
 * Looks up interface text in the current language's catalog or in one the caller passes, and falls
 * back to the English source when there is no translation. fmt fills named placeholders after the
 * lookup, so a translation may move them within the sentence. Menu, undo and redo labels arrive as
 * finished English text; command_label and action_label split off known prefixes, translate the
 * pattern and put the variable part back.
 */
#include <algorithm>

#include <fmt/format.h>

#include "folvex/platform/icu.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::i18n {
namespace {

const catalog::Catalog& current_catalog() { return CURRENT.info().catalog(); }

// The prefixes passed in end with a space, so plain "Undo" does not match "Undo " and is
// translated as a whole label.
std::optional<std::string_view> rest_after(std::string_view label, std::string_view prefix) {
  if (!label.starts_with(prefix)) return std::nullopt;
  return label.substr(prefix.size());
}

// The translated name of a document property that "Change {key}" names.
std::optional<std::string_view> translated_property(std::string_view name) {
  if (name == "Title") return t("Title");
  if (name == "Author") return t("Author");
  if (name == "Subject") return t("Subject");
  if (name == "Creator") return t("Creator");
  if (name == "Keywords") return t("Keywords");
  if (name == "Producer") return t("Producer");
  return std::nullopt;
}

}  // namespace

// The result may be source itself, so the caller must keep source alive as long as the view.
std::string_view t(const catalog::Catalog& catalog, std::string_view source) {
  if (auto translation = catalog.plain(source)) return *translation;
  return source;
}

std::string_view t(std::string_view source) { return t(current_catalog(), source); }

// Tries the entry for this context, then the plain entry, then the source text.
std::string_view tr_ctx(const catalog::Catalog& catalog, std::string_view context,
                        std::string_view source) {
  if (auto translation = catalog.contextual(context, source)) return *translation;
  return t(catalog, source);
}

std::string_view tr_ctx(std::string_view context, std::string_view source) {
  return tr_ctx(current_catalog(), context, source);
}

// Unlike tr_ctx, this does not try the plain entry: a key keeps its English name rather than
// taking a translation meant for the same word elsewhere.
std::string_view key_name(const catalog::Catalog& catalog, std::string_view name) {
  if (auto translation = catalog.contextual("key", name)) return *translation;
  return name;
}

std::string_view key_name(std::string_view name) { return key_name(current_catalog(), name); }

// Works in one pass and does not scan inserted values again, so a file name containing "{n}" stays
// as it is. "of {name}" with name = 12 gives "of 12".
std::string fmt(std::string_view template_text, std::span<const FmtArg> args) {
  std::string out;
  out.reserve(template_text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = template_text.find('{', pos);
    if (open == std::string_view::npos) {
      out.append(template_text.substr(pos));
      return out;
    }
    out.append(template_text.substr(pos, open - pos));
    const std::size_t close = template_text.find('}', open + 1);
    // An opening brace without a closing one is copied with the rest of the text.
    if (close == std::string_view::npos) {
      out.append(template_text.substr(open));
      return out;
    }
    const std::string_view name = template_text.substr(open + 1, close - open - 1);
    const auto arg =
        std::find_if(args.begin(), args.end(), [&](const FmtArg& a) { return a.first == name; });
    if (arg != args.end()) {
      out.append(arg->second);
    } else {
      // An unknown placeholder stays visible, braces included.
      out.append(template_text.substr(open, close - open + 1));
    }
    pos = close + 1;
  }
}

std::string fmt(std::string_view template_text, std::initializer_list<FmtArg> args) {
  return fmt(template_text, std::span<const FmtArg>(args.begin(), args.size()));
}

std::string trn(const catalog::Catalog& catalog, PluralRule rule, std::uint64_t count,
                std::string_view one, std::string_view other) {
  std::string key;
  key.reserve(one.size() + 1 + other.size());
  // Plural entries are keyed by both English forms joined with "|", so changing either form in the
  // code loses the translation.
  key.append(one).append("|").append(other);
  const auto forms = catalog.plural_forms(key);
  std::string_view chosen;
  if (!forms.empty()) {
    // The clamp keeps the index in range when an entry has fewer forms than the rule can return:
    // index 2 with two forms uses the last one.
    chosen = forms[std::min(rule(count), forms.size() - 1)];
  } else {
    // Without a translation the text is English, so the English rule applies whatever rule was
    // passed.
    chosen = count == 1 ? one : other;
  }
  const std::string digits = fmt::format("{}", count);
  return fmt(chosen, {{"n", digits}});
}

std::string trn(Lang lang, std::uint64_t count, std::string_view one, std::string_view other) {
  return trn(lang.info().catalog(), lang.info().plural, count, one, other);
}

std::string menu_label(std::string_view command_id, std::string_view english_label) {
  // A label stored under the command's id wins over a translation of its English text.
  if (auto label = current_catalog().id_label(command_id)) return std::string(*label);
  return command_label(english_label);
}

std::string command_label(std::string_view english_label) {
  const catalog::Catalog& catalog = current_catalog();
  if (auto rest = rest_after(english_label, "Undo ")) {
    const std::string action = action_label(*rest);
    // Uses plain rather than t() so that a missing pattern is noticed; "Undo" and the action are
    // then translated separately and joined with a space.
    if (auto label = catalog.plain("Undo {action}")) return fmt(*label, {{"action", action}});
    return fmt::format("{} {}", t("Undo"), action);
  }
  if (auto rest = rest_after(english_label, "Redo ")) {
    const std::string action = action_label(*rest);
    if (auto label = catalog.plain("Redo {action}")) return fmt(*label, {{"action", action}});
    return fmt::format("{} {}", t("Redo"), action);
  }
  return std::string(t(english_label));
}

std::string action_label(std::string_view english_label) {
  // Labels that end in a file or field name: the name stays as it is.
  if (auto name = rest_after(english_label, "Insert pages from "))
    return fmt(t("Insert pages from {name}"), {{"name", *name}});
  if (auto name = rest_after(english_label, "Fill in "))
    return fmt(t("Fill in {name}"), {{"name", *name}});
  if (auto name = rest_after(english_label, "Set the image of "))
    return fmt(t("Set the image of {name}"), {{"name", *name}});
  if (auto name = rest_after(english_label, "Edit script of "))
    return fmt(t("Edit script of {name}"), {{"name", *name}});
  if (auto name = rest_after(english_label, "Import "))
    return fmt(t("Import {name}"), {{"name", *name}});
  // A name that is not one of the known properties falls through to a lookup of the whole label.
  if (auto key = rest_after(english_label, "Change "))
    if (auto property = translated_property(*key))
      return fmt(t("Change {key}"), {{"key", *property}});
  return std::string(t(english_label));
}

std::string in_sentence(std::string_view label) {
  // German nouns keep their capitals inside a sentence.
  if (CURRENT.info().code == "de") return std::string(label);
  // If lowercasing fails, the label is returned as it was.
  auto lower = folvex_platform::icu::to_lower(label);
  if (!lower) return std::string(label);
  return std::move(*lower);
}

}  // namespace folvex_ui::i18n
