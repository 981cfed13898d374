// The README's "Sending and receiving" as a new user follows it: its shell
// blocks run as written, in order, in one shell, from a directory laid out
// as a fresh clone after scripts/build (the programs in build/bin), with a
// home directory of its own. What the user's station does between the
// commands (the radio carrying the picture, a correspondent's second key,
// pictures arriving in the receive folder, Ctrl-C ending a watch) is done
// by a few lines of this test around them; the commands stay as printed.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

// The ```sh blocks of the README section that begins with `heading`.
std::vector<std::string> shell_blocks_of_section(const std::string& readme, const std::string& heading) {
    const std::size_t start = readme.find("\n" + heading + "\n");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = readme.find("\n## ", start + heading.size() + 1);
    const std::string section = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<std::string> blocks;
    for (std::size_t at = section.find("\n```sh\n"); at != std::string::npos;
         at = section.find("\n```sh\n", at + 1)) {
        const std::size_t body = at + 7;
        const std::size_t close = section.find("\n```", body - 1);
        blocks.push_back(section.substr(body, close + 1 - body));
        at = close;
    }
    return blocks;
}

// The station around the user's commands. A command line that watches a
// folder runs as printed; while it runs, the SSTV program saves one received
// picture into the folder (written elsewhere, then moved in) and, once the
// watch has said it restored it, the user presses Ctrl-C; the watch must end
// with status 0.
constexpr std::string_view k_station = R"(set -euo pipefail
picture_number=42
picshuffle() {
  local received="" previous=""
  for argument in "$@"; do
    [ "$previous" = --watch ] && received=$argument
    previous=$argument
  done
  if [ -z "$received" ]; then
    command picshuffle "$@"
    return
  fi
  : >"$HOME/watch.out"
  : >"$HOME/watch.err"
  command picshuffle "$@" >"$HOME/watch.out" 2>"$HOME/watch.err" &
  local watch=$!
  trap "kill $watch 2>/dev/null || true" EXIT  # a failed step leaves no watch behind
  # Waits until file $2 holds $1, while the watch still runs (at most 30 s).
  await() {
    local waited=0
    until grep -q -- "$1" "$2"; do
      kill -0 $watch 2>/dev/null && [ $waited -lt 600 ] || { cat "$HOME/watch.err" >&2; return 1; }
      sleep 0.05; waited=$((waited + 1))
    done
  }
  await 'picshuffle: watching' "$HOME/watch.err"
  picture_number=$((picture_number + 1))
  cp "$station/shuffled.png" "$station/incoming.png"
  mv "$station/incoming.png" "$received/rx00$picture_number.png"
  await ' -> ' "$HOME/watch.out"
  kill -INT $watch
  wait $watch
  cat "$HOME/watch.out" >>"$HOME/watch-lines.txt"
}
)";

TEST(ReadmeWalkthrough, SendingAndReceivingWorksAsWritten) {
    const std::string readme = read_file(fs::path(PICMEND_SOURCE_DIR) / "README.md");
    const auto blocks = shell_blocks_of_section(readme, "## Sending and receiving");
    ASSERT_GE(blocks.size(), 5u) << "the section and its commands";

    test_support::ScopedTempDir temp;
    const fs::path clone = temp.make_directory("clone");
    const fs::path home = temp.make_directory("home");
    const fs::path station = temp.make_directory("station");
    fs::create_directory(clone / "build");
    fs::create_directory_symlink(PICMEND_BIN_DIR, clone / "build" / "bin");
    // The user's photo: a photograph of the installed wallpaper package,
    // 2560 x 1600 pixels, as a JPEG.
    std::vector<fs::path> photographs;
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/share/backgrounds/mate/nature")) {
        if (entry.path().extension() == ".jpg") {
            photographs.push_back(entry.path());
        }
    }
    ASSERT_FALSE(photographs.empty());
    std::sort(photographs.begin(), photographs.end());
    fs::copy_file(photographs.front(), clone / "photo.jpg");

    std::string script = "station=" + station.string() + "\n" + std::string(k_station);
    bool received = false;
    bool keys_kept = false;
    for (const std::string& block : blocks) {
        // The shuffled picture sent and saved by the receiving SSTV program.
        if (!received && block.find("rx0042.png") != std::string::npos) {
            script += "cp shuffled.png \"$station/shuffled.png\"\ncp shuffled.png rx0042.png\n"
                      "mkdir -p ~/sstv/rx\n";
            received = true;
        }
        // The user's key and a correspondent's, kept in a folder.
        if (!keys_kept && block.find("--key-dir ~/keys") != std::string::npos) {
            script += "mkdir -p ~/keys\ncp PERSO.KEY ~/keys/\n(cd ~/keys && echo F4XYZ | permforge >/dev/null)\n";
            keys_kept = true;
        }
        script += block;
    }
    ASSERT_TRUE(received && keys_kept) << "the section receives rx0042.png and uses a key folder";

    test_support::ProcessOptions options;
    options.arguments = {"-c", script};
    options.working_directory = clone;
    // Drive C is the default one under the home directory, as the section
    // has the user make it; the restore shows nothing.
    options.environment = {{"HOME", home.string()}, {"PICMEND_VIDEO", "headless"}};
    options.unset_environment = {"XDG_DATA_HOME", "DOS_DRIVE_C"};
    options.timeout = std::chrono::seconds(120);
    const auto result = test_support::run_process("/bin/bash", options);
    ASSERT_EQ(result.exit_status, 0) << script << "\n" << result.standard_output << result.standard_error;

    // What the photo should come back as: its fitted picture, as an image.
    test_support::ProcessOptions convert;
    convert.working_directory = station;
    convert.arguments = {"from-png", "--fit", (clone / "photo.jpg").string(), "PLAIN.TGA"};
    ASSERT_EQ(test_support::run_process(test_support::program_path("picconv"), convert).exit_status, 0);
    convert.arguments = {"to-png", "PLAIN.TGA", "plain.png"};
    ASSERT_EQ(test_support::run_process(test_support::program_path("picconv"), convert).exit_status, 0);
    const std::string plain = read_file(station / "plain.png");

    EXPECT_FALSE(read_file(clone / "shuffled.png") == plain);
    EXPECT_TRUE(read_file(clone / "restored.png") == plain);
    EXPECT_TRUE(read_file(clone / "RESTORED.TGA") == read_file(station / "PLAIN.TGA"));
    EXPECT_TRUE(read_file(home / "restored" / "rx0043.restored.png") == plain);
    EXPECT_TRUE(read_file(home / "restored" / "rx0044.restored.png") == plain);
    const std::string lines = read_file(home / "watch-lines.txt");
    EXPECT_NE(lines.find("rx0043.png -> " + (home / "restored" / "rx0043.restored.png").string() + "\n"),
              std::string::npos)
        << lines;
    // The key is named with its fingerprint.
    const std::string restored_line = "rx0044.png -> " + (home / "restored" / "rx0044.restored.png").string();
    const std::size_t at = lines.find(restored_line);
    ASSERT_NE(at, std::string::npos) << lines;
    EXPECT_TRUE(std::regex_search(lines.substr(at + restored_line.size()),
                                  std::regex(R"(^ \(restored with PERSO\.KEY [0-9A-F]{4}(-[0-9A-F]{4}){3} \(margin )")))
        << lines;
}

}  // namespace
