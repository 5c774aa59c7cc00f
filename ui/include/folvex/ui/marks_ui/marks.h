#pragma once
// The page marks dialog (watermark, background, header and footer): its state, which lives for
// the whole run, the rules its rows follow, the edit OK makes and the body.
#include <array>
#include <filesystem>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/marks_ui/page_range.h"

namespace folvex_ui::marks_ui {

// The chosen source file of a watermark or background, read once and shared.
struct SourceFile {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
};

inline constexpr std::string_view bates_placeholder = "<<Bates Number#6#1##>>";
inline constexpr std::size_t right_footer = 5;
inline constexpr std::size_t max_file_page = 10000;  // the source page field's limit
inline constexpr double points_per_inch = 72;

// The page-number and date tokens the header and footer buttons insert.
inline constexpr std::array<std::string_view, 5> page_tokens = {
    "<<1>>", "<<1 of n>>", "<<1/n>>", "<<Page 1>>", "<<Page 1 of n>>"};
inline constexpr std::array<std::string_view, 6> date_tokens = {
    "<<m/d/yyyy>>", "<<mm/dd/yyyy>>", "<<d/m/yyyy>>",
    "<<yyyy-mm-dd>>", "<<m/d/yy>>", "<<mmmm d, yyyy>>"};

struct MarksDraft {
  folvex_edit::HeaderFooter hf;
  folvex_edit::WatermarkSettings watermark;
  folvex_edit::BackgroundSettings background;
  std::optional<SourceFile> file;  // shared by the watermark and the background
  std::size_t file_page = 1;       // of a PDF source, counted from 1
  bool from_file = false;          // the watermark or background comes from `file`
  bool fit = true;                 // the watermark text is fitted to the page
  PageRange range;
  std::size_t focus = 1;           // the header or footer box that takes inserted tokens
  std::size_t page_format = 0;     // into page_tokens
  std::size_t date_format = 0;     // into date_tokens
  bool update = false;             // replaces the marks of the kind instead of adding
};

// Puts the Bates placeholder into the right footer unless one of the six texts already holds
// "<<Bates"; focuses the right footer either way. True when a text was changed.
bool add_bates_placeholder(MarksDraft& draft);
// The settings of a Bates number token, "<<Bates Number#digits#start#prefix#suffix>>".
struct BatesNumber {
  std::size_t digits = 6;
  std::uint64_t start = 1;
  std::string prefix, suffix;
};
inline constexpr std::size_t max_bates_digits = 12;
inline constexpr std::uint64_t max_bates_start = 999999999;
// Where the first Bates token of the six texts stands (slot order), and what it says.
struct BatesToken {
  std::size_t slot = 0, at = 0, length = 0;  // "<<" to ">>" inclusive
  BatesNumber number;
};
std::optional<BatesToken> find_bates(const folvex_edit::HeaderFooter& hf);
// The token for the settings; '#', '<' and '>' are left out of the prefix and the suffix, where
// they would end the token's fields.
std::string bates_token(const BatesNumber& number);
// Writes the settings into the first Bates token; false when the texts hold none.
bool set_bates(folvex_edit::HeaderFooter& hf, const BatesNumber& number);
// Appends the chosen page-number or date token to the focused box.
void insert_page_number(MarksDraft& draft);
void insert_date(MarksDraft& draft);
// A token as its list and the preview show it: without the angle brackets at its ends.
std::string_view token_face(std::string_view token);
// A box text as the preview draws it: every "<<" and ">>" removed, and a Bates token shown as
// the number the first page gets.
std::string preview_text(std::string_view text);
// The watermark text the preview draws: the typed text trimmed, "CONFIDENTIAL" when blank.
std::string watermark_preview(std::string_view text);

// Whether the text holds something other than white space.
bool has_text(std::string_view text);
// The kind has something to apply (OK also needs a page in the range).
bool something_to_apply(const MarksDraft& draft, MarksKind kind);
// Whether the bytes read as a PDF: at least four, beginning "%PDF".
bool is_pdf(const folvex_cos::bytes::SharedBuffer& bytes);
// A margin in inches as its field shows it (two decimals), and the points an entry stores.
double margin_inches(double points);
double margin_points(double inches);

// The one edit OK makes for the kind over the pages of the range.
folvex_engine::Edit edit_for(const MarksDraft& draft, MarksKind kind, std::size_t page_count);
// The notice once that edit went in: "Added the watermark to 10 pages" and the like.
std::string done_text(const folvex_engine::Edit& edit);

}  // namespace folvex_ui::marks_ui

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::marks_ui {

// What one frame of the body answers: OK pressed (confirmed), OK or Cancel pressed (close).
struct BodyAnswer {
  bool confirmed = false;
  bool close = false;
};

// The source-file rows of the watermark or background: "Browse…", the chosen file's name (and
// its page when it is a PDF) and the scale; true when "Browse…" was clicked.
bool file_source(folvex_platform::window::Frame& frame, MarksDraft& draft, MarksKind kind);

// Asks for the source file in the one-file open dialog; the answer is taken only while the
// dialog generation is still the stamp taken here.
void choose_source_file(FolvexApp& app);
// Takes the chosen file into the draft: read as a document file is (regular files only, within
// the limit); a refusal leaves no file chosen.
void take_source_file(MarksDraft& draft, const std::filesystem::path& path);

// One frame of the dialog for the kind over the application's draft and active document.
BodyAnswer body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& t,
                MarksKind kind);

}  // namespace folvex_ui::marks_ui
