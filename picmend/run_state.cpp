#include "picmend/run_state.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "common/common_messages.h"
#include "common/picture_layout.h"
#include "common/tga_header.h"
#include "picmend/line_file_names.h"
#include "picmend/picmend_messages.h"
#include "picmend/splash_lookup.h"
#include "picmend/splash_reader.h"
#include "platform/core/cp437.h"
#include "platform/core/vector_clones.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/link_target.h"
#include "platform/host/output_target.h"
#include "platform/host/warning.h"

namespace picmend {

namespace fs = std::filesystem;
namespace dos_messages = platform::messages;

namespace {

constexpr std::string_view k_splash_picture_name = "mixolane.DAT";

// `number` in decimal with a comma between groups of three digits: 245,778.
std::string with_thousands_separators(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

// The header is copied as it is and the bytes after it are restored as a
// picture's rows, as the program always did; a TGA header of another
// layout (an editor's picture with alpha, an image id, another size) means
// the restored file is no picture, and the user is told so.
void warn_of_another_layout(std::span<const std::uint8_t> header) {
    const auto tga = common::parse_tga_header(header);
    if (tga && !common::describes_picture(*tga)) {
        platform::write_warning("the input picture's header describes a TGA file of " + common::describe_layout(*tga) +
                                ", not a picture (" + common::picture_layout_description() +
                                "): its bytes are restored as a picture's, the header copied as it is");
    }
}

// `word` with its eight bytes in the reverse order.
constexpr std::uint64_t byte_reversed(std::uint64_t word) {
    return (word & 0xFF) << 56 | (word & 0xFF00) << 40 | (word & 0xFF0000) << 24 | (word & 0xFF000000) << 8 |
           (word >> 8 & 0xFF000000) | (word >> 24 & 0xFF0000) | (word >> 40 & 0xFF00) | word >> 56;
}

// Mirrors a line: its bytes in the reverse order, eight at a time from both
// ends.
void mirror(std::array<std::uint8_t, k_line_bytes>& line) {
    static_assert(k_line_bytes % 16 == 0);
    constexpr std::size_t k_words = k_line_bytes / 8;
    for (std::size_t word = 0; word < k_words / 2; ++word) {
        std::uint8_t* front = line.data() + 8 * word;
        std::uint8_t* back = line.data() + k_line_bytes - 8 * (word + 1);
        std::uint64_t front_bytes = 0;
        std::uint64_t back_bytes = 0;
        std::memcpy(&front_bytes, front, 8);
        std::memcpy(&back_bytes, back, 8);
        front_bytes = byte_reversed(front_bytes);
        back_bytes = byte_reversed(back_bytes);
        std::memcpy(front, &back_bytes, 8);
        std::memcpy(back, &front_bytes, 8);
    }
}

// A row's pixels as its three lines, one per byte position of the pixels.
PLATFORM_VECTOR_CLONES
void split_row(const std::uint8_t* __restrict row, std::uint8_t* __restrict plane_0, std::uint8_t* __restrict plane_1,
               std::uint8_t* __restrict plane_2) {
    for (std::size_t x = 0; x < k_line_bytes; ++x) {
        plane_0[x] = row[3 * x];
        plane_1[x] = row[3 * x + 1];
        plane_2[x] = row[3 * x + 2];
    }
}

// The row of the three lines: split_row() undone.
PLATFORM_VECTOR_CLONES
void join_row(std::uint8_t* __restrict row, const std::uint8_t* __restrict plane_0,
              const std::uint8_t* __restrict plane_1, const std::uint8_t* __restrict plane_2) {
    for (std::size_t x = 0; x < k_line_bytes; ++x) {
        row[3 * x] = plane_0[x];
        row[3 * x + 1] = plane_1[x];
        row[3 * x + 2] = plane_2[x];
    }
}

}  // namespace

RunState::RunState(RunPieces pieces)
    : m_pieces(pieces), m_start_directory(pieces.file_system.current_directory()) {
    // The tables are filled from the key before any use; the buffers start as
    // blanks, as the program always had them.
    m_row_buffer.fill(0x20);
    for (auto& plane : m_plane_buffers) {
        plane.fill(0x20);
    }
    m_colours = ProgressColours{.bar = 93, .outline = 223, .frame_fill = 63};
    m_splash_name = std::string(k_splash_picture_name);
}

RunState::~RunState() = default;

int RunState::run() {
    splash_reader();
    if (m_splash_refusal) {
        m_pieces.text_screen << *m_splash_refusal << "\n" << std::flush;
        return 1;
    }
    close_all_files();
    read_run_configuration();
    progress_display();
    open_pictures_and_read_key();
    m_progress_phase = 1;
    split_stage();
    m_progress_phase = 2;
    renaming_stage();
    mirror_stage();
    m_progress_phase = 3;
    reassembly_stage();
    close_all_files();
    clean_up();
    return 0;
}

void RunState::splash_reader() {
    const SplashLookupResult lookup = find_splash_picture(m_splash_name, m_pieces.file_system, m_pieces.program_directory);
    m_splash_file = lookup.file;
    m_splash_refusal = show_splash(lookup, m_pieces.display);
}

void RunState::close_all_files() {
    m_input_picture.reset();
    // An output picture not yet moved into place is no picture: dropping it
    // removes its temporary file.
    m_output_picture.reset();
}

void RunState::read_run_configuration() {
    m_configuration = picmend::read_run_configuration(m_pieces.file_system);
}

void RunState::progress_display() {
    m_progress_bars.draw(m_pieces.display, m_progress_phase, m_line_counter, m_colours);
    if (m_pieces.on_progress) {
        m_pieces.on_progress(m_progress_phase, m_line_counter);
    }
}

platform::ResolvedPath RunState::resolve_run_path(const platform::DosPath& dos_path, std::string_view operation) {
    // A failure to have the file a path names adds the path's note: which
    // item of the run configuration it is.
    platform::ResolvedPath path =
        m_pieces.file_system.resolve(dos_path, platform::NewNameCase::as_given, operation);
    // The clean-up deletes every .IMG file in TMP: no file of the user's may
    // be there, nor a link that leads there, dangling or not (writing through
    // it would put the picture where the clean-up takes it).
    if (lies_in_work_directory(path.host, m_start_directory) ||
        lies_in_work_directory(platform::follow_links(path, std::string(operation), {}), m_start_directory)) {
        throw platform::DosError(dos_messages::k_path_file_access_error, std::string(operation),
                                 platform::describe_path(path) +
                                     " lies in the work directory TMP, which the run empties; "
                                     "choose a path outside it",
                                 path.note);
    }
    return path;
}

void RunState::open_pictures_and_read_key() {
    // The input picture is only read: an absent one is an error, not a new file.
    const RunConfiguration& run = m_configuration;
    platform::ResolvedPath input = resolve_run_path(run.input_path, messages::k_opening_input_picture);
    m_input_picture.emplace(input, platform::ByteAccess::read_existing, std::string(messages::k_opening_input_picture));

    platform::ResolvedPath output = resolve_run_path(run.output_path, messages::k_opening_output_picture);
    platform::ResolvedPath key = resolve_run_path(run.key_path, common::messages::k_reading_key_file);
    // Before any work: the output replaces a regular file or makes a new one,
    // and never one of the files the run reads (a lost key loses every
    // picture shuffled with it). The input may be the output: it is read
    // whole before the output is written.
    platform::ProtectedFiles read_by_the_run;
    read_by_the_run.add("the key file", key.host);
    read_by_the_run.add("the run configuration", run.file.host);
    read_by_the_run.add("the splash picture", m_splash_file ? m_splash_file->host : fs::path());
    platform::check_output_target(output, read_by_the_run, messages::k_opening_output_picture);
    refuse_splash_name(output.host, messages::k_opening_output_picture, [&] { return platform::describe_path(output); },
                       output.note);
    // A screenshot replaces none of the pictures either.
    platform::ProtectedFiles screenshot_keeps = platform::ProtectedFiles::on_top_of(read_by_the_run);
    screenshot_keeps.add("the input picture", input.host);
    screenshot_keeps.add("the output picture", output.host);
    m_pieces.display.check_screenshot_target(screenshot_keeps, [this](const fs::path& screenshot) {
        refuse_splash_name(screenshot, platform::messages::k_writing_screenshot, [&] { return screenshot.string(); },
                           {});
    });
    check_input_size(input);
    m_output_picture = std::make_unique<platform::AtomicFile>(output, platform::ordinary_new_file_mode(),
                                                              std::string(messages::k_writing_output_picture));

    m_input_picture->read(m_picture_header);
    warn_of_another_layout(m_picture_header);

    const common::KeyFileContents contents = common::read_key_file(key);
    m_mirror_flags = contents.mirror_flags;
    // The line permutation is read into the table and then overwritten by
    // the inverse: only the flags and the inverse take effect.
    m_permutation_table = contents.inverse_permutation;
    // A table that is not a permutation would rename two lines onto one name
    // and lose one of them: such a key restores no picture.
    common::check_inverse_permutation(m_permutation_table, key);
    // Any other damage the DOS program took as it read it, and so does this
    // run; the user learns that the key is not as permforge wrote it.
    if (contents.damage) {
        platform::write_warning("the key file " + platform::describe_path(key) + " is damaged: " + *contents.damage +
                                "; it is used as read");
    }
}

void RunState::refuse_splash_name(const fs::path& target, std::string_view operation,
                                  const std::function<std::string()>& describe, const platform::PathNote& note) const {
    // Where its links lead counts as much as the path itself: a write goes
    // through them.
    const fs::path followed = platform::follow_links(target, std::string(operation), target.string(), note);
    const std::string splash_name = splash_file_name(m_splash_name);
    for (const fs::path& path : {target, followed}) {
        std::error_code error;
        const bool in_start_directory =
            fs::weakly_canonical(path.parent_path(), error) == fs::weakly_canonical(m_start_directory, error);
        if (in_start_directory && platform::same_dos_name(path.filename().string(), splash_name)) {
            throw platform::DosError(dos_messages::k_path_file_access_error, std::string(operation),
                                     describe() + " bears the name of the splash picture (" + splash_name +
                                         ") in the start directory: every later run there would take it for the "
                                         "splash picture; choose another name",
                                     note);
        }
    }
}

void RunState::check_input_size(const platform::ResolvedPath& input) const {
    // The picture is read as the DOS program read it, zeros past the end; an
    // empty file is no picture at all, a short one is said.
    const std::uint64_t held = m_input_picture->length();
    if (held == 0) {
        throw platform::DosError(dos_messages::k_input_past_end, std::string(messages::k_reading_input_picture),
                                 platform::describe_path(input) + " is empty; a picture holds " +
                                     with_thousands_separators(common::picture::k_file_bytes) + " bytes");
    }
    if (held < common::picture::k_file_bytes) {
        const std::uint64_t whole_rows =
            held < common::picture::k_header_bytes ? 0
                                                   : (held - common::picture::k_header_bytes) / common::picture::k_row_bytes;
        const std::uint64_t black_lines = common::picture::k_line_count - whole_rows * common::picture::k_pixel_bytes;
        platform::write_warning("the input picture holds " + with_thousands_separators(held) + " of " +
                                with_thousands_separators(common::picture::k_file_bytes) + " bytes: " +
                                std::to_string(black_lines) + " lines restored black");
    }
}

const platform::PlainName& RunState::line_file(int line_index) {
    // Every stage opens each line file again: its name is made ready once,
    // in its place.
    std::optional<platform::PlainName>& name = m_line_file_names[static_cast<std::size_t>(line_index)];
    if (!name) {
        name.emplace(m_line_file_texts.name(LineFileStem::line, line_index));
    }
    return *name;
}

platform::ByteFile RunState::open_line_file(int line_index, std::string_view operation) {
    return m_pieces.file_system.open_plain_file_named(line_file(line_index), platform::NewNameCase::upper,
                                                      platform::ByteAccess::read_write_create,
                                                      platform::FixedText{operation});
}

void RunState::write_line_file(int line_index, const std::array<std::uint8_t, k_line_bytes>& bytes) {
    platform::ByteFile file = open_line_file(line_index, messages::k_writing_line_file);
    file.write_at(0, bytes);
    // A close that fails after a write may have lost the line (EIO on a
    // network file system): that is a failed write, not a detail.
    file.close();
}

void RunState::read_line_file(int line_index, std::array<std::uint8_t, k_line_bytes>& bytes) {
    platform::ByteFile file = open_line_file(line_index, messages::k_reading_line_file);
    file.read_at(0, bytes);
}

void RunState::run_checked(std::string_view command, std::string_view operation) {
    platform::CommandOutcome outcome = m_pieces.interpreter.run(command);
    if (!outcome.succeeded) {
        throw platform::DosError(dos_messages::k_path_file_access_error, std::string(operation),
                                 "\"" + std::string(command) + "\" had no effect in " +
                                     m_pieces.file_system.current_directory().string() + ": " +
                                     outcome.why());
    }
}

void RunState::split_stage() {
    // "md tmp" fails harmlessly when TMP exists; whether TMP is usable is
    // checked once it has been entered, before any line file is written.
    platform::CommandOutcome made = m_pieces.interpreter.run("md tmp");
    platform::CommandOutcome entered = m_pieces.interpreter.run("CD TMP");
    m_work_directory =
        std::make_unique<WorkDirectory>(m_pieces.file_system, m_start_directory, made, entered, m_line_file_texts);
    // The work directory is about to hold every line file.
    m_pieces.file_system.make_room_in_held(k_line_count);

    m_line_counter = -1;
    for (int row = 0; row < k_row_count; ++row) {
        m_input_picture->read(m_row_buffer);
        split_row(m_row_buffer.data(), m_plane_buffers[0].data(), m_plane_buffers[1].data(), m_plane_buffers[2].data());
        ++m_line_counter;
        write_line_file(m_line_counter, m_plane_buffers[0]);
        ++m_line_counter;
        write_line_file(m_line_counter, m_plane_buffers[1]);
        ++m_line_counter;
        progress_display();
        write_line_file(m_line_counter, m_plane_buffers[2]);
    }
}

void RunState::renaming_stage() {
    for (int line = 0; line < k_line_count; ++line) {
        m_line_counter = static_cast<std::int16_t>(line);
        // "REN " + the line file + ' ' + its new name, made on the stack from
        // the names laid out for the run.
        std::array<char, 4 + 2 * k_longest_line_file_name_room + 1> command;
        std::memcpy(command.data(), "REN ", 4);
        const std::string& name = line_file(line).text();
        const std::size_t name_size = name.size();
        std::memcpy(command.data() + 4, name.data(), name_size);
        command[4 + name_size] = ' ';
        const std::string_view new_name = m_line_file_texts.name(LineFileStem::moved, m_permutation_table[line]);
        std::memcpy(command.data() + 5 + name_size, new_name.data(), new_name.size());
        run_checked(std::string_view(command.data(), 5 + name_size + new_name.size()), messages::k_renaming_line_file);
        progress_display();
        if (line == 0 && m_pieces.on_stage) {
            m_pieces.on_stage(k_renaming_stage);
        }
    }
    run_checked("ren kign*.IMG lign*.IMG", messages::k_renaming_line_files_back);
}

void RunState::mirror_stage() {
    std::array<std::uint8_t, k_line_bytes> line_bytes{};
    for (int line = 0; line < k_line_count; ++line) {
        m_line_counter = static_cast<std::int16_t>(line);
        platform::ByteFile file = open_line_file(line, messages::k_mirroring_line_file);
        file.read_at(0, line_bytes);
        if (m_mirror_flags[line] == 1) {
            mirror(line_bytes);
            file.write_at(0, line_bytes);
            file.close();
        }
    }
}

void RunState::reassembly_stage() {
    // The header at offset 0, each row right behind the one before.
    m_output_picture->write(m_picture_header);
    m_line_counter = -1;
    for (int row = 0; row < k_row_count; ++row) {
        ++m_line_counter;
        read_line_file(m_line_counter, m_plane_buffers[0]);
        ++m_line_counter;
        read_line_file(m_line_counter, m_plane_buffers[1]);
        ++m_line_counter;
        progress_display();
        read_line_file(m_line_counter, m_plane_buffers[2]);
        join_row(m_row_buffer.data(), m_plane_buffers[0].data(), m_plane_buffers[1].data(), m_plane_buffers[2].data());
        m_output_picture->write(m_row_buffer);
    }
    // The restored picture replaces an existing one only now, complete.
    m_output_picture->commit();
}

void RunState::clean_up() {
    // A failing clean-up command is no failure: a file of another extension
    // left in TMP keeps "RD TMP" from removing it, and that is all.
    platform::CommandOutcome deleted = m_pieces.interpreter.run("del *.img");
    const std::filesystem::path work_directory = m_pieces.file_system.current_directory();
    platform::CommandOutcome returned = m_pieces.interpreter.run("CD ..");
    platform::CommandOutcome removed = m_pieces.interpreter.run("RD TMP");
    m_work_directory.reset();
    // The picture is restored either way; what the host kept the clean-up
    // from removing is said, so that the user can remove it.
    if (deleted.host_error) {
        platform::write_warning("the picture is restored, but line files were left in " + work_directory.string() +
                                ": " + deleted.reason);
    } else if (!returned.succeeded) {
        // Still inside TMP, "RD TMP" looked for a TMP within it.
        platform::write_warning("the picture is restored, but the work directory " + work_directory.string() +
                                " was left: its parent could not be entered again (" +
                                returned.why() + ")");
    } else if (removed.host_error && removed.host_error != std::errc::directory_not_empty &&
               removed.host_error != std::errc::file_exists) {
        platform::write_warning("the picture is restored, but the work directory " + work_directory.string() +
                                " was left: " + removed.reason);
    }
}

}  // namespace picmend
