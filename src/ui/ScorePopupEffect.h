#pragma once
// The floating "+N" and a short burst where a hit scores: the score rises from the hit's place
// on screen and fades, over a quick flash and a few sparks flying apart. The pieces are made
// once, before the first frame, and reused round the pool (the oldest gives way when every one
// is busy), so a hit costs no allocation. It draws on its own canvas, below the game's panels.

#include <vector>

#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class ScorePopupEffect : public Behaviour {
    VM_COMPONENT(ScorePopupEffect, Behaviour)

  public:
    // Projects the hits; the main camera when not set.
    Ref<Camera> worldCamera;
    int poolSize = 8;
    float lifetime = 0.9f;       // seconds the "+N" shows
    float riseDistance = 150;    // canvas units it rises
    Vector2 startOffset{0, 70};  // from the hit, canvas units
    int fontSize = 64;
    Color textColor{1, 0.86f, 0.25f, 1};
    Color outlineColor{0.25f, 0.1f, 0.02f, 1};
    float outlineWidth = 4;
    float burstLifetime = 0.35f;
    float burstSize = 220;  // the flash's final diameter, canvas units
    Color burstColor{1, 0.95f, 0.7f, 0.9f};
    int sparkCount = 6;
    float sparkSize = 26;
    Color sparkColor{1, 0.7f, 0.2f, 1};

    // Shows "+amount" at a world position (nothing when it is behind the camera).
    void ShowAtWorld(int amount, const Vector3& worldPosition);
    // Shows "+amount" at a point of the canvas (canvas units, origin bottom left); returns the
    // slot it took.
    int ShowAtCanvas(int amount, const Vector2& canvasPosition);
    // Shows "+amount" at a normalised screen position (0..1, origin top left), as a scenario's
    // pointer names places.
    void Show(int amount, float x, float y);

    int slotCount() const { return static_cast<int>(slots_.size()); }
    int busyCount() const;
    // The label and the root of a slot (tests and scripts).
    Text* slotLabel(int slot) const;
    GameObject* slotObject(int slot) const;

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    struct Slot {
        Ref<GameObject> root;
        Ref<RectTransform> rootRect;
        Ref<Text> label;
        Ref<RectTransform> labelRect;
        Ref<Image> flash;
        Ref<RectTransform> flashRect;
        std::vector<Ref<Image>> sparks;
        float age = 0;
        bool busy = false;
        int order = 0;  // when it was last taken
    };
    void BuildPool();
    void Animate(Slot& slot) const;

    std::vector<Slot> slots_;
    int taken_ = 0;
};

}  // namespace vm
