/*
 * Keeps the list of restored pictures and turns key presses into moves through it, handing the
 * presenter one complete scene at a time. restored() appends an entry and jumps to it;
 * handle_keys() changes the position, the side-by-side flag or the ended flag. show_current() then
 * builds the scene afresh from that state and from the files on disk. Once the ended flag is set
 * nothing clears it, so keep_watching() answers false from then on and wait_until_ended() returns.
 */
#include "tools/picshuffle/shown_pictures.h"

#include <ctime>

#include "platform/core/dos_error.h"
#include "tools/libraries/picture_io/picture_io.h"
#include "tools/libraries/tool_support/host_files.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// The picture or image file at `path` as it shows: a received picture saved
// as an image (a 640 x 512 one read at half size), a restored PNG image, or
// a picture file.
platform::ShownPicture shown_picture_of(const fs::path& path) {
    const platform::ResolvedPath resolved = host_path(path.string());
    std::vector<std::uint8_t> file = read_input_file(resolved, k_max_input_bytes, "a picture or an image",
                                                     "reading " + path.filename().string() + " to show it");
    const InputPicture picture = picture_from_file(std::move(file), "the picture shown", path.string(),
                                                   {ImageSize::received, ShortInput::refuse});
    const RgbImage image = picture.kind == InputKind::picture ? image_of_picture(picture.bytes, "the picture shown")
                                                              : image_of_lines(picture.bytes, RowOrder::bottom_first);
    return {static_cast<int>(image.width), static_cast<int>(image.height), image.rgb};
}

std::string time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    // strftime gives the count of characters written without the closing null, so the string gets
    // just those: 8 for "21:04:17".
    return std::string(text, std::strftime(text, sizeof text, "%H:%M:%S", &local));
}

}  // namespace

std::string caption_of(const std::string& name, const std::string& key, const std::string& aligned,
                       const std::string& time) {
    std::string caption;
    // The separator goes in front of a part, and only when text already stands there: with an
    // empty key, "a.png" and "21:04:17" end up two blanks apart, not four.
    for (const std::string* part : {&name, &key, &aligned, &time}) {
        if (!part->empty()) {
            caption += (caption.empty() ? "" : "  ") + *part;
        }
    }
    return caption;
}

ShownPictures::ShownPictures(platform::PicturePresenter& presenter, std::string key, std::string waiting)
    : m_presenter(presenter), m_key(std::move(key)), m_waiting(std::move(waiting)) {
    // The message goes up during construction, before any picture has come. The presenter is held
    // by reference and must outlive this object.
    platform::PictureScene scene;
    scene.message = m_waiting;
    m_presenter.show(scene);
}

void ShownPictures::restored(const RestoredFile& file) {
    const std::string key = m_key.empty() ? file.note : m_key;
    m_shown.push_back({file.received, file.restored,
                       caption_of(file.received.filename().string(), key, file.aligned, time_now())});
    // The newest picture takes over even when the user had gone back to an earlier one. The entry
    // is already added, so size() - 1 cannot wrap.
    m_current = m_shown.size() - 1;
    show_current();
}

bool ShownPictures::keep_watching() {
    return handle_keys(std::chrono::milliseconds(0));
}

void ShownPictures::close() {
    m_presenter.close();
}

void ShownPictures::wait_until_ended(const std::function<bool()>& stop) {
    // `stop` is asked before each round, so one that is true from the start handles no keys at
    // all.
    while (!stop() && handle_keys(std::chrono::milliseconds(50))) {
    }
}

bool ShownPictures::handle_keys(std::chrono::milliseconds timeout) {
    if (m_ended) {
        return false;
    }
    for (const platform::PresenterKey key : m_presenter.take_keys(timeout)) {
        switch (key) {
        case platform::PresenterKey::previous:
            if (m_current > 0) {
                --m_current;
                show_current();
            }
            break;
        case platform::PresenterKey::next:
            // Adding on the left avoids size() - 1, which would wrap on an empty list and let the
            // position run past the end.
            if (m_current + 1 < m_shown.size()) {
                ++m_current;
                show_current();
            }
            break;
        case platform::PresenterKey::received:
            // The flag belongs to the view, not to one picture, so it holds for the pictures gone
            // to afterwards.
            m_beside = !m_beside;
            show_current();
            break;
        case platform::PresenterKey::quit:
            m_ended = true;
            // Keys that follow the quit in the same batch are dropped.
            return false;
        }
    }
    return true;
}

void ShownPictures::show_current() {
    platform::PictureScene scene;
    if (m_shown.empty()) {
        scene.message = m_waiting;
        m_presenter.show(scene);
        return;
    }
    const Shown& shown = m_shown[m_current];
    scene.caption = shown.caption;
    // A picture removed or replaced since is said in its place: the watch
    // goes on.
    try {
        scene.restored = shown_picture_of(shown.restored);
        if (m_beside) {
            scene.received = shown_picture_of(shown.received);
        }
    } catch (const platform::DosError& failure) {
        // The restored picture may have been read before the received one failed, so both are
        // cleared and the message stands alone under the caption.
        scene.restored.reset();
        scene.received.reset();
        scene.message = failure.what();
    }
    m_presenter.show(scene);
}

}  // namespace tools
