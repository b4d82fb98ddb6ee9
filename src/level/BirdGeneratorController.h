#pragma once
// Places one bird, drawn from its list of bird templates, at a random spot within a radius
// around itself, before its first frame and again whenever it is asked to (a reset of the area it
// stands in). A bird it placed that still exists is moved back; a gone one is made anew.

#include <vector>

#include "platform/scene.h"

namespace vm {

class BirdGeneratorController : public Behaviour {
    VM_COMPONENT(BirdGeneratorController, Behaviour)

  public:
    std::vector<Ref<GameObject>> prefabBirdList;
    float radiusForGenerate = 1;
    float locationHeight = 0.1f;

    void PrepareBird();

    GameObject* bird() const { return generatedBird.get(); }

  protected:
    void Start() override;

  private:
    void RemoveCopiedBirds();

    Ref<GameObject> prefabBird;
    Ref<GameObject> generatedBird;
};

}  // namespace vm
