#include "picmend/run_configuration.h"

#include "common/text_items.h"
#include "picmend/picmend_messages.h"
#include "platform/dos_error.h"
#include "platform/dos_messages.h"
#include "platform/text_file.h"

namespace picmend {

namespace {

constexpr int k_item_count = 14;
constexpr int k_input_path_item = 8;
constexpr int k_output_path_item = 11;
constexpr int k_key_path_item = 14;

}  // namespace

RunConfiguration read_run_configuration(const platform::DosFileSystem& file_system) {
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
    common::TextItemReader reader(std::move(text), operation, platform::describe_path(path.dos, path.host.string()));
    RunConfiguration configuration;
    configuration.file = path;
    // Every item is read, the ones the restorer does not use too: they decide
    // where the paths stand.
    for (int item = 1; item <= k_item_count; ++item) {
        std::string value = reader.read_string();
        if (item == k_input_path_item) {
            configuration.input_path = std::move(value);
        } else if (item == k_output_path_item) {
            configuration.output_path = std::move(value);
        } else if (item == k_key_path_item) {
            configuration.key_path = std::move(value);
        }
    }
    return configuration;
}

}  // namespace picmend
