/*
 * Plays one-shot clips through a single source and sets the listener's volume, which affects all
 * sound. Changes of volume go through SetGlobalVolume, which keeps the value in range. Pausing
 * stores nothing: the volume afterwards is worked out from the settings again.
 */
#include "services/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "flow/GameSettingsManager.h"
#include "platform/random.h"

namespace vm {

VM_REFLECT(AudioManager) {
    b.Field("audioSourceEffects", &Self::audioSourceEffects);
    b.Field("carCollisionSounds", &Self::carCollisionSounds);
    b.Field("carDriftSound", &Self::carDriftSound);
    b.Field("carHornSound", &Self::carHornSound);
    b.Field("carMoveSound", &Self::carMoveSound);
    b.Field("tickSound", &Self::tickSound);
    b.Operation("PlaySoundCarCollision", &Self::PlaySoundCarCollision);
    b.Operation("GetCarSound", &Self::GetCarSound);
    b.Operation("PlaySound", &Self::PlaySound);
    b.Operation("SetSoundVolumeBySettings", &Self::SetSoundVolumeBySettings);
    b.Operation("MuteSoundByPause", &Self::MuteSoundByPause);
    b.Operation("UnMuteSoundByPause", &Self::UnMuteSoundByPause);
}

namespace {
Ref<AudioManager> gInstance;
}  // namespace

AudioManager* AudioManager::instance() {
    return gInstance.get();
}

void AudioManager::Awake() {
    // The registered manager passes this test, so only a second one is destroyed.
    if (gInstance && gInstance != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    gInstance = this;
    gameObject().dontDestroyOnLoad = true;
}

void AudioManager::OnDestroy() {
    if (gInstance == this) {
        gInstance.reset();
    }
}

void AudioManager::SetSoundVolumeBySettings() {
    const GameSettingsManager* settings = GameSettingsManager::instance();
    if (!settings) {
        return;
    }
    SetGlobalVolume(settings->isSoundMute ? 0.0f : settings->mainSoundVolume);
}

void AudioManager::MuteSoundByPause() {
    SetGlobalVolume(0.0f);
}

void AudioManager::UnMuteSoundByPause() {
    // Reads the settings afresh, so a volume or mute changed during the pause takes effect here.
    SetSoundVolumeBySettings();
}

void AudioManager::SetGlobalVolume(float volume) {
    // NaN has to be caught first, because std::clamp compares false on both sides and would pass
    // it through. Other values are limited: 1.4 becomes 1.
    if (std::isnan(volume)) {
        return;
    }
    AudioListener::setVolume(std::clamp(volume, 0.0f, 1.0f));
}

float AudioManager::GlobalVolume() {
    return AudioListener::volume();
}

void AudioManager::PlaySoundCarCollision() {
    if (carCollisionSounds.empty()) {
        return;
    }
    // The index relies on Range leaving out its upper bound: with three clips it must give 0, 1 or
    // 2. An empty list has no valid index, hence the check above.
    const int i = Random::Range(0, static_cast<int>(carCollisionSounds.size()));
    PlaySound(carCollisionSounds[static_cast<size_t>(i)]);
}

AudioClipPtr AudioManager::GetCarSound(const std::string& pNameSound) {
    if (pNameSound == "carDriftSound") {
        return carDriftSound;
    }
    if (pNameSound == "carHornSound") {
        return carHornSound;
    }
    return carMoveSound;
}

void AudioManager::PlaySound(const AudioClipPtr& clip) {
    // A missing source or an empty clip means silence, so callers need not check either.
    if (AudioSource* source = audioSourceEffects.get(); source && clip) {
        source->PlayOneShot(clip);
    }
}

}  // namespace vm
