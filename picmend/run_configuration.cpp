#include "picmend/run_configuration.h"

#include <algorithm>
#include <iterator>

#include "common/common_messages.h"
#include "common/text_items.h"
#include "picmend/picmend_messages.h"
#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/whole_file.h"

namespace picmend {

namespace {

constexpr int k_item_count = 14;
constexpr int k_input_path_item = 8;
constexpr int k_output_path_item = 11;
constexpr int k_key_path_item = 14;

// The note of a path written as `item` of the configuration file, whose DOS
// path and host path are `file_dos` and `file_host`.
std::string item_note(std::string_view file_dos, std::string_view file_host, bool lf_only_line_ends,
                      const ConfigurationItem& item) {
    std::string note = "; the path is item " + std::to_string(item.number) + " of " +
                       platform::describe_path(file_dos, file_host) + ", which begins on line " +
                       std::to_string(item.line);
    if (lf_only_line_ends) {
        note += std::string(common::messages::k_lf_only_line_ends);
    } else if (item.line != static_cast<std::size_t>(item.number)) {
        note += messages::k_items_moved_hint;
    }
    return note;
}

// Whether a failure says that the file a path names cannot be had: the
// path's fault, which its note explains. What a file holds is not.
bool is_failure_to_have_the_file(std::string_view message_text) {
    namespace dos_messages = platform::messages;
    const std::string_view path_failures[] = {
        dos_messages::k_file_not_found,     dos_messages::k_path_not_found,
        dos_messages::k_bad_file_name,      dos_messages::k_bad_file_name_or_number,
        dos_messages::k_device_unavailable, dos_messages::k_path_file_access_error,
        dos_messages::k_permission_denied};
    return std::find(std::begin(path_failures), std::end(path_failures), message_text) != std::end(path_failures);
}

// The path an item gives, parsed from its bytes or, for a file written in
// UTF-8, from its characters, and noted with where it stands.
platform::DosPath path_of_item(const std::string& value, bool written_in_utf8, const ConfigurationItem& item,
                               const platform::ResolvedPath& file, bool lf_only_line_ends) {
    platform::DosPath path =
        platform::parse_dos_path(value, written_in_utf8 ? platform::PathText::utf8 : platform::PathText::cp437);
    path.set_note([item, dos = file.dos, host = file.host.native(), lf_only_line_ends](std::string_view message_text) {
        return is_failure_to_have_the_file(message_text) ? item_note(dos, host, lf_only_line_ends, item)
                                                         : std::string();
    });
    return path;
}

ConfigurationItem item_written(int number, std::size_t line, const platform::DosPath& path) {
    ConfigurationItem item{number, line, {}};
    if (path.refusal() && path.refusal()->kind == platform::PathRefusal::Kind::outside_cp437) {
        item.outside_cp437 = path.refusal()->character;
    }
    return item;
}

}  // namespace

RunConfiguration read_run_configuration(platform::DosFileSystem& file_system) {
    const std::string operation(messages::k_reading_run_configuration);
    platform::DosPath configuration_path = platform::parse_dos_path(messages::k_run_configuration_path);
    // A file that is not there is to be written: say what it holds.
    configuration_path.set_note([](std::string_view message_text) {
        return message_text == platform::messages::k_file_not_found ? std::string(messages::k_run_configuration_hint)
                                                                      : std::string();
    });
    platform::ResolvedPath path =
        file_system.resolve(configuration_path, platform::NewNameCase::as_given, operation);
    common::TextItemReader reader(platform::read_whole_file(path, operation), operation, path);
    // Pure ASCII reads the same either way; what follows a 0x1A is no text.
    const bool written_in_utf8 = platform::is_valid_utf8(reader.text());
    RunConfiguration configuration;
    configuration.file = path;
    configuration.lf_only_line_ends = reader.has_lf_only_line_ends();
    // Every item is read, the ones the restorer does not use too: they decide
    // where the paths stand.
    for (int item = 1; item <= k_item_count; ++item) {
        std::string value = reader.read_string();
        if (item != k_input_path_item && item != k_output_path_item && item != k_key_path_item) {
            continue;
        }
        ConfigurationItem written{item, reader.item_line(), {}};
        platform::DosPath item_path =
            path_of_item(value, written_in_utf8, written, configuration.file, configuration.lf_only_line_ends);
        written = item_written(item, written.line, item_path);
        if (item == k_input_path_item) {
            configuration.input_item = std::move(written);
            configuration.input_path = std::move(item_path);
        } else if (item == k_output_path_item) {
            configuration.output_item = std::move(written);
            configuration.output_path = std::move(item_path);
        } else {
            configuration.key_item = std::move(written);
            configuration.key_path = std::move(item_path);
        }
    }
    return configuration;
}

std::string configuration_item_note(const RunConfiguration& configuration, const ConfigurationItem& item) {
    return item_note(configuration.file.dos, configuration.file.host.native(), configuration.lf_only_line_ends, item);
}

}  // namespace picmend
