/*
 * Translates the presenter choice into a picture device, lets choose_picture_device settle it, and
 * builds the matching presenter or fails with the reason it was given.
 */
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/video/display.h"
#include "platform/video/presenter/presenter_devices.h"

namespace platform {

void throw_device_missing(const std::string& missing) {
    throw DosError(messages::k_device_unavailable, "showing the restored pictures", missing);
}

std::unique_ptr<PicturePresenter> open_picture_presenter(PresenterChoice choice, std::string_view asked_as) {
    // Stays empty for the automatic choice, which leaves the decision to choose_picture_device.
    // `missing` is used only when no device comes back.
    std::optional<PictureDevice> asked;
    if (choice == PresenterChoice::window) {
        asked = PictureDevice::window;
    } else if (choice == PresenterChoice::terminal) {
        asked = PictureDevice::terminal;
    }
    std::string missing;
    const std::optional<PictureDevice> device = choose_picture_device(asked, asked_as, missing);
    if (!device) {
        throw_device_missing(missing);
    }
    return *device == PictureDevice::window ? make_window_presenter() : make_terminal_presenter();
}

}  // namespace platform
