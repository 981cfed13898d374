/*
 * Shows picture scenes in an SDL2 window and turns its events into presenter keys. show sizes the
 * window to the scene, keeps a copy and draws it; take_keys polls events, which may redraw that
 * copy, until a key arrives or the time runs out. The video subsystem must be running before
 * construction, and close shuts it down. m_lost, set from outside through its address, stops
 * drawing and polling once the X connection is gone.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/video/backends/sdl_library.h"
#include "platform/video/backends/x_connection.h"
#include "platform/video/presenter/presenter_devices.h"
#include "platform/video/presenter/scene_frame.h"

namespace platform {

namespace {

// How often a wait for a key looks at the window's events.
constexpr Uint32 k_wait_poll_ms = 10;

// The pictures in an SDL2 window whose size follows the scene: the largest
// whole scale that the desktop holds, the window resized when the scene
// changes its shape (the received picture shown beside, or not).
class WindowPresenter final : public PicturePresenter {
public:
    // The graphical display has been reached (choose_picture_device).
    WindowPresenter() {
        SDL_Rect usable{};
        if (sdl().GetDisplayUsableBounds(0, &usable) == 0) {
            // Leave a tenth of the height for the window's frame and the panels.
            m_usable_width = usable.w;
            // A usable height of 1080 leaves 972. If the bounds cannot be read, the members keep
            // their defaults.
            m_usable_height = usable.h * 9 / 10;
        }
        // Needs the usable size from above. m_width and m_height stay 0 here, so the first show
        // sets the window's size in any case.
        const auto [width, height] = wanted_size(PictureScene{});
        m_window = sdl().CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      width, height, SDL_WINDOW_SHOWN);
        if (m_window == nullptr) {
            // The reason is copied before the subsystem is shut down, as later SDL calls may
            // change it. The shutdown has to happen here because a constructor that throws gets no
            // destructor call.
            const std::string reason = sdl().GetError();
            sdl().QuitSubSystem(SDL_INIT_VIDEO);
            throw_device_missing("no window could be opened (" + reason + ")");
        }
        SDL_SysWMinfo info;
        // SDL reads the version from the struct to know its layout, so it must be filled in before
        // the call.
        SDL_VERSION(&info.version);
        if (sdl().GetWindowWMInfo(m_window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
            // The watch receives the address of m_lost, so the presenter must stay where it is in
            // memory; the deleted copy operations rule out moves as well.
            watch_x_connection(info.info.x11.display, &m_lost);
        }
    }

    ~WindowPresenter() override { close(); }

    void close() override {
        if (m_window == nullptr) {
            return;
        }
        if (!m_lost) {
            // A lost connection is left alone: SDL would only talk to a dead
            // socket, and the process ends soon.
            sdl().DestroyWindow(m_window);
            sdl().QuitSubSystem(SDL_INIT_VIDEO);
        }
        // Cleared even after a lost connection, since a null window is what marks the presenter as
        // closed for the other methods.
        m_window = nullptr;
    }
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    void show(const PictureScene& scene) override {
        if (m_lost || m_window == nullptr) {
            return;
        }
        const auto [width, height] = wanted_size(scene);
        if (width != m_width || height != m_height) {
            sdl().SetWindowSize(m_window, width, height);
            m_width = width;
            m_height = height;
        }
        // Kept as a copy because a later expose or resize event draws it again, when the caller's
        // scene may be gone.
        m_scene = scene;
        draw();
    }

    std::vector<PresenterKey> take_keys(std::chrono::milliseconds timeout) override {
        std::vector<PresenterKey> keys;
        if (m_window == nullptr) {
            return keys;
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // Events are handled before the clock is checked, so a timeout of 0 still makes one
            // full pass. With 25 ms the passes come at about 0, 10, 20 and 30 ms, so the wait can
            // overshoot by one poll step.
            handle_events(keys);
            if (m_lost) {
                // Keys gathered in the same pass are lost with the throw.
                throw DosError(messages::k_device_unavailable, "showing the restored pictures",
                               "the display was lost (the X server ended or closed the window)");
            }
            if (!keys.empty() || std::chrono::steady_clock::now() >= deadline) {
                return keys;
            }
            sdl().Delay(k_wait_poll_ms);
        }
    }

private:
    // The scale is fitted to the usable area, and the caption's height is added to the scaled
    // pictures afterwards.
    std::pair<int, int> wanted_size(const PictureScene& scene) const {
        const int scale = fitting_scale(scene, m_usable_width, m_usable_height);
        const auto [width, height] = pictures_size(scene, scale);
        return {width, height + k_caption_height};
    }

    void draw() {
        // Fetched anew for each drawing, because a resize makes the earlier window surface
        // invalid.
        SDL_Surface* surface = sdl().GetWindowSurface(m_window);
        if (surface == nullptr) {
            return;
        }
        // The frame takes the surface's actual size, which can differ from the one asked for. The
        // last argument is true here, while the terminal presenter passes false and writes its
        // caption as text.
        const RgbFrame frame = draw_scene(m_scene, surface->w, surface->h, true);
        SDL_Surface* shown = sdl().CreateRGBSurfaceWithFormat(0, frame.width, frame.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (shown == nullptr) {
            return;
        }
        auto* pixels = static_cast<std::uint8_t*>(shown->pixels);
        for (int y = 0; y < frame.height; ++y) {
            // Rows are reached through pitch, the row length in bytes, which may be larger than
            // width * 4.
            auto* out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * shown->pitch);
            for (int x = 0; x < frame.width; ++x) {
                // 0x123456 becomes 0xFF123456. The alpha must be full, as SDL blends surfaces that
                // have an alpha channel and would leave pixels of alpha 0 out.
                out[x] = 0xFF000000u | frame.at(x, y);
            }
        }
        // The blit converts to the window's pixel format; nothing is visible until
        // UpdateWindowSurface.
        sdl().UpperBlit(shown, nullptr, surface, nullptr);
        sdl().FreeSurface(shown);
        sdl().UpdateWindowSurface(m_window);
    }

    void handle_events(std::vector<PresenterKey>& keys) {
        SDL_Event event;
        // Empties the queue, adding keys in the order of their events, and looks at m_lost before
        // each poll.
        while (!m_lost && sdl().PollEvent(&event) != 0) {
            if (event.type == SDL_KEYDOWN) {
                switch (event.key.keysym.sym) {
                case SDLK_LEFT: keys.push_back(PresenterKey::previous); break;
                case SDLK_RIGHT: keys.push_back(PresenterKey::next); break;
                case SDLK_s: keys.push_back(PresenterKey::received); break;
                case SDLK_q: keys.push_back(PresenterKey::quit); break;
                default: break;
                }
            } else if (event.type == SDL_WINDOWEVENT) {
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    keys.push_back(PresenterKey::quit);
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    draw();
                }
            } else if (event.type == SDL_QUIT) {
                // SDL also sends this after the last window is closed, so one click can add quit
                // twice.
                keys.push_back(PresenterKey::quit);
            }
        }
    }

    SDL_Window* m_window = nullptr;
    int m_usable_width = 1024;
    int m_usable_height = 691;
    int m_width = 0;
    int m_height = 0;
    PictureScene m_scene;
    // Atomic because it is changed from outside this class while the methods here read it.
    std::atomic<bool> m_lost{false};
};

}  // namespace

std::unique_ptr<PicturePresenter> make_window_presenter() {
    return std::make_unique<WindowPresenter>();
}

}  // namespace platform
