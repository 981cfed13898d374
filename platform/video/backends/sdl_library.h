#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <string>

namespace platform {

// SDL2's functions, found in the library when a window is first asked for:
// a run that opens no window never loads it. Used by the VGA window and by
// the picture presenter's window alike.
struct SdlLibrary {
    decltype(&::SDL_CreateRGBSurfaceWithFormat) CreateRGBSurfaceWithFormat = nullptr;
    decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&::SDL_Delay) Delay = nullptr;
    decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&::SDL_FreeSurface) FreeSurface = nullptr;
    decltype(&::SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_GetWindowSurface) GetWindowSurface = nullptr;
    decltype(&::SDL_GetWindowWMInfo) GetWindowWMInfo = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_PollEvent) PollEvent = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_SetWindowSize) SetWindowSize = nullptr;
    decltype(&::SDL_SetWindowTitle) SetWindowTitle = nullptr;
    decltype(&::SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
    decltype(&::SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects = nullptr;
    decltype(&::SDL_UpperBlit) UpperBlit = nullptr;
};

// The functions, or nothing when the library or one of them is missing.
// Loaded once.
const SdlLibrary* load_sdl();
// The functions, once load_sdl() has found them.
const SdlLibrary& sdl();

// The graphical display the environment names: DISPLAY, or WAYLAND_DISPLAY
// when DISPLAY is unset; empty when it names none.
std::string graphical_display_named();

// Starts SDL's video on a desktop window system (never a console
// framebuffer), leaving SIGINT and SIGTERM to the program; false when the
// graphical display cannot be reached. SDL2 must be loaded.
bool connect_sdl_video();

// Loads SDL2 and reaches the graphical display; false, with `missing`
// saying why in words for the user, when there is none (DISPLAY unset,
// SDL2 not loaded, no connection).
bool reach_graphical_display(std::string& missing);

}  // namespace platform
