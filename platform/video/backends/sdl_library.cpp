/*
 * Finds SDL2 at run time and starts its video on the display the environment names.
 * reach_graphical_display() goes from the cheapest check to the dearest: environment, library,
 * then connection, and the first that fails supplies the message. The table of functions is shared
 * by the whole process and filled on the first load_sdl() call; sdl() reads the same table.
 */
#include "platform/video/backends/sdl_library.h"

#include <cstdlib>

#include "platform/host/shared_library.h"

namespace platform {

const SdlLibrary* load_sdl() {
    // These statics are initialised once, in this order, as `found` needs the two before it. A
    // failed load is remembered too, not tried again.
    static SharedLibrary library("libSDL2-2.0.so.0");
    static SdlLibrary functions;
    // The chain stops at the first name not found, leaving later pointers null, so a partly filled
    // table is never handed out.
    static bool found = library.is_loaded() &&
                       library.find("SDL_CreateRGBSurfaceWithFormat", functions.CreateRGBSurfaceWithFormat) &&
                       library.find("SDL_CreateWindow", functions.CreateWindow) &&
                       library.find("SDL_Delay", functions.Delay) &&
                       library.find("SDL_DestroyWindow", functions.DestroyWindow) &&
                       library.find("SDL_FreeSurface", functions.FreeSurface) &&
                       library.find("SDL_GetDisplayUsableBounds", functions.GetDisplayUsableBounds) &&
                       library.find("SDL_GetError", functions.GetError) &&
                       library.find("SDL_GetWindowSurface", functions.GetWindowSurface) &&
                       library.find("SDL_GetWindowWMInfo", functions.GetWindowWMInfo) &&
                       library.find("SDL_InitSubSystem", functions.InitSubSystem) &&
                       library.find("SDL_PollEvent", functions.PollEvent) &&
                       library.find("SDL_QuitSubSystem", functions.QuitSubSystem) &&
                       library.find("SDL_SetHint", functions.SetHint) &&
                       library.find("SDL_SetWindowSize", functions.SetWindowSize) &&
                       library.find("SDL_SetWindowTitle", functions.SetWindowTitle) &&
                       library.find("SDL_UpdateWindowSurface", functions.UpdateWindowSurface) &&
                       library.find("SDL_UpdateWindowSurfaceRects", functions.UpdateWindowSurfaceRects) &&
                       library.find("SDL_UpperBlit", functions.UpperBlit);
    return found ? &functions : nullptr;
}

// Dereferences without a check: call it only where load_sdl() is known to succeed.
const SdlLibrary& sdl() {
    return *load_sdl();
}

std::string graphical_display_named() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset: with DISPLAY="" and WAYLAND_DISPLAY=wayland-0 the
        // result is "WAYLAND_DISPLAY=wayland-0".
        if (value != nullptr && *value != '\0') {
            return std::string(variable) + "=" + value;
        }
    }
    return {};
}

bool connect_sdl_video() {
    // The programs restore the host on signals themselves; SDL must not
    // turn SIGINT and SIGTERM into window events.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only a desktop window will do, never a console framebuffer.
    sdl().SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // The hints come first because SDL reads the driver and signal ones while starting. SDL counts
    // successful starts, so each needs its own QuitSubSystem.
    return sdl().InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool reach_graphical_display(std::string& missing) {
    const std::string display = graphical_display_named();
    if (display.empty()) {
        missing = "there is no graphical display: DISPLAY is unset";
        return false;
    }
    if (load_sdl() == nullptr) {
        missing = "a window needs SDL2 (libSDL2-2.0.so.0), which could not be loaded";
        return false;
    }
    if (!connect_sdl_video()) {
        // sdl() can be used here because the load was checked above.
        missing = "the graphical display " + display + " cannot be reached (" + sdl().GetError() + ")";
        return false;
    }
    return true;
}

}  // namespace platform
