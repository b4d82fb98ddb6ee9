#include "services/AudioManager.h"

#include <gtest/gtest.h>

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
    EXPECT_FLOAT_EQ(AudioManager::GlobalVolume(), 0.3f);

    GameObject& duplicate = scene.CreateObject("SecondAudio");
    duplicate.AddComponent<AudioManager>();
    EXPECT_FALSE(duplicate.alive());
    EXPECT_EQ(AudioManager::instance(), audio);
}

}  // namespace
}  // namespace vm
