#include "services/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "flow/GameSettingsManager.h"

namespace vm {

VM_REFLECT(AudioManager) {
    b.Operation("SetSoundVolumeBySettings", &Self::SetSoundVolumeBySettings);
    b.Operation("MuteSoundByPause", &Self::MuteSoundByPause);
    b.Operation("UnMuteSoundByPause", &Self::UnMuteSoundByPause);
}

namespace {
Ref<AudioManager> gInstance;
float gGlobalVolume = 1.0f;
}  // namespace

AudioManager* AudioManager::instance() {
    return gInstance.get();
}

void AudioManager::Awake() {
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
    SetSoundVolumeBySettings();
}

void AudioManager::SetGlobalVolume(float volume) {
    if (std::isnan(volume)) {
        return;
    }
    gGlobalVolume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioManager::GlobalVolume() {
    return gGlobalVolume;
}

}  // namespace vm
