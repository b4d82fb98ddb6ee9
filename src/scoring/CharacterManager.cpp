/*
 * Keeps the chosen hero and passes the choice on to the player and the level. A selection scans
 * the catalogue for the first hero with the given id or number, copies its figures into the
 * Current fields, and tries a fixed fallback hero when nothing matches.
 * ActionsAfterSelectCharacter then takes the location and layers from the hero's parameters and
 * has the skin and the level follow. The instance that wakes first is the shared one until it is
 * destroyed.
 */
#include "scoring/CharacterManager.h"

#include "actors/PlayerController.h"
#include "level/LevelGenerator.h"

namespace vm {

Ref<CharacterManager> CharacterManager::instance_;

VM_REFLECT_RECORD(CharacterElement) {
    b.Field("prefabCharacter", &Self::prefabCharacter);
}

VM_REFLECT(CharacterManager) {
    b.Field("characters", &Self::characters);
    b.Operation("SetCurrentCharacterByID", &Self::SetCurrentCharacterByID);
    b.Operation("SetCurrentCharacterBySequenceNumber_",
                &Self::SetCurrentCharacterBySequenceNumber_);
    b.Operation("GetIDCharacterBySequenceNumber", &Self::GetIDCharacterBySequenceNumber);
    b.Operation("GetCharacterParametersByCharacterID", &Self::GetCharacterParametersByCharacterID);
    b.Operation("ActionsAfterSelectCharacter", &Self::ActionsAfterSelectCharacter);
    b.State("CurrentCharacterIndex", &Self::CurrentCharacterIndex);
    b.State("CurrentCharacterSequenceNumber", &Self::CurrentCharacterSequenceNumber);
    b.State("CurrentCharacterID", &Self::CurrentCharacterID);
    b.State("CurrentLocationName", &Self::CurrentLocationName);
    b.State("CurrentCharacterAddPowerScoreRatio", &Self::CurrentCharacterAddPowerScoreRatio);
    b.State("CurrentAdditionalLocationLayersList", &Self::CurrentAdditionalLocationLayersList);
}

void CharacterManager::Awake() {
    // A second catalogue goes before it does anything, so the first selection stays in charge.
    if (CharacterManager* existing = instance(); existing && existing != this) {
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    instance_ = this;
    gameObject().dontDestroyOnLoad = true;
}

void CharacterManager::OnDestroy() {
    // A duplicate turned away by Awake must not clear the handle to the instance still in charge.
    if (instance_ == this) {
        instance_.reset();
    }
}

// An unset template and one without CharacterParameters both give null, and the scans skip such
// entries.
CharacterParameters* CharacterManager::ParametersOf(const CharacterElement& element) {
    GameObject* model = element.prefabCharacter.get();
    return model ? model->GetComponentInChildren<CharacterParameters>(true) : nullptr;
}

// The fields change only on a match, so a failed scan leaves the previous hero selected. Location
// and layers are left to ActionsAfterSelectCharacter, which has to follow a successful scan.
template <class Match>
bool CharacterManager::SelectFirst(Match&& match) {
    for (size_t i = 0; i < characters.size(); ++i) {
        CharacterParameters* p = ParametersOf(characters[i]);
        if (p && match(*p)) {
            CurrentCharacterIndex = static_cast<int>(i);
            CurrentCharacterSequenceNumber = p->characterSequenceNumber;
            CurrentCharacterID = p->characterID;
            CurrentCharacterAddPowerScoreRatio = p->AddPowerScoreRatio;
            return true;
        }
    }
    return false;
}

void CharacterManager::SetCurrentCharacterByID(const std::string& pIDCharacter) {
    if (!SelectFirst([&](const CharacterParameters& p) { return p.characterID == pIDCharacter; })) {
        // If the fallback hero is found, its own layers replace these anyway. If it is missing
        // too, the earlier hero stays current, but without extra layers.
        CurrentAdditionalLocationLayersList.clear();
        if (!SelectFirst([](const CharacterParameters& p) {
                return p.characterID == kFallbackCharacterID;
            })) {
            return;
        }
    }
    ActionsAfterSelectCharacter();
}

// Follows the same path as the selection by id. With heroes 1, 2 and 3 in the catalogue, asking
// for 7 selects hero 1.
void CharacterManager::SetCurrentCharacterBySequenceNumber_(int pSequenceNumber) {
    if (!SelectFirst([&](const CharacterParameters& p) {
            return p.characterSequenceNumber == pSequenceNumber;
        })) {
        CurrentAdditionalLocationLayersList.clear();
        if (!SelectFirst([](const CharacterParameters& p) {
                return p.characterSequenceNumber == kFallbackSequenceNumber;
            })) {
            return;
        }
    }
    ActionsAfterSelectCharacter();
}

std::string CharacterManager::GetIDCharacterBySequenceNumber(int pSequenceNumber) const {
    for (const CharacterElement& e : characters) {
        if (CharacterParameters* p = ParametersOf(e);
            p && p->characterSequenceNumber == pSequenceNumber) {
            return p->characterID;
        }
    }
    return {};
}

CharacterParameters* CharacterManager::GetCharacterParametersByCharacterID(
    const std::string& pIDCharacter) const {
    for (const CharacterElement& e : characters) {
        if (CharacterParameters* p = ParametersOf(e); p && p->characterID == pIDCharacter) {
            return p;
        }
    }
    return nullptr;
}

void CharacterManager::ActionsAfterSelectCharacter() {
    // The index is public and starts at 0, which is already out of range for an empty catalogue.
    if (CurrentCharacterIndex < 0 ||
        static_cast<size_t>(CurrentCharacterIndex) >= characters.size()) {
        return;
    }
    CharacterParameters* p = ParametersOf(characters[static_cast<size_t>(CurrentCharacterIndex)]);
    if (!p) {
        return;
    }
    const std::string location = p->locationName.empty() ? kDefaultLocation : p->locationName;
    CurrentAdditionalLocationLayersList = p->additionalLocationLayersList;
    if (PlayerController* player = gameObject().scene().FindObjectOfType<PlayerController>()) {
        player->SelectSkin();
    }
    CurrentLocationName = location;
    // Comes last because the level dresses itself from the location and layers stored above. A
    // level that is not loaded yet gets no refresh, but the values stay in the fields.
    if (LevelGenerator* level = LevelGenerator::instance(); level && level->managerIsLoaded) {
        level->RefreshLevelByNewLocation();
    }
}

}  // namespace vm
