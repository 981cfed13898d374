#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/video/presenter/picture_presenter.h"
#include "tools/picshuffle/receive_folder.h"

namespace tools {

// --show: the pictures restored in this run, the latest shown with its
// caption ("rx0042.png  PERSO.KEY  aligned: 2.0 px late  21:04:17"), Left
// and Right going through them, `s` showing the received picture beside the
// restored one, `q` (or the window closed) ending. Only the names and the
// captions are kept: each picture is read back from its file when shown.
class ShownPictures final : public WatchView {
public:
    // `key` names the key in the captions (empty when each picture's note
    // names the key it found); `waiting` is shown until a picture comes.
    ShownPictures(platform::PicturePresenter& presenter, std::string key, std::string waiting);

    void restored(const RestoredFile& file) override;
    bool keep_watching() override;
    void close() override;

    // Waits for the user's keys until they end the showing (or `stop` says
    // so), handling them meanwhile.
    void wait_until_ended(const std::function<bool()>& stop);

private:
    struct Shown {
        std::filesystem::path received;
        std::filesystem::path restored;
        std::string caption;
    };
    // Handles the keys that came within `timeout`; false once the user ended.
    bool handle_keys(std::chrono::milliseconds timeout);
    void show_current();

    platform::PicturePresenter& m_presenter;
    std::string m_key;
    std::string m_waiting;
    std::vector<Shown> m_shown;
    std::size_t m_current = 0;
    bool m_beside = false;
    bool m_ended = false;
};

// The caption of a restored picture: the received file's name, the key,
// what was undone or rebuilt, and the time, two blanks apart (the empty
// ones left out).
std::string caption_of(const std::string& name, const std::string& key, const std::string& aligned,
                       const std::string& time);

}  // namespace tools
