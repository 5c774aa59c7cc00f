#pragma once
// The bodies of the page dialogs the hub draws (private to folvex_ui), and the rules of their
// texts worth reaching directly.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/files/types.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::dialogs {

// How many files the split of n pages before the given points (or every `every` pages, when
// `points` is empty and `every` is set) makes.
std::size_t split_files(std::size_t pages, std::size_t every, std::span<const std::size_t> points);
// "Creates {f} files from {n} pages." and its one-file form.
std::string split_count_text(std::size_t files, std::size_t pages);

// The Number pages preview: "A-1, A-2 … A-8", a single label for a one-page range.
std::string number_preview(std::string_view prefix, std::uint8_t style, std::uint32_t start,
                           std::size_t first, std::size_t last);

// The print dialog: its body over the application's print choices and the sheet preview.
void print_body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                DialogOutcome& out);
void number_pages_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                       const theme::Tokens& tokens, DialogOutcome& out);
void replace_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                  const theme::Tokens& tokens, DialogOutcome& out);
void rotate_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                 const theme::Tokens& tokens, DialogOutcome& out);
// The certificate viewer over the application's viewer state; closes at once without one.
void certificate_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                      const theme::Tokens& tokens, DialogOutcome& out);
void duplicate_field_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                          const theme::Tokens& tokens, DialogOutcome& out);

}  // namespace folvex_ui::dialogs
