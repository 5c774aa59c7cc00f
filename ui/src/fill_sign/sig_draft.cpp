// The draft of the signature pad: made new or from the saved value, and saved back.
#include "folvex/ui/fill_sign/saved_sig.h"

#include "base/utf8.h"

namespace folvex_ui::fill_sign {

// Fills the signature pad's draft and turns it back into a value to save. new_draft starts from a
// name, trimmed for a signature and cut to each word's first character for initials ("anna de
// Vries" gives "adV"), while from_saved_sig starts from a stored value. The flags image_mode and
// draw hold the mode; tab reads them, and saved and can_apply use only the field that belongs to
// that tab.
SigDraft SigDraft::new_draft(bool initials, std::string_view name) {
  SigDraft draft;
  draft.initials = initials;
  if (!initials) {
    draft.text = std::string(text::trim_white_space(name));
    return draft;
  }
  bool word_start = true;
  std::size_t i = 0;
  char32_t c = 0;
  while (i < name.size()) {
    const std::size_t start = i;
    if (!utf8::next(name, i, c)) c = U'\uFFFD';  // kept as a character
    if (utf8::is_white_space(c)) {
      word_start = true;
      continue;
    }
    // The whole character as written, its case unchanged.
    if (word_start) draft.text.append(name.substr(start, i - start));
    word_start = false;
  }
  return draft;
}

SigDraft SigDraft::from_saved_sig(bool initials, const SavedSig& saved) {
  SigDraft draft;
  draft.initials = initials;
  draft.from_saved = true;
  if (const auto* d = std::get_if<SavedSig::Drawn>(&saved.value)) {
    draft.strokes = d->strokes;
    draft.draw = true;
  } else if (const auto* t = std::get_if<SavedSig::Typed>(&saved.value)) {
    draft.text = t->text;
  } else {
    draft.image = std::get<SavedSig::Image>(saved.value).image;
    draft.image_mode = true;
  }
  return draft;
}

SigDraft::Tab SigDraft::tab() const {
  // The picture mode wins even if draw is also set.
  if (image_mode) return Tab::Image;
  return draw ? Tab::Draw : Tab::Type;
}

// Does not check for empty text or strokes; can_apply is the test for that.
std::optional<SavedSig> SigDraft::saved() const {
  switch (tab()) {
    case Tab::Image:
      if (!image) return std::nullopt;
      return SavedSig{SavedSig::Image{*image}};
    case Tab::Draw: return SavedSig{SavedSig::Drawn{strokes}};
    case Tab::Type: return SavedSig{SavedSig::Typed{std::string(text::trim_white_space(text))}};
  }
  return std::nullopt;
}

bool SigDraft::can_apply() const {
  switch (tab()) {
    case Tab::Image: return image.has_value();
    case Tab::Draw:
      // One stroke of two points is enough; single points alone make no line.
      for (const auto& s : strokes)
        if (s.size() >= 2) return true;
      return false;
    case Tab::Type: {
      if (text::is_blank(text)) return false;
      std::size_t chars = 0;
      // Counts characters by skipping UTF-8 continuation bytes, so a two-byte letter counts once,
      // as in script_preview.
      for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
      return chars <= max_typed_chars;
    }
  }
  return false;
}

}  // namespace folvex_ui::fill_sign
