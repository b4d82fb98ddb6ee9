#pragma once
// The hero catalogue and the current selection: the current hero, its score ratio, and the
// current location with its extra dressing layers, which the level reads to dress itself.

#include <string>
#include <vector>

#include "platform/scene.h"
#include "scoring/CharacterParameters.h"

namespace vm {

struct CharacterElement {
    VM_RECORD(CharacterElement)

    // The hero's template; its CharacterParameters sit on it or on one of its children.
    Ref<GameObject> prefabCharacter;
};

class CharacterManager : public Behaviour {
    VM_COMPONENT(CharacterManager, Behaviour)

  public:
    static CharacterManager* instance() { return instance_.get(); }

    static constexpr const char* kFallbackCharacterID = "ID_Superman";
    static constexpr int kFallbackSequenceNumber = 1;
    static constexpr const char* kDefaultLocation = "Basic";

    // In carousel order.
    std::vector<CharacterElement> characters;

    int CurrentCharacterIndex = 0;
    int CurrentCharacterSequenceNumber = 0;
    // Empty until a hero is selected.
    std::string CurrentCharacterID;
    std::string CurrentLocationName = kDefaultLocation;
    float CurrentCharacterAddPowerScoreRatio = 1.0f;
    std::vector<std::string> CurrentAdditionalLocationLayersList;

    // Selects the hero, or "ID_Superman" when the catalogue does not know the id.
    void SetCurrentCharacterByID(const std::string& pIDCharacter);
    // Selects by sequence number, or hero number 1 when the number is unknown.
    void SetCurrentCharacterBySequenceNumber_(int pSequenceNumber);
    // The id of the first hero with that number, or the empty string.
    std::string GetIDCharacterBySequenceNumber(int pSequenceNumber) const;
    // The parameters of the first hero with that id, or none.
    CharacterParameters* GetCharacterParametersByCharacterID(const std::string& pIDCharacter) const;
    // The parameters of a catalogue entry, or none when its template has none.
    static CharacterParameters* ParametersOf(const CharacterElement& element);

    // Applies the current hero to the world: location, layers, skin and the level's dressing.
    void ActionsAfterSelectCharacter();

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // True when a hero was selected.
    template <class Match>
    bool SelectFirst(Match&& match);

    static Ref<CharacterManager> instance_;
};

}  // namespace vm
