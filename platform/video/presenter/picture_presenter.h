#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The RGB picture presenter: a picture, or two side by side, with a caption
// line below, in a window or on the terminal, and the keys the user presses
// meanwhile. It stands beside the VGA display on the same backends; it is
// the only part of the video room that the tools use.
namespace platform {

// An 8-bit RGB picture, top row first, each pixel red, green, blue.
struct ShownPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// What is shown: the restored picture, with the received one beside it
// (left) when asked for, and the caption below; or, before any picture,
// a message in the middle.
struct PictureScene {
    std::optional<ShownPicture> restored;
    std::optional<ShownPicture> received;
    std::string caption;
    std::string message;
};

// What the user asked for.
enum class PresenterKey {
    previous,  // Left
    next,      // Right
    received,  // s: the received picture beside the restored one, or not
    quit,      // q, or the window closed
};

class PicturePresenter {
public:
    virtual ~PicturePresenter() = default;
    // Shows `scene` in place of what was shown.
    virtual void show(const PictureScene& scene) = 0;
    // Handles the window's events or the terminal's keys, waiting up to
    // `timeout` for a key; the keys pressed, in order (none when the time
    // ran out). A window closed is a quit; a display lost (the X server
    // gone) fails with "Device unavailable".
    virtual std::vector<PresenterKey> take_keys(std::chrono::milliseconds timeout) = 0;
    // Closes the window, or gives the terminal's screen back, so that what
    // is written from then on can be read; nothing is shown after. The
    // presenter's end does it too.
    virtual void close() = 0;
};

// Where pictures are shown.
enum class PresenterChoice {
    automatic,  // a window when a graphical display can be reached, else the terminal
    window,
    terminal,
};

// Opens the presenter on the device `choice` asks for, chosen as the VGA
// display chooses (see choose_picture_device). A device that cannot be had
// (no graphical display for a window, standard output no terminal, or a
// terminal that takes no escape sequences such as TERM=dumb) fails with
// "Device unavailable", saying why; `asked_as` names the request in it
// ("--show=window").
std::unique_ptr<PicturePresenter> open_picture_presenter(PresenterChoice choice, std::string_view asked_as);

}  // namespace platform
