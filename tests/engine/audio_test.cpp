/*
 * Checks sound from the file bytes up to mixed output. WAVE files are built in memory with single
 * faults to test the reader, and the committed sounds are read from the content folder. Playback
 * state is then followed through scene frames without a sound device, since a source keeps its own
 * clock. The last test renders through OpenAL's loopback and compares loudness. The listener's
 * volume and pause are global, so the fixture restores them on both sides of a test.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"

namespace vm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Makes a mono tone. The length in samples is seconds x rate, so 0.5 s at 22050 is 11025 samples,
// and the default amplitude of 0.5 peaks near 16383.
AudioClipPtr Sine(float seconds, float frequency = 440, float amplitude = 0.5f, int rate = 22050) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(
            amplitude * 32767 *
            std::sin(2 * 3.14159265 * frequency * static_cast<double>(i) / rate));
    }
    return std::make_shared<AudioClip>("sine", rate, 1, std::move(samples));
}

// WAVE numbers are stored lowest byte first. Shifting the bytes out one by one gives that order on
// any machine.
std::string Le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}
std::string Le16(uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// A WAVE file from its parts, so each fault can be put where it belongs.
std::string Wave(uint16_t format, uint16_t channels, uint16_t bits, const std::string& data,
                 const std::string& before = "", bool dataFirst = false) {
    // The byte rate and the block size follow from channels and bits: 16-bit mono gives 44100
    // bytes a second and 2 bytes a frame. A case with an odd format therefore still has a
    // consistent header, and only the format itself can be refused.
    std::string fmt = "fmt " + Le32(16) + Le16(format) + Le16(channels) + Le32(22050) +
                      Le32(22050 * channels * bits / 8) + Le16(channels * bits / 8) + Le16(bits);
    std::string chunk = "data" + Le32(static_cast<uint32_t>(data.size())) + data;
    // With dataFirst the extra chunk in `before` is left out, so the order of the two chunks is
    // the only fault.
    std::string body = dataFirst ? chunk + fmt : before + fmt + chunk;
    // The RIFF size counts everything after itself, so the 4 bytes of "WAVE" are added to the
    // body.
    return "RIFF" + Le32(static_cast<uint32_t>(4 + body.size())) + "WAVE" + body;
}

TEST(AudioClipTest, ReadsPcm16AndRejectsEverythingElseClearly) {
    // These 8 bytes are four mono frames or two stereo ones. -32768 is the lowest 16-bit value, so
    // a sign or range mistake would show.
    const std::string fourFrames = Le16(1000) + Le16(static_cast<uint16_t>(-1000)) + Le16(7) +
                                   Le16(static_cast<uint16_t>(-32768));
    std::string error;

    // Chunks in a RIFF file are padded to an even length. This one declares 3 bytes and carries a
    // fourth as padding, so a reader that skips only 3 would miss the format chunk behind it.
    auto mono =
        AudioClip::FromWav("mono", Wave(1, 1, 16, fourFrames, "LIST" + Le32(3) + "abc_"), error);
    ASSERT_NE(mono, nullptr) << error;
    EXPECT_EQ(mono->channels(), 1);
    EXPECT_EQ(mono->frequency(), 22050);
    EXPECT_EQ(mono->samples(), (std::vector<int16_t>{1000, -1000, 7, -32768}));

    auto stereo = AudioClip::FromWav("stereo", Wave(1, 2, 16, fourFrames), error);
    ASSERT_NE(stereo, nullptr) << error;
    EXPECT_EQ(stereo->frames(), 2);

    // What we write, we read back.
    auto again = AudioClip::FromWav("again", stereo->EncodeWav(), error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->samples(), stereo->samples());
    EXPECT_EQ(again->channels(), 2);

    // This file is 52 bytes: 12 of RIFF header, 24 of format chunk, 8 of data header and 8 of
    // samples. Cutting at 20 leaves a format header without its body, cutting at 36 ends just
    // before the data chunk, and dropping 3 bytes leaves 5 of the 8 declared.
    const std::string good = Wave(1, 1, 16, fourFrames);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::vector<Case> broken = {
        {"empty", "", "not a RIFF/WAVE file"},
        {"text", "hello, this is not a sound file", "not a RIFF/WAVE file"},
        {"truncated", good.substr(0, good.size() - 3), "truncated: the data chunk declares 8"},
        {"header only", good.substr(0, 20), "format chunk is truncated"},
        {"8-bit", Wave(1, 1, 8, fourFrames), "8 bits"},
        {"float", Wave(3, 1, 32, fourFrames), "unsupported encoding 3"},
        {"surround", Wave(1, 6, 16, fourFrames + fourFrames + fourFrames), "channel count 6"},
        {"data first", Wave(1, 1, 16, fourFrames, "", true), "before the format chunk"},
        {"no samples", Wave(1, 1, 16, ""), "no samples"},
        {"no data", good.substr(0, 36), "no data chunk"},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_EQ(AudioClip::FromWav("bad.wav", c.bytes, error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // rfind from position 0 can match only at the start, so each message has to begin with the
        // name passed to FromWav.
        EXPECT_EQ(error.rfind("bad.wav: ", 0), 0u) << error;
    }
}

TEST(AudioClipTest, ContentClipsStayInsideTheContentFolderAndAreShared) {
    const std::string root = std::string(VM_SOURCE_DIR) + "/content";
    AudioClip::SetContentRoot(root);
    std::string error;
    AudioClipPtr horn = AudioClip::LoadContent("sounds/car_horn.wav", error);
    ASSERT_NE(horn, nullptr) << error;
    // The pointers are compared, not the samples: a second load of the same path hands out the
    // same clip.
    EXPECT_EQ(AudioClip::LoadContent("sounds/car_horn.wav", error), horn);

    // As a content field: the path in, the same path out.
    struct NoRefs final : LoadContext {
        Object* ResolveReference(const std::string&, const TypeInfo*, std::string&) override {
            return nullptr;
        }
        void Defer(std::function<bool(std::string&)>) override {}
    } ctx;
    AudioClipPtr field;
    ASSERT_TRUE(FieldTraits<AudioClipPtr>::Load(field, Json("sounds/car_horn.wav"), ctx, error));
    EXPECT_EQ(field, horn);
    EXPECT_EQ(FieldTraits<AudioClipPtr>::Save(field), Json("sounds/car_horn.wav"));
    // A JSON null is a valid way to say "no sound" and clears the field. An empty path, tried
    // below, is an error.
    EXPECT_TRUE(FieldTraits<AudioClipPtr>::Load(field, Json(nullptr), ctx, error));
    EXPECT_EQ(field, nullptr);

    // The bad paths climb out of the folder, start at the root of the disk, climb out through a
    // subfolder, hold an empty part, name a file that is not there, or are empty.
    for (const char* bad : {"../CMakeLists.txt", "/etc/passwd", "sounds/../../x.wav",
                            "sounds//car_horn.wav", "sounds/missing.wav", ""}) {
        SCOPED_TRACE(bad);
        error.clear();
        EXPECT_FALSE(FieldTraits<AudioClipPtr>::Load(field, Json(bad), ctx, error));
        EXPECT_NE(error.find("sound clip"), std::string::npos) << error;
    }
    AudioClip::SetContentRoot("");
}

// The sounds are made by scripts/make-content, which checks them sample by sample; here, that
// the game can play what was committed.
TEST(AudioClipTest, EveryCommittedSoundIsAShortMonoClip) {
    const std::filesystem::path dir = std::filesystem::path(VM_SOURCE_DIR) / "content" / "sounds";
    int sounds = 0;
    // The folder itself is the list, so a newly added sound is checked without a change here.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++sounds;
        EXPECT_EQ(entry.path().extension(), ".wav");
        std::string error;
        AudioClipPtr clip = AudioClip::LoadWav(entry.path().string(), error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->frequency(), 22050);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_LE(clip->length(), 1.0f);
        int peak = 0;
        for (int16_t v : clip->samples()) {
            // The value is widened to int because the magnitude of -32768 does not fit in 16 bits.
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        // The loudest sample has to exceed 8191, a quarter of full scale.
        EXPECT_GT(peak, 32767 / 4) << "nearly silent";
    }
    // With an empty folder the loop would check nothing and the test would still pass.
    EXPECT_GE(sounds, 1);
}

class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Reset();
        Log::Clear();
        AudioListener::setVolume(1);
        AudioListener::setPause(false);
    }
    void TearDown() override {
        AudioListener::setVolume(1);
        AudioListener::setPause(false);
    }
    AudioSource& AddSource(AudioClipPtr clip) {
        GameObject& go = scene.CreateObject("Speaker");
        auto* s = go.AddComponent<AudioSource>();
        // Playing on awake is on by default. It is turned off so that a test decides itself when
        // the sound starts.
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return *s;
    }
    void Run(float seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            scene.RunFrame(kFrame);
        }
    }
    Scene scene;
};

TEST_F(AudioSourceTest, PlaybackStateFollowsTheClipWithoutADevice) {
    AudioSource& s = AddSource(Sine(0.5f));
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    Run(0.4f);
    EXPECT_TRUE(s.isPlaying());
    // 0.4 + 0.15 s is past the end of the 0.5 s clip. No audio system has been added to the scene,
    // so the source ends by its own clock.
    Run(0.15f);
    EXPECT_FALSE(s.isPlaying());

    // Double pitch halves the time; sound ignores the time scale.
    Time::setTimeScale(0);
    // At double pitch the 0.5 s clip lasts 0.25 s, so it still plays at 0.2 s and is over at 0.3
    // s. The time scale is 0 all the while.
    s.pitch = 2;
    s.Play();
    Run(0.2f);
    EXPECT_TRUE(s.isPlaying());
    Run(0.1f);
    EXPECT_FALSE(s.isPlaying());
    s.pitch = 1;

    s.loop = true;
    s.Play();
    Run(1.2f);
    EXPECT_TRUE(s.isPlaying());
    // 1.2 s into a 0.5 s loop is two whole passes and 0.2 s of the third.
    EXPECT_NEAR(s.time(), 0.2f, 0.02f);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());

    // A one-shot counts as playing; the listener's pause holds every clock.
    s.loop = false;
    s.PlayOneShot(Sine(0.3f), 0.5f);
    EXPECT_TRUE(s.isPlaying());
    AudioListener::setPause(true);
    // The pause is longer than the 0.3 s one-shot, so the sound would have ended here if its clock
    // had kept running.
    Run(0.5f);
    EXPECT_TRUE(s.isPlaying());
    AudioListener::setPause(false);
    Run(0.35f);
    EXPECT_FALSE(s.isPlaying());

    // Disabled sources refuse to play, and disabling stops them.
    s.Play();
    s.setEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    s.Play();
    s.PlayOneShot(Sine(0.3f));
    EXPECT_FALSE(s.isPlaying());

    // No clip: nothing plays.
    s.setEnabled(true);
    s.clip = nullptr;
    s.Play();
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsOnEveryEnable) {
    GameObject& go = scene.CreateObject("Engine");
    // The source is added while its object is inactive, so the clip and the loop flag are in place
    // before it is first enabled. Nothing calls Play: enabling alone starts it.
    go.SetActive(false);
    auto* s = go.AddComponent<AudioSource>();
    s->clip = Sine(0.5f);
    s->loop = true;
    go.SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    go.SetActive(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, NoDeviceWarnsOnceAndStaysSilent) {
    AudioSystem system;
    // Both calls fail, yet the count below expects a single warning, so asking again for a missing
    // device does not fill the log.
    EXPECT_FALSE(system.Open(AudioOutput::Device, "no such sound card"));
    EXPECT_FALSE(system.Open(AudioOutput::Device, "no such sound card"));
    EXPECT_FALSE(system.hasDevice());
    scene.AddSystem(&system);
    int warnings = 0;
    for (const LogLine& line : Log::Lines()) {
        warnings += line.text.find("Audio: warning") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);

    AudioSource& s = AddSource(Sine(0.2f));
    s.Play();
    s.PlayOneShot(Sine(0.1f));
    // The system has no device but is part of the scene, and the source still plays its 0.2 s and
    // stops on time.
    Run(0.1f);
    EXPECT_TRUE(s.isPlaying());
    Run(0.15f);
    EXPECT_FALSE(s.isPlaying());

    // Headless never touches a device at all.
    AudioSystem headless;
    EXPECT_FALSE(headless.Open(AudioOutput::None));
    EXPECT_FALSE(headless.hasDevice());
    // The system is local to the test while the scene belongs to the fixture and lives longer, so
    // it has to be taken out before it is destroyed.
    scene.RemoveSystem(&system);
}

// Root mean square of one channel of interleaved stereo frames.
double Rms(const std::vector<int16_t>& frames) {
    double sum = 0;
    // Steps over pairs and reads the left sample of each, so 8192 values give 4096 frames. The sum
    // is a double because the squares would soon overflow an int.
    for (size_t i = 0; i < frames.size(); i += 2) {
        sum += static_cast<double>(frames[i]) * frames[i];
    }
    return std::sqrt(sum / static_cast<double>(frames.size() / 2));
}

TEST_F(AudioSourceTest, LoopbackRendersSourcesAtTheirVolumes) {
    if (!AudioSystem::LoopbackAvailable()) {
        GTEST_SKIP() << "OpenAL here has no loopback rendering";
    }
    AudioSystem system;
    ASSERT_TRUE(system.Open(AudioOutput::Loopback, "", 22050));
    scene.AddSystem(&system);
    AudioSource& s = AddSource(Sine(1.0f));
    s.loop = true;

    // Two samples per frame, as the output is stereo, while RenderLoopback counts in frames.
    std::vector<int16_t> out(2 * 4096);
    // The mixer fades a voice in and out over a few samples: leave those out of the measure.
    std::vector<int16_t> settle(2 * 512);
    // Measures one setting from a clean start. Sync hands the source's state to the mixer, so it
    // must follow each Play or Stop and come before rendering. The first short render drops the
    // fade-in. The one after Stop drops the fade-out, which would otherwise leak into the next
    // measure, and it goes into `settle` so that `out` still holds the sound.
    auto renderWith = [&](float volume, float listener) {
        s.volume = volume;
        AudioListener::setVolume(listener);
        s.Play();
        system.Sync();
        EXPECT_TRUE(system.RenderLoopback(settle.data(), 512));
        EXPECT_TRUE(system.RenderLoopback(out.data(), 4096));
        s.Stop();
        system.Sync();
        EXPECT_TRUE(system.RenderLoopback(settle.data(), 512));
        return Rms(out);
    };

    const double full = renderWith(1, 1);
    EXPECT_GT(full, 1000);  // a 0.5 sine, panned to the middle
    // Silence is within the mixer's one-bit dither.
    constexpr double kSilence = 2;
    EXPECT_LT(renderWith(0, 1), kSilence);
    const double half = renderWith(1, 0.5f);
    // The ratio is compared because the absolute level depends on how the mixer pans a mono source
    // to two channels.
    EXPECT_NEAR(half / full, 0.5, 0.05);
    EXPECT_LT(renderWith(1, 0), kSilence);

    // Stopped: silence; a one-shot alone sounds.
    EXPECT_TRUE(system.RenderLoopback(out.data(), 4096));
    EXPECT_LT(Rms(out), kSilence);
    // The last measure left the listener at volume 0, which would silence the one-shot as well.
    AudioListener::setVolume(1);
    s.volume = 1;
    // The one-shot has 11025 frames. 4096 are rendered before the pause and 4608 after it, 8704
    // together, so it is long enough to be heard again if the pause holds its place.
    s.PlayOneShot(Sine(0.5f), 1);
    system.Sync();
    EXPECT_TRUE(system.RenderLoopback(out.data(), 4096));
    EXPECT_GT(Rms(out), 1000);

    // The listener's pause (the window lost focus) holds it silent; it sounds again after.
    AudioListener::setPause(true);
    system.Sync();
    EXPECT_TRUE(system.RenderLoopback(settle.data(), 512));
    EXPECT_TRUE(system.RenderLoopback(out.data(), 4096));
    EXPECT_LT(Rms(out), kSilence);
    AudioListener::setPause(false);
    system.Sync();
    EXPECT_TRUE(system.RenderLoopback(settle.data(), 512));
    EXPECT_TRUE(system.RenderLoopback(out.data(), 4096));
    EXPECT_GT(Rms(out), 1000);
    scene.RemoveSystem(&system);
}

}  // namespace
}  // namespace vm
