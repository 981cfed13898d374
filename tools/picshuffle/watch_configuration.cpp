/*
 * Finds, reads and parses the watch's configuration file into a WatchSettings.
 * read_watch_configuration() loads the whole text, parse_watch_configuration() cuts it into
 * numbered lines, and a ConfigurationReader takes them one by one. Rules about a single line are
 * checked as it is taken; rules about the file as a whole wait for finish(), which must be called
 * last. The first problem ends the reading with a UsageError, so no partly filled settings are
 * returned.
 */
#include "tools/picshuffle/watch_configuration.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/core/dos_error.h"
#include "tools/libraries/tool_support/command_line.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// The newline is absent because lines are split on it beforehand; '\r' is here so that files with
// Windows line endings read the same.
constexpr std::string_view k_blanks = " \t\r";

// The result is a view into the caller's text, not a copy. For " a b\r" the first kept index is 1
// and the last is 3, so 3 characters remain: "a b".
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(k_blanks);
    // Without this, substr() would throw on a blank text, as npos lies beyond its end.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(k_blanks) - first + 1);
}

enum class Setting { watch, into, key, key_directory, existing, exact };

struct SettingName {
    std::string_view name;
    Setting setting;
};

// Names are matched exactly, case included. The message for an unknown setting lists them by hand,
// so a name added here has to be added there too.
constexpr SettingName k_settings[] = {
    {"watch", Setting::watch},       {"into", Setting::into},         {"key", Setting::key},
    {"key-dir", Setting::key_directory}, {"existing", Setting::existing}, {"exact", Setting::exact},
};

// One file's settings as they are read, each with the line that gave it.
class ConfigurationReader {
public:
    // `home` is kept as a view, so its text must outlive the reader.
    ConfigurationReader(const fs::path& file, std::optional<std::string_view> home) : m_file(file), m_home(home) {}

    void take_line(std::string_view line, std::size_t line_number) {
        m_line_number = line_number;
        const std::string_view content = trimmed(line);
        // '#' starts a comment only at the front of a line: "into = a #b" gives the value "a #b".
        if (content.empty() || content.front() == '#') {
            return;
        }
        // The first '=' divides the line, so a value may hold more of them: "key = a=b" gives
        // "a=b".
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            refuse("no '=' in \"" + std::string(content) + "\": a line is 'name = value', a comment (#) or blank");
        }
        const std::string_view name = trimmed(content.substr(0, equals));
        const std::string_view value = trimmed(content.substr(equals + 1));
        const auto known = std::find_if(std::begin(k_settings), std::end(k_settings),
                                        [name](const SettingName& setting) { return setting.name == name; });
        // refuse() does not return, so below this check `known` points at an entry of the table.
        if (known == std::end(k_settings)) {
            refuse("unknown setting '" + std::string(name) + "' (watch, into, key, key-dir, existing, exact)");
        }
        if (value.empty()) {
            refuse("'" + std::string(name) + "' has no value");
        }
        if (const auto earlier = m_lines.find(known->setting); earlier != m_lines.end()) {
            refuse("'" + std::string(name) + "' given twice (first on line " + std::to_string(earlier->second) + ")");
        }
        m_lines.emplace(known->setting, line_number);
        take(known->setting, name, value);
    }

    WatchSettings finish() {
        // What finish() refuses mostly concerns the whole file, and a zero keeps the last line's
        // number out of the message.
        m_line_number = 0;
        if (m_settings.key_file && m_settings.key_directory) {
            m_line_number = std::max(m_lines[Setting::key], m_lines[Setting::key_directory]);
            refuse("'key' and 'key-dir' do not go together: one key file, or a folder of keys");
        }
        // The map is asked, since the two folders are plain paths that carry no mark of having
        // been given.
        if (!m_lines.contains(Setting::watch)) {
            refuse("no 'watch' setting, the folder the SSTV program saves its pictures into");
        }
        if (!m_lines.contains(Setting::into)) {
            refuse("no 'into' setting, the folder for the restored pictures");
        }
        if (!m_settings.key_file && !m_settings.key_directory) {
            refuse("no 'key' or 'key-dir' setting, the key file or the folder of keys");
        }
        return m_settings;
    }

