#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/key_file.h"
#include "common/picture_layout.h"
#include "picmend/line_file_names.h"
#include "picmend/progress_display.h"
#include "picmend/run_configuration.h"
#include "picmend/work_directory.h"
#include "platform/host/atomic_file.h"
#include "platform/dos/byte_file.h"
#include "platform/dos/command_interpreter.h"
#include "platform/video/display.h"
#include "platform/dos/dos_file_system.h"

namespace picmend {

inline constexpr int k_line_count = static_cast<int>(common::picture::k_line_count);
inline constexpr int k_line_bytes = static_cast<int>(common::picture::k_line_bytes);
inline constexpr int k_row_count = static_cast<int>(common::picture::k_height);
inline constexpr int k_row_bytes = static_cast<int>(common::picture::k_row_bytes);
inline constexpr int k_header_bytes = static_cast<int>(common::picture::k_header_bytes);

// The platform pieces a run is given: the real ones in main, test ones in tests.
struct RunPieces {
    platform::DosFileSystem& file_system;
    platform::CommandInterpreter& interpreter;
    platform::Display& display;
    std::filesystem::path program_directory;  // where the splash picture is looked for next
    std::ostream& text_screen;                // the DOS text screen: the splash refusals
    // Told of every progress display call, after it has drawn; for tests.
    std::function<void(std::int16_t phase, std::int16_t line_counter)> on_progress = {};
    // Told when the run reaches a stage (k_renaming_stage: the first line file
    // has been renamed), so a test can act in the middle of a run.
    std::function<void(std::string_view stage)> on_stage = {};
};

// The stage the run reports to `RunPieces::on_stage` after the first rename.
inline constexpr std::string_view k_renaming_stage = "renaming";

// The restorer's whole run: the values and tables that every operation
// shares, and the operations in the order the run calls them. Operations take
// no arguments and leave their results in the state.
class RunState {
public:
    // Start-up: the tables, the buffers, the colours, the splash picture name.
    explicit RunState(RunPieces pieces);
    ~RunState();
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // The run sequence, from the splash screen to the clean-up. Returns the
    // exit status of a run that met no fatal error: 0 when the picture was
    // restored, 1 when the splash reader refused (its message was printed).
    // A fatal error escapes as platform::DosError.
    int run();

private:
    // The operations, in run order.
    void splash_reader();
    void close_all_files();
    void read_run_configuration();
    void progress_display();
    void open_pictures_and_read_key();
    void split_stage();
    void renaming_stage();
    void mirror_stage();
    void reassembly_stage();
    void clean_up();

    // Opens a line file of the work directory, the current directory;
    // `operation` is one of the messages' constants, which the file keeps as it is.
    // The name of the line file `line_index`, made when first asked for.
    const platform::PlainName& line_file(int line_index);
    platform::ByteFile open_line_file(int line_index, std::string_view operation);
    void write_line_file(int line_index, const std::array<std::uint8_t, k_line_bytes>& bytes);
    void read_line_file(int line_index, std::array<std::uint8_t, k_line_bytes>& bytes);
    platform::ResolvedPath resolve_run_path(const platform::DosPath& dos_path, std::string_view operation);
    // Refuses ("Path/File access error") an output at `target` that would
    // bear the splash picture's name in the start directory, as itself or
    // where its links lead: the lookup of every later run there would take
    // it. `describe` names it in the refusal.
    void refuse_splash_name(const std::filesystem::path& target, std::string_view operation,
                            const std::function<std::string()>& describe, const platform::PathNote& note) const;
    // Refuses an empty input picture ("Input past end of file"), and warns
    // that a short one comes out with black lines.
    void check_input_size(const platform::ResolvedPath& input) const;
    void run_checked(std::string_view command, std::string_view operation);

    RunPieces m_pieces;
    std::filesystem::path m_start_directory;

    common::KeyTable m_mirror_flags{};
    common::KeyTable m_permutation_table{};
    std::array<std::uint8_t, k_header_bytes> m_picture_header{};
    std::array<std::uint8_t, k_row_bytes> m_row_buffer{};
    std::array<std::array<std::uint8_t, k_line_bytes>, 3> m_plane_buffers{};
    std::int16_t m_line_counter = 0;
    std::int16_t m_progress_phase = 0;
    ProgressColours m_colours;
    ProgressBars m_progress_bars;
    std::string m_splash_name;
    // Every line file's names as text, and LIGNE0.IMG to LIGNE767.IMG made
    // ready for their opens, each when first opened.
    LineFileNames m_line_file_texts;
    std::array<std::optional<platform::PlainName>, k_line_count> m_line_file_names;

    RunConfiguration m_configuration;
    std::optional<platform::ResolvedPath> m_splash_file;
    std::optional<platform::ByteFile> m_input_picture;
    std::unique_ptr<platform::AtomicFile> m_output_picture;
    std::unique_ptr<WorkDirectory> m_work_directory;
    std::optional<std::string> m_splash_refusal;
};

}  // namespace picmend
