// The least a program pays for a window: SDL2's video started on the X
// server of DISPLAY, one window of picmend's size (960 x 720, the 320 x 200
// mode at three times its width, stretched to 4 : 3), one frame of one
// colour put on it through the window's surface, and the window closed and
// the connection left. bench/x_server_reset.sh times it after a pause and
// straight after another run of itself.
#include <SDL.h>
#include <cstdio>

namespace {

constexpr int k_width = 960;
constexpr int k_height = 720;

int fail(const char* what) {
    std::fprintf(stderr, "bare_window: %s: %s\n", what, SDL_GetError());
    return 1;
}

}  // namespace

int main() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail("starting the video");
    }
    SDL_Window* window = SDL_CreateWindow("bare_window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, k_width,
                                          k_height, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        return fail("opening the window");
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return fail("the window's surface");
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 85, 170, 40));
    if (SDL_UpdateWindowSurface(window) != 0) {
        return fail("showing the frame");
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}
