#pragma once
// The game's shared sound: the global volume as the settings want it. The first manager created
// registers itself and survives scene changes; a later duplicate removes its own object.

#include "platform/scene.h"

namespace vm {

class AudioManager : public Behaviour {
    VM_COMPONENT(AudioManager, Behaviour)

  public:
    // The registered manager, or nullptr.
    static AudioManager* instance();

    // Global volume <- 0 when the settings mute the sound, else their volume. Without a
    // settings manager the volume is left as it is.
    void SetSoundVolumeBySettings();
    // Global volume <- 0.
    void MuteSoundByPause();
    void UnMuteSoundByPause();

    // The listener's global volume, 0..1.
    static void SetGlobalVolume(float volume);
    static float GlobalVolume();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace vm
