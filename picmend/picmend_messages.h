#pragma once

#include <string_view>

// The restorer's own fixed texts: the file it always reads, the splash
// reader's refusals and the operations its fatal error reports name.
namespace picmend::messages {

// The run configuration lies at a fixed place: the root of drive C.
inline constexpr std::string_view k_run_configuration_path = "c:\\mixolane.004";
// Said after a missing run configuration, so the user knows what to write.
inline constexpr std::string_view k_run_configuration_hint =
    "; write it there: 14 lines with CR LF line ends, line 8 the shuffled picture, line 11 the "
    "output picture, line 14 the key file (see picmend --help)";

// Said after a report about a path that stands on another line than its
// item's number: what moved it.
inline constexpr std::string_view k_items_moved_hint =
    " (a comma, or a double quote, on an earlier line begins an item of its own and moves the later ones on: "
    "write a path that holds a comma between double quotes)";

// The splash reader's refusals, each printed on a line of its own on the text
// screen before the program ends.
inline constexpr std::string_view k_splash_not_found = "File not found!";
inline constexpr std::string_view k_splash_bad_file = "Bad file.";
inline constexpr std::string_view k_splash_local_colormap = "Local colormap encountered.";
inline constexpr std::string_view k_splash_interlaced = "Image is interlaced!";
inline constexpr std::string_view k_requires_vga = "Sorry, this program requires a VGA adapter.";

// The operations a fatal error report names.
inline constexpr std::string_view k_running = "running";
inline constexpr std::string_view k_reading_run_configuration = "reading the run configuration";
inline constexpr std::string_view k_reading_splash_picture = "reading the splash picture";
inline constexpr std::string_view k_opening_input_picture = "opening the input picture";
inline constexpr std::string_view k_reading_input_picture = "reading the input picture";
inline constexpr std::string_view k_opening_output_picture = "opening the output picture";
inline constexpr std::string_view k_writing_output_picture = "writing the output picture";
inline constexpr std::string_view k_preparing_work_directory = "preparing the work directory TMP";
inline constexpr std::string_view k_writing_line_file = "writing a line file";
inline constexpr std::string_view k_renaming_line_file = "renaming a line file";
inline constexpr std::string_view k_renaming_line_files_back = "renaming the line files back";
inline constexpr std::string_view k_mirroring_line_file = "mirroring a line file";
inline constexpr std::string_view k_reading_line_file = "reading a line file";

}  // namespace picmend::messages
