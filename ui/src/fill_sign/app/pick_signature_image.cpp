// Importing a picture into the signature pad: the dialog, the read and the checks.
#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "folvex/ui/fill_sign/app/pad.h"

namespace folvex_ui {

namespace {
constexpr std::uint8_t white_threshold = 245;  // this light or lighter becomes transparent
constexpr std::uint8_t white_softness = 35;    // opacity fades in over these levels below it
}  // namespace

void FolvexApp::pick_signature_image() {
  const std::uint64_t generation = dialog_generation;
  const bool initials = drafts.signature.initials;
  auto then = ask_one([generation, initials](FolvexApp& app, std::filesystem::path path) {
    // An answer for a pad that closed, was opened again for the other slot or gave way to
    // another dialog is not this pad's.
    if (!app.dialog || app.dialog->kind != Dialog::Kind::Signature ||
        app.dialog_generation != generation || app.drafts.signature.initials != initials)
      return;
    auto fail = [&app](std::string_view e) {
      app.notify_fmt("Couldn't import the signature image: {e}", {{"e", std::string(e)}});
    };
    // A FIFO or a device would block the window: regular files only, opened without blocking.
    auto bytes = read_regular_file(path, fill_sign::max_image_read, true);
    if (!bytes) {
      if (bytes.error().starts_with("the file is larger"))
        return fail(folvex_engine::signature_image::SignatureImageError{
            folvex_engine::signature_image::SignatureImageError::TooLarge{}}
                        .message());
      return fail(fmt::format("Couldn't read the signature image: {}", bytes.error()));
    }
    auto image = fill_sign::import_signature_image(**bytes);
    if (!image) return fail(image.error());
    app.drafts.signature.image = std::move(*image);
    app.toast.reset();
  });
  if (preset_answer_list) {
    // The scripted answers of tests come at the next frame, as a dialog's would.
    if (!claim_file_dialog()) return;
    pickers.deliver(pickers::guard_for(*this, std::nullopt), *preset_answer_list, std::move(then));
    return;
  }
  ask(pickers::request_for(pickers::Use::SignatureImage), std::nullopt, std::move(then));
}

}  // namespace folvex_ui

namespace folvex_ui::fill_sign {

std::expected<SignatureImage, std::string> import_signature_image(
    std::span<const std::uint8_t> bytes) {
  auto image = SignatureImage::from_bytes(bytes);
  if (!image) return std::unexpected(image.error().message());
  auto clear = image->remove_white_background(white_threshold, white_softness);
  if (!clear) return std::unexpected(clear.error().message());
  return std::move(*clear);
}

}  // namespace folvex_ui::fill_sign
