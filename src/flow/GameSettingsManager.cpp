/*
 * Loads the player's settings from a store, keeps the numeric ones within their ranges and pushes
 * them to the camera rig, the localization system and the sound. Start runs the whole path:
 * LoadSettings fills the fields, then SetSettingsToGameObjects applies them. The camera and volume
 * setters clamp, store and apply through the same helpers as the start-up path. In this class only
 * SaveSettings writes to the store, so an edit alone changes just the running game.
 */
#include "flow/GameSettingsManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/camera_rig.h"
#include "platform/localization.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "services/AudioManager.h"

namespace vm {

VM_REFLECT(GameSettingsManager) {
    b.Field("mainCameraFOV", &Self::mainCameraFOV);
    b.Field("mainCameraAngle", &Self::mainCameraAngle);
    b.Field("languageID", &Self::languageID);
    b.Field("mainSoundVolume", &Self::mainSoundVolume);
    b.Field("isSoundMute", &Self::isSoundMute);
    b.Field("mainVirtualCamera", &Self::mainVirtualCamera);
    b.State("isManagerReady", &Self::isManagerReady);
    b.State("isStartedLocalisationProcess", &Self::isStartedLocalisationProcess);
    b.Operation("LoadSettings", &Self::LoadSettings);
    b.Operation("SaveSettings", &Self::SaveSettings);
    b.Operation("SetSettingsToGameObjects", &Self::SetSettingsToGameObjects);
    b.Operation("LoadAndSetSettings", &Self::LoadAndSetSettings);
    b.Operation("SetMainCameraFOV", &Self::SetMainCameraFOV);
    b.Operation("ResetMainCameraFOV", &Self::ResetMainCameraFOV);
    b.Operation("SetMainCameraAngle", &Self::SetMainCameraAngle);
    b.Operation("ResetMainCameraAngle", &Self::ResetMainCameraAngle);
    b.Operation("SetSoundVolume", &Self::SetSoundVolume);
    b.Operation("ToggleSoundMute", &Self::ToggleSoundMute);
    b.Operation("SelectLanguage", &Self::SelectLanguage);
    b.Property("engineQualityLevel", &Self::engineQualityLevel);
}

namespace {

// Set by the first manager to reach Start and cleared by that same manager's OnDestroy.
Ref<GameSettingsManager> gInstance;

// A finite number under the key, stored as a float or an int; anything else (a string, a NaN
// from a hand-edited file) is not a setting we can use.
std::optional<float> ReadNumber(const SettingsStore& store, const char* key) {
    if (!store.HasKey(key)) {
        return std::nullopt;
    }
    // The key exists, so getting NaN back means there is no usable float and the int form is tried
    // next. An infinity is rejected without that second try.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float f = store.GetFloat(key, nan);
    if (!std::isnan(f)) {
        return std::isfinite(f) ? std::optional<float>(f) : std::nullopt;
    }
    // Two reads with different fallbacks detect a missing int: a stored 24 comes back as 24 both
    // times, while a non-int gives INT_MIN and INT_MAX, which differ. One read could not tell a
    // stored INT_MIN from its fallback.
    const int a = store.GetInt(key, INT_MIN);
    const int b = store.GetInt(key, INT_MAX);
    if (a == b) {
        return static_cast<float>(a);
    }
    return std::nullopt;
}

}  // namespace

GameSettingsManager* GameSettingsManager::instance() {
    return gInstance.get();
}

// A store set through UseSettingsStore has to be in place before Start for the first load to read
// from it.
SettingsStore& GameSettingsManager::Store() const {
    return store_ ? *store_ : SettingsStore::Instance();
}

void GameSettingsManager::Start() {
    // A later manager does not take over the registration, yet it still loads and applies its own
    // settings.
    if (!gInstance) {
        gInstance = this;
    }
    LoadSettings();
    SetSettingsToGameObjects();
    // Raised last, so whoever sees it true also finds isStartedLocalisationProcess already set for
    // a stored language.
    isManagerReady = true;
}

void GameSettingsManager::OnDestroy() {
    if (gInstance == this) {
        gInstance.reset();
    }
}

void GameSettingsManager::LoadSettings() {
    const SettingsStore& store = Store();
    if (std::optional<float> v = ReadNumber(store, kKeyMainCameraFOV)) {
        // The store can hold values the setters would never produce, so the range is enforced here
        // too: 60 becomes 40 and 5 becomes 15.
        mainCameraFOV = std::clamp(*v, kMinMainCameraFOV, kMaxMainCameraFOV);
    }
    if (std::optional<float> v = ReadNumber(store, kKeyMainCameraAngle)) {
        mainCameraAngle = std::clamp(*v, kMinMainCameraAngle, kMaxMainCameraAngle);
    }
    if (store.HasKey(kKeyLanguageID)) {
        languageID = store.GetString(kKeyLanguageID, languageID);
    }
    if (std::optional<float> v = ReadNumber(store, kKeyMainSoundVolume)) {
        mainSoundVolume = std::clamp(*v, 0.0f, 1.0f);
    }
    if (store.HasKey(kKeyIsSoundMute)) {
        // Only an exact 1 means muted; a stored 0 or 2 means sound on.
        isSoundMute = store.GetInt(kKeyIsSoundMute, isSoundMute ? 1 : 0) == 1;
    }
}

// Fields still at their defaults are written too, so after one save a default changed in code no
// longer shows through LoadSettings.
void GameSettingsManager::SaveSettings() {
    SettingsStore& store = Store();
    store.SetFloat(kKeyMainCameraFOV, mainCameraFOV);
    store.SetFloat(kKeyMainCameraAngle, mainCameraAngle);
    store.SetString(kKeyLanguageID, languageID);
    store.SetFloat(kKeyMainSoundVolume, mainSoundVolume);
    store.SetInt(kKeyIsSoundMute, isSoundMute ? 1 : 0);
}

void GameSettingsManager::SetSettingsToGameObjects() {
    ApplyCameraLens();
    ApplyCameraOffset();
    if (!languageID.empty()) {
        // Set before the routine starts, so that SetLanguage clearing it can never be overwritten
        // here.
        isStartedLocalisationProcess = true;
        StartRoutine(SetLanguage());
    }
    ApplySoundVolume();
}

void GameSettingsManager::LoadAndSetSettings() {
    LoadSettings();
    SetSettingsToGameObjects();
}

Routine GameSettingsManager::SetLanguage() {
    // languageID is read only after this wait, so a language picked meanwhile through
    // SelectLanguage is the one applied.
    while (!Localization::InitializationOperation().isDone()) {
        co_await NextFrame{};
    }
    if (const Locale* locale = Localization::FindLocaleByDisplayName(languageID)) {
        Localization::SetSelectedLocale(*locale);
        isStartedLocalisationProcess = false;
    }
}

void GameSettingsManager::SetMainCameraFOV(float fov) {
    // std::clamp lets NaN through, because every comparison with it is false, so it is turned away
    // first and the old value stays.
    if (std::isnan(fov)) {
        return;
    }
    mainCameraFOV = std::clamp(fov, kMinMainCameraFOV, kMaxMainCameraFOV);
    ApplyCameraLens();
}

void GameSettingsManager::ResetMainCameraFOV() {
    SetMainCameraFOV(kDefaultMainCameraFOV);
}

void GameSettingsManager::SetMainCameraAngle(float angle) {
    if (std::isnan(angle)) {
        return;
    }
    // Out-of-range input is pulled to the nearest limit, not refused: -5 gives 0 and 30 gives 28.
    mainCameraAngle = std::clamp(angle, kMinMainCameraAngle, kMaxMainCameraAngle);
    ApplyCameraOffset();
}

void GameSettingsManager::ResetMainCameraAngle() {
    SetMainCameraAngle(kDefaultMainCameraAngle);
}

void GameSettingsManager::SetSoundVolume(float volume) {
    if (std::isnan(volume)) {
        return;
    }
    mainSoundVolume = std::clamp(volume, 0.0f, 1.0f);
    ApplySoundVolume();
}

// mainSoundVolume is left alone, so unmuting brings back the earlier level.
void GameSettingsManager::ToggleSoundMute() {
    isSoundMute = !isSoundMute;
    ApplySoundVolume();
}

int GameSettingsManager::engineQualityLevel() const {
    return QualitySettings::GetQualityLevel();
}

bool GameSettingsManager::SelectLanguage(const std::string& displayName) {
    const Locale* locale = Localization::FindLocaleByDisplayName(displayName);
    if (!locale) {
        return false;
    }
    // Reached only once the locale is found; the display name is kept because SetLanguage looks
    // the locale up by it.
    languageID = displayName;
    Localization::SetSelectedLocale(*locale);
    return true;
}

void GameSettingsManager::ApplyCameraLens() {
    // Without a rig or a VirtualCamera on it nothing is applied, but the field keeps its value for
    // a later call.
    if (GameObject* rig = mainVirtualCamera.get()) {
        if (VirtualCamera* camera = rig->GetComponent<VirtualCamera>()) {
            camera->fieldOfView = mainCameraFOV;
        }
    }
}

void GameSettingsManager::ApplyCameraOffset() {
    // The rig gives its offset in axes that face up the rows (z along the walk, x to its right,
    // along the lanes), so the setting is how far to the side of the hero the camera stands:
    // 0 looks straight up the rows, the default gives a three-quarter view, more tilts the lanes
    // further up the picture.
    if (GameObject* rig = mainVirtualCamera.get()) {
        if (VirtualCamera* camera = rig->GetComponent<VirtualCamera>()) {
            // Only x is written; the offset's height and distance along the walk stay as the rig
            // has them.
            camera->followOffset.x = mainCameraAngle;
        }
    }
}

void GameSettingsManager::ApplySoundVolume() {
    if (AudioManager* audio = AudioManager::instance()) {
        audio->SetSoundVolumeBySettings();
    } else {
        // With no AudioManager the global volume is set directly, and mute becomes a volume of 0.
        AudioManager::SetGlobalVolume(isSoundMute ? 0.0f : mainSoundVolume);
    }
}

}  // namespace vm
