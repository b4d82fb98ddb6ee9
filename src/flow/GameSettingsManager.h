#pragma once
// The player's five settings: camera field of view and angle, language, sound volume and mute.
// They are read from the settings store before the first frame and applied to the main virtual
// camera, the localization system and the sound; the settings screen edits them and applies
// each change at once, and SaveSettings writes them back.
//
// isManagerReady and isStartedLocalisationProcess tell the start-up routine when the settings,
// the language included, are in effect. A stored language that names no available locale keeps
// isStartedLocalisationProcess true for good, so the loading panel then waits for its fallback.

#include <string>

#include "platform/scene.h"
#include "platform/time.h"

namespace vm {

class SettingsStore;

class GameSettingsManager : public Behaviour {
    VM_COMPONENT(GameSettingsManager, Behaviour)

  public:
    // The registered manager, or nullptr.
    static GameSettingsManager* instance();

    // Settings store keys.
    static constexpr const char* kKeyMainCameraFOV = "MainCameraFOV";
    static constexpr const char* kKeyMainCameraAngle = "MainCameraAngle";
    static constexpr const char* kKeyLanguageID = "LanguageID";
    static constexpr const char* kKeyMainSoundVolume = "MainSoundVolume";
    static constexpr const char* kKeyIsSoundMute = "IsSoundMute";

    static constexpr float kDefaultMainCameraFOV = 24.0f;
    // The field-of-view slider's range. Outside it the picture breaks: 0 draws no world, a
    // negative angle turns the view upside down, and far beyond 40 the rows shrink to strips.
    static constexpr float kMinMainCameraFOV = 15.0f;
    static constexpr float kMaxMainCameraFOV = 40.0f;
    static constexpr float kDefaultMainCameraAngle = 14.0f;
    // The camera-angle slider's range: from straight up the rows to a strong side view; beyond
    // it the camera stands so far off that the hero and the grandma get too small to read.
    static constexpr float kMinMainCameraAngle = 0.0f;
    static constexpr float kMaxMainCameraAngle = 28.0f;

    float mainCameraFOV = kDefaultMainCameraFOV;
    // X of the main virtual camera's follow offset: how far to the side of the hero it stands.
    float mainCameraAngle = kDefaultMainCameraAngle;
    // Display name of the chosen locale ("Russian (ru)"); empty leaves the system's choice.
    std::string languageID;
    float mainSoundVolume = 1.0f;
    bool isSoundMute = false;
    // The camera rig object that follows the play.
    Ref<GameObject> mainVirtualCamera;

    bool isManagerReady = false;
    bool isStartedLocalisationProcess = false;

    // Reads every key present in the store; missing keys leave their field as it is.
    void LoadSettings();
    // Writes all five keys.
    void SaveSettings();
    // Camera lens and offset, the language (as a routine), then the sound volume.
    void SetSettingsToGameObjects();
    void LoadAndSetSettings();

    // For the settings screen's controls: each stores the value and applies it at once.
    void SetMainCameraFOV(float fov);
    void ResetMainCameraFOV();
    void SetMainCameraAngle(float angle);
    void ResetMainCameraAngle();
    void SetSoundVolume(float volume);
    void ToggleSoundMute();
    // Stores the locale's display name and switches to it, when the localization system has
    // such a locale; otherwise nothing changes. True when it was found.
    bool SelectLanguage(const std::string& displayName);

    // The store to read and write; nullptr (the default) is the game's own store.
    void UseSettingsStore(SettingsStore* store) { store_ = store; }

    // The engine's graphics quality level, for scripts and the inspector. It is not one of the
    // five settings: the engine keeps it in its own settings (QualitySettings).
    int engineQualityLevel() const;

    bool GetIsManagerReady() const { return isManagerReady; }
    bool GetIsStartedLocalisationProcess() const { return isStartedLocalisationProcess; }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    SettingsStore& Store() const;
    Routine SetLanguage();
    void ApplyCameraLens();
    void ApplyCameraOffset();
    void ApplySoundVolume();

    SettingsStore* store_ = nullptr;
};

}  // namespace vm
