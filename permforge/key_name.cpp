/*
 * Checks a typed key name in two stages: a scan of the characters behind the drive prefix, then
 * rules for the part after the last separator. The first fault found ends the check and is the
 * reason returned.
 */
#include "permforge/key_name.h"

#include "platform/core/dos_path.h"

namespace permforge {

std::optional<std::string> key_name_problem(std::string_view name) {
    // Skipping two characters lets the drive's own colon pass, while a second one, as in C:A:B, is
    // refused by the scan.
    std::size_t start = platform::starts_with_drive(name) ? 2 : 0;
    for (std::size_t index = start; index < name.size(); ++index) {
        // Unsigned, a code page 437 letter such as 0x82 stays above 0x20 instead of turning
        // negative and counting as a control character.
        auto character = static_cast<unsigned char>(name[index]);
        if (character == '*' || character == '?') {
            return std::string("it holds the wildcard ") + static_cast<char>(character);
        }
        if (character < 0x20 || character == 0x7F) {
            return "it holds a control character";
        }
        if (std::string_view("\"+,:;<=>[]|").find(static_cast<char>(character)) != std::string_view::npos) {
            return std::string("DOS names may not hold the character ") + static_cast<char>(character);
        }
    }
    std::string_view file_name = name.substr(start);
    // A name ending in a separator, such as KEYS\, leaves nothing here and is refused as empty.
    std::size_t separator = file_name.find_last_of("\\/");
    if (separator != std::string_view::npos) {
        file_name.remove_prefix(separator + 1);
    }
    if (file_name.empty()) {
        return "the name before .KEY is empty";
    }
    if (file_name.find('.') != std::string_view::npos) {
        return "the name before .KEY holds a dot of its own";
    }
    if (file_name.size() > 8) {
        return "the name before .KEY is longer than eight characters";
    }
    return std::nullopt;
}

}  // namespace permforge
