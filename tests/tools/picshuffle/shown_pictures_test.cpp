// What --show shows as the user presses keys, on a presenter that records
// each scene: the pictures read back from their files, the captions, the
// received picture beside, the end.
#include "tools/picshuffle/shown_pictures.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "tests/support/scoped_temp_dir.h"
#include "tests/tools/picshuffle/picture_png.h"

namespace {

namespace fs = std::filesystem;
using platform::PresenterKey;
using test_support::write_file;

// Keeps what it was shown; hands out the keys given to it, a batch a call.
class RecordingPresenter final : public platform::PicturePresenter {
public:
    // Stores a copy, so a test can look back at earlier scenes after the picture has changed.
    void show(const platform::PictureScene& scene) override { scenes.push_back(scene); }
    // Ignores the waiting time and returns at once, so the tests never sleep. With no batch left
    // it reports no keys, and the check is needed because front() on an empty deque is undefined.
    std::vector<PresenterKey> take_keys(std::chrono::milliseconds) override {
        if (keys.empty()) {
            return {};
        }
        std::vector<PresenterKey> batch = keys.front();
        keys.pop_front();
        return batch;
    }
    void close() override { closed = true; }
    std::vector<platform::PictureScene> scenes;
    bool closed = false;
    std::deque<std::vector<PresenterKey>> keys;
};

// A picture file whose every byte after the header is `value`: it shows in
// one colour, blue `value`, green `value`, red `value`.
std::string flat_picture(unsigned char value) {
    // The sample file lends its 18-byte header, so the result is still a readable picture file;
    // only the bytes after it are overwritten.
    std::string picture = test_support::read_file(PICMEND_SAMPLE_PICTURE);
    std::fill(picture.begin() + 18, picture.end(), static_cast<char>(value));
    return picture;
}

// One value is enough to tell which picture is shown, because the test pictures are flat. at()
// throws on an empty picture instead of reading past its end.
std::uint8_t first_red(const platform::ShownPicture& picture) {
    return picture.rgb.at(0);
}

class ShownPicturesTest : public testing::Test {
protected:
    // Writes both files for real, since the pictures are read back from disk when shown. The two
    // values differ, so a test can tell the restored picture from the received one.
    tools::RestoredFile file(const std::string& stem, unsigned char restored, unsigned char received) const {
        const fs::path received_path = m_temp.path() / (stem + ".tga");
        const fs::path restored_path = m_temp.path() / (stem + ".restored.png");
        write_file(received_path, flat_picture(received));
        write_file(restored_path, tools_fixtures::png_of(flat_picture(restored)));
        return {received_path, restored_path, "", "aligned: 2.0 px late"};
    }
    test_support::ScopedTempDir m_temp;
    RecordingPresenter m_presenter;
};

TEST_F(ShownPicturesTest, GoesThroughThePicturesWithTheKeys) {
    tools::ShownPictures shown(m_presenter, "PERSO.KEY", "waiting for pictures in rx");
    ASSERT_EQ(m_presenter.scenes.size(), 1u);
    EXPECT_EQ(m_presenter.scenes[0].message, "waiting for pictures in rx");
    EXPECT_FALSE(m_presenter.scenes[0].restored);

    shown.restored(file("rx1", 10, 110));
    shown.restored(file("rx2", 20, 120));
    ASSERT_EQ(m_presenter.scenes.size(), 3u);
    ASSERT_TRUE(m_presenter.scenes[2].restored);
    // A newly restored picture is shown at once and becomes the current one: the start message and
    // two pictures make three scenes.
    EXPECT_EQ(first_red(*m_presenter.scenes[2].restored), 20);
    EXPECT_EQ(m_presenter.scenes[2].restored->width, 320);
    // rfind with position 0 tests for a prefix; what follows in the caption is left unchecked.
    EXPECT_EQ(m_presenter.scenes[2].caption.rfind("rx2.tga  PERSO.KEY  aligned: 2.0 px late  ", 0), 0u)
        << m_presenter.scenes[2].caption;

    // Right at the last and Left at the first change nothing.
    m_presenter.keys = {{PresenterKey::next}, {PresenterKey::previous, PresenterKey::previous},
                        {PresenterKey::received}, {PresenterKey::next}, {PresenterKey::received}};
    // Each call takes one batch. The first changes nothing and shows no scene, and the two Left
    // presses of the second give one scene together, so five calls add four scenes to the three
    // already there: seven.
    for (int call = 0; call < 5; ++call) {
        EXPECT_TRUE(shown.keep_watching());
    }
    ASSERT_EQ(m_presenter.scenes.size(), 7u);
    EXPECT_EQ(first_red(*m_presenter.scenes[3].restored), 10);
    EXPECT_FALSE(m_presenter.scenes[3].received);
    // s: the received picture beside, and it stays as the pictures change.
    ASSERT_TRUE(m_presenter.scenes[4].received);
    EXPECT_EQ(first_red(*m_presenter.scenes[4].received), 110);
    ASSERT_TRUE(m_presenter.scenes[5].received);
    EXPECT_EQ(first_red(*m_presenter.scenes[5].restored), 20);
    EXPECT_EQ(first_red(*m_presenter.scenes[5].received), 120);
    // s again hides it.
    EXPECT_FALSE(m_presenter.scenes[6].received);
    EXPECT_EQ(first_red(*m_presenter.scenes[6].restored), 20);

    m_presenter.keys = {{PresenterKey::quit}};
    EXPECT_FALSE(shown.keep_watching());
    // The key queue is empty by now, so this false comes from the remembered end and not from
    // another key press.
    EXPECT_FALSE(shown.keep_watching());  // ended stays ended
    // The quit key only ends the watching; the presenter stays open until close() is called.
    EXPECT_FALSE(m_presenter.closed);
    shown.close();
    EXPECT_TRUE(m_presenter.closed);
}

TEST_F(ShownPicturesTest, APictureGoneSinceIsSaidInItsPlace) {
    // The key name is empty, so in the caption the file's own note follows the file name directly.
    tools::ShownPictures shown(m_presenter, "", "waiting");
    tools::RestoredFile gone = file("rx1", 10, 110);
    gone.note = "restored with A.KEY (margin 9.0)";
    shown.restored(gone);
    EXPECT_EQ(m_presenter.scenes.back().caption.rfind("rx1.tga  restored with A.KEY (margin 9.0)  aligned", 0), 0u);
    // The file is deleted after it was shown once. The next key press draws the scene again, which
    // reads the file anew: the scene then carries a message naming the file in place of the
    // picture, and watching goes on.
    fs::remove(gone.restored);
    m_presenter.keys = {{PresenterKey::received}};
    EXPECT_TRUE(shown.keep_watching());
    EXPECT_FALSE(m_presenter.scenes.back().restored);
    EXPECT_NE(m_presenter.scenes.back().message.find("rx1.restored.png"), std::string::npos)
        << m_presenter.scenes.back().message;
}

// The parts are joined by two spaces, and an empty part takes its separator with it, so no wider
// gap is left.
TEST(Caption, LeavesOutTheEmptyParts) {
    EXPECT_EQ(tools::caption_of("rx.png", "K.KEY", "", "12:00:00"), "rx.png  K.KEY  12:00:00");
    EXPECT_EQ(tools::caption_of("rx.png", "K.KEY", "started 2 rows late; 6 lines rebuilt", "12:00:00"),
              "rx.png  K.KEY  started 2 rows late; 6 lines rebuilt  12:00:00");
}

TEST_F(ShownPicturesTest, WaitsUntilTheUserEndsOrAStop) {
    tools::ShownPictures shown(m_presenter, "K.KEY", "restoring rx");
    m_presenter.keys = {{PresenterKey::received}, {}, {PresenterKey::quit}};
    int asked = 0;
    // The stop question is asked before each batch is taken: three batches, three questions, the
    // last followed by quit. The empty batch in the middle must not end the wait. The limit of 100
    // only keeps the test from running forever if quit were ignored.
    shown.wait_until_ended([&] { return ++asked > 100; });
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(m_presenter.keys.empty());
    RecordingPresenter other;
    tools::ShownPictures stopped(other, "K.KEY", "restoring rx");
    int stops = 0;
    // No keys come here, so the wait can end only through the stop question, at its second asking.
    stopped.wait_until_ended([&] { return ++stops == 2; });
    EXPECT_EQ(stops, 2);
}

}  // namespace
