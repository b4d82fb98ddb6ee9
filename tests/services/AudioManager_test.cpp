/*
 * Checks how the audio manager turns the sound settings into one global volume and how it picks
 * and plays clips. The first test puts the manager beside a settings manager on one object,
 * changes the settings and asks for the volume again after each change. The second gives the
 * manager a shared effects source and reads that source's list of one-shots to learn what was
 * played.
 */
#include "services/AudioManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "flow/GameSettingsManager.h"
#include "platform/storage.h"

namespace vm {
namespace {

TEST(AudioManagerTest, VolumeFollowsTheSettingsAndADuplicateRemovesItself) {
    Scene scene;
    SettingsStore store("/nonexistent-vm-dir/settings.json");
    GameObject& go = scene.CreateObject("GameManager");
    auto* audio = go.AddComponent<AudioManager>();
    auto* settings = go.AddComponent<GameSettingsManager>();
    settings->UseSettingsStore(&store);
    scene.RunFrame(1 / 60.f);
    EXPECT_EQ(AudioManager::instance(), audio);
    EXPECT_TRUE(go.dontDestroyOnLoad);

    struct Case {
        bool mute;
        float volume;
        float expected;
    };
    // Mute wins over whatever volume is set, so 0.7 with mute on still gives 0; with mute off the
    // volume passes through unchanged.
    for (const Case& c :
         {Case{true, 1, 0}, Case{true, 0.7f, 0}, Case{false, 1, 1}, Case{false, 0.3f, 0.3f}}) {
        settings->isSoundMute = c.mute;
        settings->mainSoundVolume = c.volume;
        audio->SetSoundVolumeBySettings();
        EXPECT_FLOAT_EQ(AudioManager::GlobalVolume(), c.expected);
    }
    audio->MuteSoundByPause();
    EXPECT_EQ(AudioManager::GlobalVolume(), 0.0f);
    audio->UnMuteSoundByPause();
    // Unmuting goes back to the settings, which still hold the last case of the loop: not muted,
    // at 0.3.
    EXPECT_FLOAT_EQ(AudioManager::GlobalVolume(), 0.3f);

    GameObject& duplicate = scene.CreateObject("SecondAudio");
    duplicate.AddComponent<AudioManager>();
    // The second manager's object is gone straight after the component is added, with no frame in
    // between, and the first stays the instance.
    EXPECT_FALSE(duplicate.alive());
    EXPECT_EQ(AudioManager::instance(), audio);
}

TEST(AudioManagerTest, CarClipsByNameAndCrashSoundsOnTheSharedSource) {
    Scene scene;
    GameObject& go = scene.CreateObject("Audio");
    auto* source = go.AddComponent<AudioSource>();
    source->playOnAwake = false;
    auto* audio = go.AddComponent<AudioManager>();
    audio->audioSourceEffects = source;
    auto clip = [](const char* name) {
        return std::make_shared<AudioClip>(name, 22050, 1, std::vector<int16_t>(22050, 100));
    };
    audio->carDriftSound = clip("drift");
    audio->carHornSound = clip("horn");
    audio->carMoveSound = clip("engine");
    struct Case {
        const char* name;
        const char* clip;
    };
    // The last two names match none of the special clips and fall back to the engine sound, the
    // empty name included.
    for (const Case& c :
         {Case{"carDriftSound", "drift"}, Case{"carHornSound", "horn"},
          Case{"carMoveSound", "engine"}, Case{"carBrakeSound", "engine"}, Case{"", "engine"}}) {
        EXPECT_EQ(audio->GetCarSound(c.name)->name(), c.clip) << c.name;
    }

    audio->PlaySoundCarCollision();  // no crash clips: nothing plays
    EXPECT_TRUE(source->oneShots().empty());
    audio->carCollisionSounds = {clip("crash0"), clip("crash1"), clip("crash2")};
    std::set<std::string> heard;
    // The crash clip is drawn at random. With three equally likely clips, the chance that a given
    // one is missed 200 times is (2/3)^200, about 6e-36, so the set below is complete in practice.
    for (int i = 0; i < 200; ++i) {
        audio->PlaySoundCarCollision();
        ASSERT_FALSE(source->oneShots().empty());
        heard.insert(source->oneShots().back().clip->name());
    }
    EXPECT_EQ(heard, (std::set<std::string>{"crash0", "crash1", "crash2"}));
    // Clears the crash sounds, so that the empty list below speaks for the tick alone.
    source->Stop();
    audio->PlaySound(audio->tickSound);  // no clip: nothing
    EXPECT_TRUE(source->oneShots().empty());
}

}  // namespace
}  // namespace vm
