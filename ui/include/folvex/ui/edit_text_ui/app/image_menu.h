#pragma once
// The selected page image's context menu and the requests it leaves for after the pages: the
// replace dialog and saving the image as a file.
namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}
namespace folvex_ui::canvas {
struct DocView;
}

namespace folvex_ui::edit_text_ui {

// Opens the menu when the page body asked for it and draws it while open; a chosen entry
// queues its edit or leaves its request. True when it opened this frame (the page's own menu
// then stays shut).
bool image_menu(FolvexApp& app, canvas::DocView& view, folvex_platform::window::Frame& frame);

// The replace request runs the replace dialog; the save request asks the engine for the image
// as a file and writes it where the user says, or says why it cannot.
void carry_out_image_request(FolvexApp& app, canvas::DocView& view);

}  // namespace folvex_ui::edit_text_ui
