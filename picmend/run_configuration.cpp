#include "picmend/run_configuration.h"

#include "common/common_messages.h"
#include "common/text_items.h"
#include "picmend/picmend_messages.h"
#include "platform/core/cp437.h"
#include "platform/core/dos_error.h"
#include "platform/core/dos_messages.h"
#include "platform/host/text_file.h"

namespace picmend {

namespace {

constexpr int k_item_count = 14;
constexpr int k_input_path_item = 8;
constexpr int k_output_path_item = 11;
constexpr int k_key_path_item = 14;

ConfigurationItem item_written(int number, std::size_t line, const std::string& value, bool written_in_utf8) {
    ConfigurationItem item{number, line, written_in_utf8 ? value : platform::cp437_to_utf8(value), {}};
    if (written_in_utf8) {
        if (auto outside = platform::first_character_outside_cp437(value)) {
            item.outside_cp437 = std::string(*outside);
        }
    }
    return item;
}

// The DOS path an item gives: its bytes, or for a file written in UTF-8 the
// code page 437 form of its characters.
std::string dos_path(const std::string& value, bool written_in_utf8) {
    return written_in_utf8 ? platform::utf8_to_cp437(value) : value;
}

}  // namespace

RunConfiguration read_run_configuration(platform::DosFileSystem& file_system) {
    const std::string operation(messages::k_reading_run_configuration);
    platform::ResolvedPath path;
    try {
        path = file_system.resolve(messages::k_run_configuration_path, platform::NewNameCase::as_given);
    } catch (const platform::DosError& error) {
        throw platform::DosError(error.message_text(), operation, error.detail());
    }

    std::string text;
    try {
        text = platform::read_text_file(path, operation);
    } catch (const platform::DosError& error) {
        if (error.message_text() != platform::messages::k_file_not_found) {
            throw;
        }
        throw platform::DosError(error.message_text(), operation,
                                 error.detail() + std::string(messages::k_run_configuration_hint));
    }
    // Pure ASCII reads the same either way.
    const bool written_in_utf8 = platform::is_valid_utf8(text);
    common::TextItemReader reader(std::move(text), operation, platform::describe_path(path));
    RunConfiguration configuration;
    configuration.file = path;
    configuration.lf_only_line_ends = reader.has_lf_only_line_ends();
    // Every item is read, the ones the restorer does not use too: they decide
    // where the paths stand.
    for (int item = 1; item <= k_item_count; ++item) {
        std::string value = reader.read_string();
        if (item == k_input_path_item) {
            configuration.input_item = item_written(item, reader.item_line(), value, written_in_utf8);
            configuration.input_path = dos_path(value, written_in_utf8);
        } else if (item == k_output_path_item) {
            configuration.output_item = item_written(item, reader.item_line(), value, written_in_utf8);
            configuration.output_path = dos_path(value, written_in_utf8);
        } else if (item == k_key_path_item) {
            configuration.key_item = item_written(item, reader.item_line(), value, written_in_utf8);
            configuration.key_path = dos_path(value, written_in_utf8);
        }
    }
    return configuration;
}

std::string configuration_item_note(const RunConfiguration& configuration, const ConfigurationItem& item) {
    std::string note = "; the path is item " + std::to_string(item.number) + " of " +
                       platform::describe_path(configuration.file) +
                       ", which begins on line " + std::to_string(item.line);
    if (configuration.lf_only_line_ends) {
        note += std::string(common::messages::k_lf_only_line_ends);
    } else if (item.line != static_cast<std::size_t>(item.number)) {
        note += messages::k_items_moved_hint;
    }
    return note;
}

}  // namespace picmend
