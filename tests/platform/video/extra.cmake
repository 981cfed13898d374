# Included by tests/CMakeLists.txt for the platform tests (${target}).
# display_probe shows a fixed screen through a real display backend, so the
# window and terminal tests can look at it from outside: the X server's own
# picture of the desktop, a real pseudo-terminal.
add_executable(display_probe ${CMAKE_CURRENT_SOURCE_DIR}/platform/video/display_probe.cpp)
target_link_libraries(display_probe PRIVATE platform_video_backends standard_warnings)
set_target_properties(display_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(${target} display_probe)

# The window test closes the window the way a desktop does, through Xlib, and
# reads the libpng/zlib streams itself.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PRIVATE PkgConfig::X11 ZLIB::ZLIB)
target_compile_definitions(${target} PRIVATE
  DISPLAY_PROBE_PATH="$<TARGET_FILE:display_probe>"
  CONSOLE_FONT_PATH="${PICMEND_CONSOLE_FONT}")
