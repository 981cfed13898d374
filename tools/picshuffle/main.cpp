// picshuffle: writes the shuffled picture for a key, the one that picmend
// with the same key turns back into the input; with --restore, turns a
// shuffled picture back as picmend does, or every picture that comes into a
// receive folder.
#include <cstdlib>
#include <functional>
#include <iostream>

#include "platform/host/output_target.h"
#include "platform/host/stop_signals.h"
#include "platform/video/presenter/picture_presenter.h"
#include "tools/libraries/key_recognition/key_choice.h"
#include "tools/libraries/key_recognition/key_directory.h"
#include "tools/libraries/key_recognition/key_fingerprint.h"
#include "tools/picshuffle/key_folder.h"
#include "tools/picshuffle/receive_folder.h"
#include "tools/picshuffle/restore.h"
#include "tools/picshuffle/shown_pictures.h"
#include "tools/picshuffle/shuffle_command.h"
#include "tools/picshuffle/watch_configuration.h"
#include "tools/libraries/tool_support/command_line.h"
#include "tools/libraries/tool_support/host_files.h"
#include "tools/libraries/tool_support/output_line.h"

namespace {

constexpr std::string_view k_description =
    "\n"
    "Shuffles a picture for a key, so that picmend with the same key restores it\n"
    "byte for byte; with --restore, restores a shuffled picture as picmend does.\n"
    "\n"
    "  KEYFILE  a key file as permforge writes it\n"
    "  INPUT    the plain picture (the shuffled one with --restore): a PNG,\n"
    "           JPEG or BMP image of 320 x 256 pixels (any size with --fit; with\n"
    "           --restore one of 640 x 512 is read at half size), told by its\n"
    "           content; GIF, WebP, TIFF and run-length TGA files are refused,\n"
    "           and so is a TGA file whose header is not a picture's. Anything\n"
    "           else is a picture, an 18-byte header and 256 rows of 960 bytes\n"
    "           (245,778 bytes, an uncompressed 24-bit 320 x 256 TGA file with\n"
    "           no image id); bytes beyond them, such as a TGA footer, are dropped\n"
    "  OUTPUT   the shuffled (restored) picture, replaced only once it is\n"
    "           complete: a PNG image when the name ends in .png (in any case),\n"
    "           a JPEG image (quality 95, 4:4:4) for a restored picture named\n"
    "           .jpg or .jpeg, else a picture. A shuffled picture's JPEG name is\n"
    "           refused, as JPEG compression would blur the shuffled lines into\n"
    "           each other, and so are other image formats' names (.gif, .bmp)\n"
    "\n"
    "Line n (plane n mod 3 of the n / 3-th row stored, 320 bytes) of INPUT goes\n"
    "to the place that the key's permutation gives it, reversed when its mirror\n"
    "flag is 1; --restore puts every line back. The header is copied unchanged.\n"
    "An image maps to the lines as a TGA file that stores the bottom row first\n"
    "holds it (rows from the bottom up, each pixel blue, green, red), the\n"
    "picture 'picconv from-png' writes; a picture that stores its top row first\n"
    "is shuffled with a warning: sent as an image, it comes back bottom row\n"
    "first and will not restore.\n"
    "\n"
    "Send the shuffled picture as PNG, and have the SSTV program save what it\n"
    "receives as PNG: a JPEG of a shuffled picture restores only approximately.\n"
    "JPEG's usual 4:2:0 chroma subsampling mixes the lines of neighbouring rows\n"
    "(a restored picture of only some 12 to 26 dB PSNR); 4:4:4 at quality 95\n"
    "keeps 30 dB or more.\n"
    "\n"
    "A receive folder: with --watch, every picture that an SSTV program saves\n"
    "into DIR (closed after writing, or moved in) is restored to\n"
    "OUTDIR/<stem>.restored.png (rx0042.png gives rx0042.restored.png; a later\n"
    "file of the same stem replaces it), with one line on standard output:\n"
    "\"NAME -> PATH\". A file that is not a picture or of the wrong size is\n"
    "skipped with one line on standard error; received files are never changed,\n"
    "and names beginning with a dot are left alone. OUTDIR may not be DIR or lie\n"
    "inside it. Ctrl-C (SIGINT) or SIGTERM ends the watch once the picture in\n"
    "progress is written; it prints the count and exits with status 0.\n"
    "\n"
    "The watch as a service: --watch-config takes the watch's settings from\n"
    "CONFIGFILE, by default $XDG_CONFIG_HOME/picshuffle/watch.conf\n"
    "(~/.config/picshuffle/watch.conf): lines \"name = value\", blank lines and\n"
    "comments (a line beginning with #); the names are watch, into, key or\n"
    "key-dir, and existing and exact (yes or no), as on the command line. A path\n"
    "may begin with ~/; a relative one is taken from the file's folder. A file\n"
    "it cannot take is refused with the line and what is wrong, exit status 2.\n"
    "The systemd user unit picshuffle-watch.service runs it: enable it with\n"
    "'systemctl --user enable --now picshuffle-watch', read its lines with\n"
    "'journalctl --user -u picshuffle-watch'.\n"
    "\n"
    "The receiver's timing: an SSTV program that samples a picture a little\n"
    "late or early (sync found late in noise, a sound card's clock, a colour\n"
    "scan's porch misjudged) only moves a picture sent in the clear, but tears a\n"
    "shuffled one: every mirrored line moves the other way once restored. So\n"
    "--restore first finds such an error from how the restored picture's\n"
    "neighbouring lines agree (a phase, a slant down the picture and an offset\n"
    "of each colour scan, up to 8, 8 and 3 pixels), undoes it on the received\n"
    "picture to a fraction of a pixel, and then moves the lines; it says so in\n"
    "one line on standard error: \"aligned: 2.0 px late, slant +3.5 px, scans\n"
    "0/+1/+2 px\" (with --watch, in the picture's line). It also finds a\n"
    "receiver that started up to 8 rows late or early (\"started 2 rows late\"),\n"
    "and rebuilds from their neighbours the lines of rows never received and of\n"
    "runs of up to 8 sent rows that came through ruined (a fade, a stamp):\n"
    "\"6 lines rebuilt\"; a longer loss is left as received and said. A picture\n"
    "received byte for byte has none of these: it restores byte for byte as\n"
    "picmend restores it; --exact turns all of it off.\n"
    "\n"
    "Seeing them: with --show, a window shows the latest restored picture,\n"
    "scaled by a whole number to fit, with a caption line: the file's name, the\n"
    "key, what was undone or rebuilt and the time; it opens at once (\"waiting\n"
    "for pictures in DIR\"). Left and Right go through the pictures restored in\n"
    "this run, read back from OUTDIR; s shows the received picture beside the\n"
    "restored one; q, or closing the window, ends the watch as Ctrl-C does\n"
    "(with one picture, ends the showing). Without a graphical display (over\n"
    "ssh) the same is drawn on the terminal; TERM=dumb, or no terminal, is\n"
    "refused. --show=window and --show=terminal choose.\n"
    "\n"
    "Which key: with --key-dir KEYDIR in place of KEYFILE, --restore tries every\n"
    "key in KEYDIR (a file that is no key is skipped with one line on standard\n"
    "error) and takes the one whose restored picture is natural, its neighbouring\n"
    "rows alike; it prints \"restored with NAME.KEY (margin M)\" on standard\n"
    "output, M telling how clearly it won (at least 5: the key stands M spreads\n"
    "of the wrong keys' figures ahead of the nearest of them). Noise, JPEG and a\n"
    "timing shift of up to 3 pixels are allowed for. When no key clearly wins,\n"
    "nothing is written: \"no key fits: best A.KEY (figure), next B.KEY\n"
    "(figure)\", exit status 1; with --watch that is one line and the watch goes\n"
    "on. A flat picture, which every key restores alike, takes the first key by\n"
    "name. The keys are read once, when picshuffle starts.\n"
    "\n"
    "A key's fingerprint: --fingerprint prints, for each KEYFILE, its name and a\n"
    "code of four groups of four hex digits (\"PERSO.KEY  4F2A-9C1B-77D0-E3F5\"),\n"
    "the start of the SHA-256 of the key's mirror flags and inverse table, for\n"
    "two stations to read to each other: the same code, the same key, however\n"
    "the file is spaced. A damaged key is refused. The line of a picture\n"
    "restored with --key-dir names the key's fingerprint beside its name.\n"
    "\n"
    "Options:\n"
    "  --restore       restore INPUT instead of shuffling it: the same picture as\n"
    "                  picmend makes with the same key, byte for byte\n"
    "  --fit           take an image of any size to shuffle: the largest centred\n"
    "                  part of the picture's shape (5:4) is scaled to 320 x 256\n"
    "                  by area averaging in linear light; EXIF orientation is\n"
    "                  not applied; at most 16,384 pixels a side\n"
    "  --pad           read a picture cut short as if zero bytes followed it\n"
    "  --exact         with --restore: move the lines back as they came, without\n"
    "                  undoing a receiver's timing or start or rebuilding lines\n"
    "  --watch DIR     with --restore: restore every picture that comes into DIR\n"
    "  --into OUTDIR   with --watch: the folder for the restored pictures\n"
    "  --existing      with --watch: restore the files already in DIR too\n"
    "  --watch-config  watch with the settings of CONFIGFILE (or the default one)\n"
    "  --show[=window|terminal]\n"
    "                  with --restore: show the restored pictures in a window,\n"
    "                  or on the terminal (see above)\n"
    "  --key-dir KEYDIR\n"
    "                  with --restore, in place of KEYFILE: find the key among\n"
    "                  the keys in KEYDIR\n"
    "  --fingerprint   print the fingerprint of each KEYFILE given\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 done (or the watch stopped by a signal), 1 failed, 2 bad\n"
    "command line or configuration file.\n";

// --fingerprint: one line for each key file, its name as given and its
// fingerprint; a damaged key ends the run.
void print_fingerprints(const tools::CommandLine& command_line) {
    // Each key is read and printed before the next is opened: when the second of three is damaged,
    // the first line is already out and the third file is not read.
    for (const std::string& name : command_line.operands) {
        const common::ShuffleKey key = common::read_key(tools::host_path(name), name);
        tools::write_result_line(std::cout, name + "  " + tools::key_recognition::key_fingerprint(key));
    }
}

// Which of its jobs picshuffle was asked for; fails with a UsageError for
// options that do not go together.
enum class Job { shuffle, restore, watch, configured_watch, fingerprint };

// Settles the job from the command line alone, before a file is opened, and reports the first
// conflict it meets. The two jobs that stand alone are handled first, the ones that share the
// remaining options after them. Its result is also a promise about the operands, which later code
// indexes without counting: three for a shuffle, two or three for a restore, none or one for a
// watch.
Job job_of(const tools::CommandLine& command_line) {
    if (command_line.has_option("--watch-config")) {
        // One entry of the options is --watch-config itself, so a second entry, or an option with
        // a value such as --watch DIR, is a setting that belongs in the file.
        if (command_line.options.size() > 1 || !command_line.values.empty()) {
            throw tools::UsageError("--watch-config takes its settings from the file: give no other option");
        }
        // No operand is valid too: watch_as_configured() then takes the default configuration
        // file.
        if (command_line.operands.size() > 1) {
            throw tools::UsageError("--watch-config takes one configuration file at most; " +
                                    std::to_string(command_line.operands.size()) + " given");
        }
        return Job::configured_watch;
    }
    if (command_line.has_option("--fingerprint")) {
        if (command_line.operands.empty()) {
            throw tools::UsageError("--fingerprint needs a key file, or several");
        }
        // As above, the one option allowed is the job's own; --fingerprint with --restore makes
        // two and is refused.
        if (command_line.options.size() > 1 || !command_line.values.empty()) {
            throw tools::UsageError("--fingerprint takes key files and no other option");
        }
        return Job::fingerprint;
    }
    const bool restoring = command_line.has_option("--restore");
    const bool watching = command_line.value("--watch").has_value();
    // What counts is that --into was given, not what it holds; an empty argument is still an
    // --into.
    const bool watch_options = command_line.value("--into") || command_line.has_option("--existing");
    const bool key_directory = command_line.value("--key-dir").has_value();
    // The options are checked against each other before the operands are counted. Someone who
    // forgot --restore is told so, instead of getting a complaint about a number of operands that
    // would be right with it.
    if (watching && !restoring) {
        throw tools::UsageError("--watch restores: give --restore with it");
    }
    if (key_directory && !restoring) {
        throw tools::UsageError("--key-dir restores: give --restore with it");
    }
    if (key_directory && command_line.value("--key-dir")->empty()) {
        throw tools::UsageError("--key-dir needs a directory, the one that holds the keys");
    }
    if (!watching && watch_options) {
        throw tools::UsageError("--into and --existing go with --watch");
    }
    if (!restoring && command_line.has_option("--exact")) {
        throw tools::UsageError("--exact restores: give --restore with it");
    }
    // The three spellings are separate options, so each one present adds 1: --show together with
    // --show=window makes 2 and is refused, although either is valid by itself.
    const int shows = command_line.has_option("--show") + command_line.has_option("--show=window") +
                      command_line.has_option("--show=terminal");
    if (shows > 1) {
        throw tools::UsageError("--show is given twice: give one of --show, --show=window, --show=terminal");
    }
    // A watch needs no test of its own here, since --watch without --restore has already been
    // refused.
    if (shows > 0 && !restoring) {
        throw tools::UsageError("--show shows restored pictures: give --restore with it");
    }
    if (restoring && command_line.has_option("--fit")) {
        throw tools::UsageError("--fit is for shuffling, not for --restore");
    }
    // With a key directory, the key file is not an operand.
    const std::size_t key_operands = key_directory ? 0 : 1;
    const std::size_t given = command_line.operands.size();
    if (!watching) {
        // With a key file the count is 1 + 2 = 3, with --key-dir it is 0 + 2 = 2. A key file given
        // out of habit beside --key-dir therefore ends in "too many operands: 2 expected, 3
        // given".
        if (given != key_operands + 2) {
            throw tools::UsageError((given < key_operands + 2 ? "missing operand: " : "too many operands: ") +
                                    std::to_string(key_operands + 2) + " expected, " + std::to_string(given) +
                                    " given");
        }
        return restoring ? Job::restore : Job::shuffle;
    }
    // A watch takes its pictures from DIR and writes them to OUTDIR, so INPUT and OUTPUT fall away
    // and at most the key file is left as an operand.
    if (given != key_operands) {
        throw tools::UsageError(key_directory ? "--watch with --key-dir takes no operand; " + std::to_string(given) +
                                                    " given"
                                              : "--watch takes one operand, the key file; " + std::to_string(given) +
                                                    " given");
    }
    // watch_settings_of() dereferences the value of --into without a test and depends on this
    // check.
    if (!command_line.value("--into")) {
        throw tools::UsageError("--watch needs --into OUTDIR, the folder for the restored pictures");
    }
    // WatchSettings as filled here has no place for --pad, so the option is refused rather than
    // silently dropped.
    if (command_line.has_option("--pad")) {
        throw tools::UsageError("--pad does not go with --watch: a short received file is skipped");
    }
    return Job::watch;
}

tools::ShortInput short_input_of(const tools::CommandLine& command_line) {
    // Serves the shuffle and the restore of one picture; a watch does not come here, as job_of()
    // refuses --pad for it.
    return command_line.has_option("--pad") ? tools::ShortInput::pad_with_zeros : tools::ShortInput::refuse;
}

// The presenter --show asks for, opened; nothing without --show.
std::unique_ptr<platform::PicturePresenter> presenter_of(const tools::CommandLine& command_line) {
    // At most one of the three options is set, because job_of() refuses more, so the order of
    // these tests does not matter.
    if (command_line.has_option("--show=window")) {
        return platform::open_picture_presenter(platform::PresenterChoice::window, "--show=window");
    }
    if (command_line.has_option("--show=terminal")) {
        return platform::open_picture_presenter(platform::PresenterChoice::terminal, "--show=terminal");
    }
    if (command_line.has_option("--show")) {
        return platform::open_picture_presenter(platform::PresenterChoice::automatic, "--show");
    }
    // A null presenter is a normal result that means nothing is to be shown; callers test for it
    // before they use the pointer.
    return nullptr;
}

// --watch: restores every picture that comes into the receive folder with
// `restorer`; no restored picture may replace one of `keys`. With
// `command_line` (none for a watch of a configuration file), its --show
// shows the pictures; `key` names the key in the captions (empty: each
// picture's note names it).
void watch(const tools::WatchSettings& settings, platform::ProtectedFiles keys, const tools::PictureRestorer& restorer,
           const tools::CommandLine* command_line, const std::string& key = {}) {
    // `folders` takes over the protected files and keeps them for the whole watch. The folders are
    // checked before a presenter is opened, so that a bad folder is reported without a window
    // appearing first.
    const tools::ReceiveFolders folders{settings.received, settings.restored, std::move(keys)};
    tools::check_receive_folders(folders);
    // A watch from a configuration file passes no command line and thus runs without a presenter.
    const auto presenter = command_line != nullptr ? presenter_of(*command_line) : nullptr;
    if (!presenter) {
        tools::watch_receive_folder(folders, settings.existing, restorer);
        return;
    }
    // `shown` works on the presenter and is declared after it, so it is destroyed first; the
    // reverse order would leave it with a reference to a presenter that is gone.
    tools::ShownPictures shown(*presenter, key, "waiting for pictures in " + folders.received.string());
    tools::watch_receive_folder(folders, settings.existing, restorer, &shown);
}

// --restore of one picture: INPUT restored by `restorer` into OUTPUT, which
// has been checked; the restorer's note, when it has one, goes to standard
// output.
void restore_one(const tools::CommandLine& command_line, const platform::ResolvedPath& input,
                 const platform::ResolvedPath& output, const tools::PictureRestorer& restorer,
                 const std::string& key = {}) {
    // --show: the device is there, or refused, before the work.
    const auto presenter = presenter_of(command_line);
    // Optional because it can be built only on an open presenter. It is declared after `presenter`
    // so that it is destroyed before it.
    std::optional<tools::ShownPictures> shown;
    if (presenter) {
        // INPUT is the last operand but one in both forms of the command: index 3 - 2 = 1 in
        // KEYFILE INPUT OUTPUT, index 2 - 2 = 0 in INPUT OUTPUT with --key-dir.
        shown.emplace(*presenter, key, "restoring " + command_line.operands[command_line.operands.size() - 2]);
    }
    // Whether there is one key or a directory of them is hidden in `restorer`, so this call and
    // all that follows serve both forms.
    const tools::RestoreOutcome outcome = tools::restore_file(
        {input, "the input picture", "a picture or an image to send", short_input_of(command_line)},
        {output, "writing the restored picture"}, restorer);
    // A refusal comes back as a value instead of an exception, which leaves the caller to decide
    // what it means. Here there is no next picture to go on with, so it ends the run before
    // anything is shown or reported as restored.
    if (outcome.refusal) {
        throw *outcome.refusal;
    }
    // Shown first (its caption says the same), so that on the terminal the
    // lines stand after the picture is gone.
    if (shown) {
        // The wait asks `stop` through the lambda whether a signal has come. A stop request so
        // leads on to close() and to the lines below instead of cutting them off.
        platform::StopSignals stop;
        shown->restored({input.host, output.host, outcome.note, outcome.aligned});
        shown->wait_until_ended([&stop] { return stop.requested(); });
        shown->close();
    }
    // The alignment is a remark about the work and goes to standard error unchecked. The note
    // below is a result: write_result_line() makes the run fail when it cannot be written. Either
    // text is empty when there is nothing to say.
    if (!outcome.aligned.empty()) {
        tools::write_line(std::cerr, "picshuffle: " + outcome.aligned);
    }
    if (!outcome.note.empty()) {
        tools::write_result_line(std::cout, outcome.note);
    }
}

// The key file's name as --show's captions give it.
std::string key_name_of(const std::string& key_operand) {
    // Drops the directories: keys/PERSO.KEY is shown as PERSO.KEY.
    return std::filesystem::path(key_operand).filename().string();
}

tools::Alignment alignment_of(const tools::CommandLine& command_line) {
    // Undoing the receiver's timing is the default for one picture and for a watch alike; job_of()
    // lets --exact through only together with --restore.
    return command_line.has_option("--exact") ? tools::Alignment::exact : tools::Alignment::undo_receiver_timing;
}

// Every picture restored with `key`.
tools::PictureRestorer restorer_with(const common::ShuffleKey& key, tools::Alignment alignment) {
    // The key is captured by reference, the alignment by value. The caller must keep the key alive
    // for as long as the restorer is used, so a temporary key must not be passed. Both callers
    // hold it in a local variable until the restoring call has returned.
    return [&key, alignment](std::span<const std::uint8_t> shuffled, std::string_view) {
        return tools::restore_received_picture(shuffled, key, alignment);
    };
}

// The restorer that finds each picture's key among the keys it is given.
tools::RestoredPicture restore_with_chosen_key(const tools::key_recognition::KeyRecogniser& recogniser,
                                               std::span<const std::uint8_t> shuffled,
                                               const tools::key_recognition::KeyDirectory& keys,
                                               tools::Alignment alignment) {
    // The received lines are taken once, for the key's choice and the look
    // at the receiver's start.
    const tools::key_recognition::ReceivedLines lines(shuffled);
    // choice.index goes straight into keys.keys below, so this relies on choose_key() not
    // returning when no key fits. The index belongs to the `keys` passed here and means nothing
    // for a list read at another time.
    const auto choice = tools::key_recognition::choose_key(recogniser, lines, shuffled, keys);
    tools::RestoredPicture restored =
        tools::restore_received_picture(shuffled, keys.keys[choice.index], alignment, &lines);
    // The choice's description replaces the note. For a single picture restore_one() prints it on
    // standard output, which is how the user learns which key was taken.
    restored.note = choice.description;
    return restored;
}

// --key-dir: hands `use` the key files of `key_directory`, which no output
// may replace, and a restorer that finds each picture's key among them.
void with_key_directory(const std::filesystem::path& key_directory, tools::Alignment alignment,
                        const std::function<void(platform::ProtectedFiles, const tools::PictureRestorer&)>& use) {
    // The directory is read once for the one picture to restore; a watch uses KeyFolder instead,
    // which follows changes. What has to be said about files that are skipped goes to standard
    // error and leaves standard output to the result.
    const auto keys = tools::key_recognition::read_key_directory(key_directory, std::cerr);
    const tools::key_recognition::KeyRecogniser recogniser;
    // Keys are irreplaceable: an output naming one is a slip of the keyboard.
    platform::ProtectedFiles key_files;
    // The lists in `keys` run in parallel: the same index gives a key's name, its file's identity
    // and the key itself.
    for (std::size_t index = 0; index < keys.names.size(); ++index) {
        // An identity may be missing; the file is then registered by its path alone, so that every
        // key listed is protected one way or the other.
        if (const auto identity = keys.identities[index]) {
            key_files.add("a key file", key_directory / keys.names[index], *identity);
        } else {
            key_files.add("a key file", key_directory / keys.names[index]);
        }
    }
    // The restorer refers to `keys` and `recogniser`, which are locals of this function. `use` has
    // to finish all restoring before it returns and must not store the restorer, as its references
    // would dangle afterwards.
    use(std::move(key_files), [&keys, &recogniser, alignment](std::span<const std::uint8_t> shuffled, std::string_view) {
        return restore_with_chosen_key(recogniser, shuffled, keys, alignment);
    });
}

// A watch of a receive folder, with the key file or the folder of keys of
// `settings`; the pictures shown as `command_line` asks (none: never).
void run_watch(const tools::WatchSettings& settings, const tools::CommandLine* command_line) {
    // A key directory takes precedence over a key file. The code after this branch dereferences
    // key_file without a test, so settings without a directory must name a file.
    if (settings.key_directory) {
        // The keys read again when they change.
        const tools::key_recognition::KeyRecogniser recogniser;
        // The constructor already reads the keys, so a directory that cannot be used ends the run
        // here, before the receive folder is looked at.
        tools::KeyFolder key_folder(*settings.key_directory, std::cerr);
        // The protected set is put on top of the one inside key_folder, not copied from it once.
        // KeyFolder assigns to that same object when it reads again, so a key added during the
        // watch is protected as well. key_folder therefore has to outlive the watch, which it does
        // as a local of this branch.
        watch(settings, platform::ProtectedFiles::on_top_of(key_folder.key_files()),
              [&recogniser, &key_folder, &settings](std::span<const std::uint8_t> shuffled, std::string_view) {
                  // keys() is asked anew for each picture, and this is the point where a changed
                  // folder is read again. The reference it returns keeps its content until the
                  // next call, so the choice and the restoring of one picture work on one set of
                  // keys.
                  return restore_with_chosen_key(recogniser, shuffled, key_folder.keys(), settings.alignment);
              },
              command_line);
        return;
    }
    // From here on the settings name a single key file. Its path as text is used for reading, for
    // messages and, cut down to the file name, for the captions.
    const std::string key_name = settings.key_file->string();
    const auto key_path = tools::host_path(key_name);
    // A key is irreplaceable: an output naming it is a slip of the keyboard.
    platform::ProtectedFiles key_file;
    key_file.add("the key file", key_path.host);
    // Read once, before the watch begins: a damaged key ends the run at once, and a key file
    // replaced later has no effect until the next start. The restorer refers to this variable,
    // which lives until watch() has returned.
    const common::ShuffleKey key = common::read_key(key_path, key_name);
    watch(settings, std::move(key_file), restorer_with(key, settings.alignment), command_line, key_name_of(key_name));
}

// The watch's settings as the command line gives them.
tools::WatchSettings watch_settings_of(const tools::CommandLine& command_line) {
    // To be called only when job_of() has answered Job::watch: that guarantees both values
    // dereferenced here.
    tools::WatchSettings settings{
        .received = *command_line.value("--watch"),
        .restored = *command_line.value("--into"),
        .existing = command_line.has_option("--existing") ? tools::ExistingFiles::restore : tools::ExistingFiles::leave,
        .alignment = alignment_of(command_line),
    };
    // Without --key-dir, job_of() has made sure of exactly one operand, so operands[0] exists and
    // is the key file. One of the two settings is thus always filled, as run_watch() needs.
    if (const auto key_directory = command_line.value("--key-dir")) {
        settings.key_directory = *key_directory;
    } else {
        settings.key_file = command_line.operands[0];
    }
    return settings;
}

// An unset variable gives no value, one that is set but empty gives an empty view, so the caller
// can tell the two apart. The view points into the process's environment and holds only as long as
// the variable is not changed.
std::optional<std::string_view> environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// --watch-config [FILE]: the watch with the settings of FILE, or of the
// default configuration file.
void watch_as_configured(const tools::CommandLine& command_line) {
    // The environment is consulted for the file's place only when no file was named.
    const std::filesystem::path file =
        command_line.operands.empty()
            ? tools::default_watch_configuration(environment_value("XDG_CONFIG_HOME"), environment_value("HOME"))
            : std::filesystem::path(command_line.operands[0]);
    // HOME is passed here even when the file was named on the command line, because paths inside
    // the file may begin with ~/.
    const tools::WatchSettings settings = tools::read_watch_configuration(file, environment_value("HOME"));
    // Said only after the file was read, so a configuration that is refused does not get this
    // line. It goes to standard error, which keeps standard output for the lines about restored
    // pictures.
    tools::write_line(std::cerr, "picshuffle: the watch's settings are those of " + file.string());
    // The null command line means that no presenter is opened, whatever the file says.
    run_watch(settings, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // The operand counts are the union over all jobs: 0 for a watch with --key-dir or the default
    // configuration, 1 for a watch with a key file, 2 for INPUT OUTPUT with --key-dir, 3 for
    // KEYFILE INPUT OUTPUT. They are therefore only a first sieve; job_of() checks the count that
    // fits the options given.
    const tools::ToolDescription tool{
        .name = "picshuffle",
        .usage = "picshuffle [--fit] [--pad] KEYFILE INPUT OUTPUT\n"
                 "       picshuffle --restore [--exact] [--pad] KEYFILE INPUT OUTPUT\n"
                 "       picshuffle --restore [--exact] KEYFILE --watch DIR --into OUTDIR\n"
                 "                  [--existing] [--show[=window|terminal]]\n"
                 "       picshuffle --restore [--exact] [--pad] --key-dir KEYDIR INPUT OUTPUT\n"
                 "       picshuffle --restore [--exact] --key-dir KEYDIR --watch DIR\n"
                 "                  --into OUTDIR [--existing] [--show[=window|terminal]]\n"
                 "       (--show goes with a one-picture --restore too)\n"
                 "       picshuffle --watch-config [CONFIGFILE]\n"
                 "       picshuffle --fingerprint KEYFILE...",
        .description = k_description,
        .options = {"--fit", "--pad", "--restore", "--existing", "--exact", "--fingerprint", "--watch-config", "--show",
                    "--show=window", "--show=terminal"},
        .operand_counts = {0, 1, 2, 3},
        .value_options = {"--watch", "--into", "--key-dir"},
        .list_options = {"--fingerprint"},
    };
    return tools::run_tool(tool, argc, argv, [](const tools::CommandLine& command_line) {
        // Decided before any path is resolved or file opened. The branches below each handle one
        // job and return, so what follows them can count on the jobs already ruled out.
        const Job job = job_of(command_line);
        if (job == Job::fingerprint) {
            print_fingerprints(command_line);
            return;
        }
        if (job == Job::configured_watch) {
            watch_as_configured(command_line);
            return;
        }
        // This has to come before the test for --key-dir. A watch may have a key directory too,
        // but then has no operands, and the branch below would index an empty list.
        if (job == Job::watch) {
            run_watch(watch_settings_of(command_line), &command_line);
            return;
        }
        // Only a restore of one picture can get here with --key-dir, since job_of() refuses it for
        // a shuffle. There is no key operand, so INPUT and OUTPUT stand at 0 and 1 instead of 1
        // and 2.
        if (const auto key_directory = command_line.value("--key-dir")) {
            const auto input_path = tools::host_path(command_line.operands[0]);
            const auto output_path = tools::host_path(command_line.operands[1]);
            with_key_directory(*key_directory, alignment_of(command_line),
                               [&](platform::ProtectedFiles key_files, const tools::PictureRestorer& restorer) {
                                   // The output can be checked only here, because the key files it
                                   // must not replace are known once the directory has been read.
                                   // It still comes before the picture is restored.
                                   tools::check_restored_output(key_files, input_path, output_path);
                                   restore_one(command_line, input_path, output_path, restorer);
                               });
            return;
        }
        const auto key_path = tools::host_path(command_line.operands[0]);
        // A key is irreplaceable: an output naming it is a slip of the keyboard.
        platform::ProtectedFiles key_file;
        key_file.add("the key file", key_path.host);
        // Three operands are certain from here on: both jobs that are left, a shuffle and a
        // restore with a key file, need KEYFILE, INPUT and OUTPUT.
        const auto input_path = tools::host_path(command_line.operands[1]);
        const auto output_path = tools::host_path(command_line.operands[2]);
        if (job == Job::restore) {
            // The target is checked before the key is read, so a wrong output name is reported
            // without further work. The key then stays in this scope while restore_one() uses the
            // restorer that refers to it.
            tools::check_restored_output(key_file, input_path, output_path);
            const common::ShuffleKey key = common::read_key(key_path, command_line.operands[0]);
            restore_one(command_line, input_path, output_path, restorer_with(key, alignment_of(command_line)),
                        key_name_of(command_line.operands[0]));
            return;
        }
        // Only the shuffle is left. The names are passed on as they were typed, and the options
        // become rules for reading the input: --fit allows another image size, --pad a picture cut
        // short.
        const tools::ShuffleRequest request{
            .key = command_line.operands[0],
            .input = command_line.operands[1],
            .output = command_line.operands[2],
            .rules = {
                .image_size = command_line.has_option("--fit") ? tools::ImageSize::fit : tools::ImageSize::refuse,
                .short_input = short_input_of(command_line),
            },
        };
        tools::run_shuffle(request, std::cerr);
    });
}