private:
    void take(Setting setting, std::string_view name, std::string_view value) {
        switch (setting) {
        case Setting::watch:
            m_settings.received = path_of(value);
            break;
        case Setting::into:
            m_settings.restored = path_of(value);
            break;
        case Setting::key:
            m_settings.key_file = path_of(value);
            break;
        case Setting::key_directory:
            m_settings.key_directory = path_of(value);
            break;
        case Setting::existing:
            m_settings.existing = yes_or_no(name, value) ? ExistingFiles::restore : ExistingFiles::leave;
            break;
        case Setting::exact:
            m_settings.alignment = yes_or_no(name, value) ? Alignment::exact : Alignment::undo_receiver_timing;
            break;
        }
    }

    // Only these exact words pass, so "Yes" is refused. `name` serves the message alone.
    bool yes_or_no(std::string_view name, std::string_view value) {
        if (value == "yes") {
            return true;
        }
        if (value != "no") {
            refuse("'" + std::string(name) + "' is \"" + std::string(value) + "\": yes or no");
        }
        return false;
    }

    fs::path path_of(std::string_view value) {
        // Only a lone '~' or a leading "~/" stands for the home folder; "~x/keys" is taken as an
        // ordinary relative path.
        if (value == "~" || value.starts_with("~/")) {
            if (!m_home || !fs::path(*m_home).is_absolute()) {
                refuse("\"" + std::string(value) + "\" begins with '~', but HOME names no absolute folder");
            }
            // The minimum keeps substr() within a lone "~", whose rest is then empty; "~/keys" is
            // cut at 2 and leaves "keys".
            return fs::path(*m_home) / std::string(value.substr(std::min<std::size_t>(2, value.size())));
        }
        const fs::path path{std::string(value)};
        // When the file was named without a folder, parent_path() is empty and the path stays
        // relative to the current directory.
        return path.is_absolute() ? path : m_file.parent_path() / path;
    }

    [[noreturn]] void refuse(const std::string& problem) const {
        throw UsageError(m_file.string() + (m_line_number > 0 ? " line " + std::to_string(m_line_number) : "") +
                         ": " + problem);
    }

    fs::path m_file;
    std::optional<std::string_view> m_home;
    std::size_t m_line_number = 0;
    std::map<Setting, std::size_t> m_lines;
    WatchSettings m_settings;
};

}  // namespace

fs::path default_watch_configuration(std::optional<std::string_view> xdg_config_home,
                                     std::optional<std::string_view> home) {
    const fs::path tail = fs::path("picshuffle") / "watch.conf";
    if (xdg_config_home && fs::path(*xdg_config_home).is_absolute()) {
        return fs::path(*xdg_config_home) / tail;
    }
    if (home && fs::path(*home).is_absolute()) {
        return fs::path(*home) / ".config" / tail;
    }
    throw UsageError("no configuration file named, and neither XDG_CONFIG_HOME nor HOME names an absolute folder "
                     "for the default one");
}

WatchSettings parse_watch_configuration(std::string_view text, const fs::path& file,
                                        std::optional<std::string_view> home) {
    ConfigurationReader reader(file, home);
    std::size_t line_number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        reader.take_line(text.substr(0, end), ++line_number);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return reader.finish();
}

WatchSettings read_watch_configuration(const fs::path& file, std::optional<std::string_view> home) {
    // Cleared first so that an older error is not reported, and saved straight after the open,
    // before is_directory() can change it.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    const int error = errno;
    std::error_code status_error;
    // Opening a directory for reading can succeed on Linux, so the stream alone does not tell. The
    // error_code form keeps the test itself from throwing.
    if (!in || fs::is_directory(file, status_error)) {
        throw UsageError(file.string() + ": the watch's configuration cannot be read (" +
                         (in ? std::string("a directory") : platform::reason_for_errno(error)) + ")");
    }
    std::ostringstream text;
    // An empty file inserts nothing and leaves the text empty, which the parser then refuses for
    // want of a 'watch' setting.
    text << in.rdbuf();
    return parse_watch_configuration(text.str(), file, home);
}

}  // namespace tools
