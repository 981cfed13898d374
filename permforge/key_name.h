#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace permforge {

// Why DOS refuses the typed `name` (code page 437) followed by ".KEY" as the
// name of a key file to create, or nothing when it takes it. The name is an
// optional drive letter with its colon, directories separated by `\` or `/`,
// and the file name before ".KEY", which must be one to eight characters
// without a dot. Refused anywhere: `*` `?`, control characters,
// the double quote and `+,:;<=>[]|`, except the colon right after a drive
// letter.
std::optional<std::string> key_name_problem(std::string_view name);

}  // namespace permforge
