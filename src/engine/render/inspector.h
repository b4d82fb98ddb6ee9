#pragma once
// The developer inspector: a Dear ImGui overlay with the scene tree and the reflected fields of
// the selected object, drawn over the finished frame. The render system owns one per GL
// context; F1 shows and hides it in a window.
//
// What it lists comes from the same reflection tables the content loader uses, through the
// member model scenario scripts read: every configured field, every run-time state field, every
// property and the members every component answers (active, name, position, rotation, a
// label's text) show without code of their own, and a reference can be followed to what it
// names.

#include <memory>
#include <string>
#include <vector>

#include "engine/member_access.h"
#include "platform/reflect.h"
#include "platform/scene.h"

struct SDL_Window;
union SDL_Event;

namespace vm {
class RenderSystem;
}

namespace vm::render {

// One line of a component's panel: a member with its value as content writes it.
struct InspectedValue {
    std::string name;
    Json value;
    bool property = false;  // computed rather than stored
    bool writable = true;
    MemberKind kind = MemberKind::Field;
    Object* reference = nullptr;  // what a reference field names now
};

// The fields (base types first, run-time state included), the properties, then the common
// members of a component: the members a script can name on it.
std::vector<InspectedValue> InspectComponent(const Component& component);
// Writes one member from its content form, as a script's `set` does; false with `error` on a
// value the member refuses. References are resolved against the component's scene.
bool WriteInspectedValue(Component& component, const std::string& name, const Json& value,
                         std::string& error);

class Inspector {
  public:
    Inspector();
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Needs the GL context current. `window` feeds ImGui the window's input (windowed play);
    // null draws without input (off-screen pictures and tests).
    bool Init(SDL_Window* window, void* glContext, std::string& error);
    void Shutdown();

    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // Selecting an object opens the tree down to it.
    void Select(GameObject* object);
    GameObject* selection() const { return selection_.get(); }

    // Hands a window event to ImGui; true when the overlay takes it (the pointer is over one of
    // its windows, or it is typing), so the game should not see it.
    bool HandleEvent(const SDL_Event& event);
    // The pointer is over one of the overlay's windows (or dragging in one), so the mouse is the
    // overlay's rather than the game's.
    bool takesMouse() const;

    // Builds and draws the overlay into the bound framebuffer of `width`×`height` pixels.
    void Draw(Scene& scene, int width, int height, float deltaSeconds);

    // What the last drawn frame listed: tree rows as "depth:name" and field rows as
    // "Type.name = value", for tests and for a log of what a developer saw.
    const std::vector<std::string>& lastTreeRows() const { return treeRows_; }
    const std::vector<std::string>& lastFieldRows() const { return fieldRows_; }

  private:
    struct Gpu;
    void DrawTree(GameObject& object, int depth);
    void DrawSelection(GameObject& object);
    void RenderDrawData();

    bool visible_ = false;
    bool ready_ = false;
    bool windowInput_ = false;
    Ref<GameObject> selection_;
    bool revealSelection_ = false;
    std::vector<GameObject*> selectionPath_;
    std::vector<std::string> treeRows_;
    std::vector<std::string> fieldRows_;
    std::unique_ptr<Gpu> gpu_;
};

// The inspector of a render system with a context.
Inspector& InspectorOf(RenderSystem& system);

}  // namespace vm::render
