#pragma once
// The game's shared sound: the clips every car uses, one-shot effects on one shared source, and
// the global volume as the settings want it. The first manager created registers itself and
// survives scene changes; a later duplicate removes its own object.

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/scene.h"

namespace vm {

class AudioManager : public Behaviour {
    VM_COMPONENT(AudioManager, Behaviour)

  public:
    // The registered manager, or nullptr.
    static AudioManager* instance();

    Ref<AudioSource> audioSourceEffects;
    // One is picked at random per crash.
    std::vector<AudioClipPtr> carCollisionSounds;
    AudioClipPtr carDriftSound;
    AudioClipPtr carHornSound;
    AudioClipPtr carMoveSound;
    // The carousel's snap tick.
    AudioClipPtr tickSound;

    void PlaySoundCarCollision();
    // "carDriftSound", "carHornSound"; "carMoveSound" and any other name give the engine clip.
    AudioClipPtr GetCarSound(const std::string& pNameSound);
    void PlaySound(const AudioClipPtr& clip);

    // Global volume <- 0 when the settings mute the sound, else their volume. Without a
    // settings manager the volume is left as it is.
    void SetSoundVolumeBySettings();
    // Global volume <- 0.
    void MuteSoundByPause();
    void UnMuteSoundByPause();

    // The listener's global volume, 0..1 (NaN is ignored).
    static void SetGlobalVolume(float volume);
    static float GlobalVolume();

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace vm
