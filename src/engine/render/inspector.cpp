/*
 * Lists a component's members with their values and writes single members back by name; with
 * VM_INSPECTOR on, a Dear ImGui overlay is built on top. Init prepares the ImGui context, shader,
 * buffers and font texture and then sets ready_, without which the other drawing and input methods
 * do nothing. Each Draw lays out the scene tree and the selected object's fields, then passes
 * ImGui's lists to GL. Clicks change selection_, which the field window reads, and edits go back
 * to the component through WriteInspectedValue. GL work needs the context current, and Shutdown
 * must run before that context goes.
 */
#include "engine/render/inspector.h"

// The browser build leaves Dear ImGui out (VM_INSPECTOR=0): the overlay says it is not there,
// the model below stays.
#ifndef VM_INSPECTOR
#define VM_INSPECTOR 1
#endif

#include <SDL2/SDL.h>
#if VM_INSPECTOR
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/content_loader.h"
#include "platform/log.h"

namespace vm::render {

// ---- the model ------------------------------------------------------------------------------

namespace {

// Edited references are paths into the live scene, resolved at once.
class LiveSceneContext final : public LoadContext {
  public:
    // Keeps a reference, so the scene must outlive this context.
    explicit LiveSceneContext(const Scene& scene) : scene_(scene) {}
    Object* ResolveReference(const std::string& path, const TypeInfo* wanted,
                             std::string& error) override {
        return ResolveContentPath(scene_, path, wanted, nullptr, error);
    }
    // Runs the fixup on the spot, since the scene is already there and nothing is left to wait
    // for. There is no return value, so the first error message is kept in error_ for
    // WriteInspectedValue to check.
    void Defer(std::function<bool(std::string&)> fixup) override {
        std::string e;
        if (!fixup(e) && error_.empty()) {
            error_ = e;
        }
    }
    std::string error_;

  private:
    const Scene& scene_;
};

}  // namespace

// Takes a snapshot: the values are moved out of the listing, so later changes to the component do
// not show in it. The braces fill InspectedValue by position and must follow its field order.
std::vector<InspectedValue> InspectComponent(const Component& component) {
    std::vector<InspectedValue> out;
    for (MemberListing& m : ListMembers(component)) {
        out.push_back({m.name, std::move(m.value), m.kind == MemberKind::Property, m.writable,
                       m.kind, m.reference});
    }
    return out;
}

// Fails in two ways: WriteMember refuses the value, or a fixup it deferred left a message in ctx.
// The second can only be seen after the write call, because Defer returns nothing.
bool WriteInspectedValue(Component& component, const std::string& name, const Json& value,
                         std::string& error) {
    LiveSceneContext ctx(component.gameObject().scene());
    const MemberPath path{{name, 0}};
    if (!WriteMember(MemberOwner::Of(component), path, value, ctx,
                     component.type().name + "." + name, component.type().name, error)) {
        return false;
    }
    if (!ctx.error_.empty()) {
        error = ctx.error_;
        return false;
    }
    return true;
}

#if !VM_INSPECTOR

// gpu_ is an owning pointer, so Gpu must be a complete type before the destructor is defined. This
// build never creates one.
struct Inspector::Gpu {};

Inspector::Inspector() = default;
Inspector::~Inspector() = default;

// Fails with a message, just as the full build does when it cannot start.
bool Inspector::Init(SDL_Window*, void*, std::string& error) {
    error = "this build has no inspector";
    return false;
}
void Inspector::Shutdown() {}
// The selection is still kept, but without a tree there is nothing to reveal.
void Inspector::Select(GameObject* object) {
    selection_ = object;
}
bool Inspector::HandleEvent(const SDL_Event&) {
    return false;
}
bool Inspector::takesMouse() const {
    return false;
}
void Inspector::Draw(Scene&, int, int, float) {}

#else

// ---- drawing ImGui's lists with the game's own GL -------------------------------------------

namespace {

// Positions arrive in ImGui's display points and uProj takes them to clip space. The three
// locations must match the attribute pointers set in Init.
const char* kVS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// The font texture is white with the glyph shape in its alpha, so multiplying by the vertex color
// tints the text.
const char* kFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// The compile status is not read here: a stage that fails to compile makes the link fail, and Init
// checks that.
GLuint CompileStage(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Strings appear without quotes, everything else as JSON text. The limit counts bytes: a 250 byte
// value keeps 197 and gains three dots, 200 in all.
std::string Short(const Json& value) {
    std::string s = value.is_string() ? value.get<std::string>() : value.dump();
    if (s.size() > 200) {
        s = s.substr(0, 197) + "...";
    }
    return s;
}

}  // namespace

// Zero names and -1 locations are what GL's delete and uniform calls ignore, so a partly filled
// struct does no harm there.
struct Inspector::Gpu {
    GLuint program = 0, vao = 0, vbo = 0, ebo = 0, font = 0;
    GLint proj = -1, tex = -1;
};

Inspector::Inspector() = default;

// Shutdown makes GL calls if the inspector is still ready, so the context must then be current.
// The backend's Shutdown has already called it before deleting its context, which leaves nothing
// to do here.
Inspector::~Inspector() {
    Shutdown();
}

// Starts from scratch if it was already running. A null window is allowed: the overlay then draws
// but takes no input.
bool Inspector::Init(SDL_Window* window, void* glContext, std::string& error) {
    Shutdown();
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Nothing is written next to wherever the game was started from.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 6;
    ImGui::GetStyle().Alpha = 0.94f;

    // DejaVu covers the Cyrillic names content may use; the built-in font is the fallback.
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be checked simply counts as
    // missing.
    if (std::filesystem::exists(kFontFile, ec)) {
        io.Fonts->AddFontFromFileTTF(kFontFile, 15.0f, nullptr, io.Fonts->GetGlyphRangesCyrillic());
    }
    // Tests the font list and not the file, so a load that added nothing also gets the fallback.
    if (io.Fonts->Fonts.empty()) {
        io.Fonts->AddFontDefault();
    }

    gpu_ = std::make_unique<Gpu>();
    Gpu& g = *gpu_;
    g.program = glCreateProgram();
    const GLuint v = CompileStage(GL_VERTEX_SHADER, kVS), f = CompileStage(GL_FRAGMENT_SHADER, kFS);
    glAttachShader(g.program, v);
    glAttachShader(g.program, f);
    glLinkProgram(g.program);
    // A shader marked for deletion lives on while it is attached, so the program keeps both stages
    // until it is deleted itself.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = 0;
    glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        error = "inspector: its shader does not link";
        // Shutdown returns early until ready_ is set, so the ImGui context has to be destroyed
        // here.
        ImGui::DestroyContext();
        gpu_.reset();
        return false;
    }
    g.proj = glGetUniformLocation(g.program, "uProj");
    g.tex = glGetUniformLocation(g.program, "uTex");
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // The vertex array remembers this binding, so it must be made while g.vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    const GLsizei stride = sizeof(ImDrawVert);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // The color is four bytes, normalized so that 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);

    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Builds the atlas from the fonts added so far, so it must come after them. The pixels belong
    // to the atlas and are not freed here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    glGenTextures(1, &g.font);
    glBindTexture(GL_TEXTURE_2D, g.font);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // ImGui hands this id back with each draw command, and RenderDrawData casts it back to the GL
    // name.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g.font)));

    windowInput_ = window != nullptr;
    // Losing input is not a reason to fail: the overlay still draws and Init returns true.
    if (windowInput_ && !ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
        windowInput_ = false;
        Log::Error("inspector: no window input; the overlay only shows");
    }
    ready_ = true;
    return true;
}

// The SDL part keeps its state inside the ImGui context, so it is shut down first and the context
// destroyed last. Clearing ready_ makes further calls do nothing.
void Inspector::Shutdown() {
    if (!ready_) {
        return;
    }
    if (windowInput_) {
        ImGui_ImplSDL2_Shutdown();
        windowInput_ = false;
    }
    if (gpu_) {
        glDeleteTextures(1, &gpu_->font);
        glDeleteBuffers(1, &gpu_->vbo);
        glDeleteBuffers(1, &gpu_->ebo);
        glDeleteVertexArrays(1, &gpu_->vao);
        glDeleteProgram(gpu_->program);
        gpu_.reset();
    }
    ImGui::DestroyContext();
    ready_ = false;
}

// Also asks the next Draw to open the ancestors of the object in the tree. Null clears the
// selection and asks for nothing.
void Inspector::Select(GameObject* object) {
    selection_ = object;
    revealSelection_ = object != nullptr;
}

// Returns true when ImGui wants the event for itself. ImGui is fed each event first, even those
// reported as not taken, so it can follow the pointer and the keys. Its capture flags are worked
// out during a frame, so the answer reflects the last Draw.
bool Inspector::HandleEvent(const SDL_Event& event) {
    if (!ready_ || !visible_ || !windowInput_) {
        return false;
    }
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

bool Inspector::takesMouse() const {
    // The order matters: ready_ comes first because GetIO needs a live ImGui context.
    return ready_ && visible_ && windowInput_ && ImGui::GetIO().WantCaptureMouse;
}

// One whole ImGui frame, from NewFrame to Render. The early return comes before NewFrame, so no
// frame is left half open. The row lists are rebuilt each time and describe only what this frame
// drew.
void Inspector::Draw(Scene& scene, int width, int height, float deltaSeconds) {
    if (!ready_ || !visible_ || width <= 0 || height <= 0) {
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (windowInput_) {
        // Window points with the drawable's scale (HiDPI), as the pointer positions are.
        ImGui_ImplSDL2_NewFrame();
    } else {
        // Without a window, points and pixels are the same.
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DisplayFramebufferScale = ImVec2(1, 1);
    }
    // ImGui wants a time step above zero, so a step of 0 becomes 0.0001 seconds.
    io.DeltaTime = std::max(deltaSeconds, 1e-4f);
    ImGui::NewFrame();

    treeRows_.clear();
    fieldRows_.clear();
    selectionPath_.clear();
    if (GameObject* sel = selection_.get(); sel && revealSelection_) {
        // Starts at the parent, so the object's own node is not forced open. Selecting Hand under
        // Root and Arm gives Arm, then Root.
        for (Transform* t = sel->transform().parent(); t; t = t->parent()) {
            selectionPath_.push_back(&t->gameObject());
        }
    }

    const float w = io.DisplaySize.x, h = io.DisplaySize.y;
    ImGui::SetNextWindowPos(ImVec2(6, 6), ImGuiCond_FirstUseEver);
    // A display 400 points wide gives 192, one of 1280 gives the 260 cap. The condition applies
    // this on first use only, so a window the user moves stays put; as no ini file is kept, a new
    // ImGui context starts from here again.
    ImGui::SetNextWindowSize(ImVec2(std::min(260.0f, w * 0.48f), h * 0.55f),
                             ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        for (GameObject* root : scene.roots()) {
            if (root && root->alive()) {
                DrawTree(*root, 0);
            }
        }
    }
    // ImGui requires End after each Begin, even when Begin returns false for a folded window.
    ImGui::End();
    // Forces the ancestors open for one frame only, so the user can fold them again afterwards. A
    // Select made in the window below comes after this and is honored in the next frame.
    revealSelection_ = false;

    ImGui::SetNextWindowPos(ImVec2(w * 0.5f, 6), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(w * 0.5f - 6, h * 0.7f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector")) {
        // Asked again because a click in the tree above may have changed the selection in this
        // frame.
        if (GameObject* sel = selection_.get()) {
            DrawSelection(*sel);
        } else {
            ImGui::TextDisabled("Select an object in the scene tree.");
        }
    }
    ImGui::End();

    ImGui::Render();
    RenderDrawData();
}

// Draws an object, then its children if the node is open. The recorded row is the depth and name,
// such as 2:Door; objects under a closed node get no row.
void Inspector::DrawTree(GameObject& object, int depth) {
    treeRows_.push_back(std::to_string(depth) + ":" + object.name());
    const auto& children = object.transform().children();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    // A leaf reports itself open but pushes nothing with this flag, so TreePop below is only
    // called when there are children.
    if (children.empty()) {
        flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
    }
    if (selection_.get() == &object) {
        flags |= ImGuiTreeNodeFlags_Selected;
    }
    // The path is empty except in the frame that reveals a selection, so the search normally costs
    // nothing.
    if (std::find(selectionPath_.begin(), selectionPath_.end(), &object) != selectionPath_.end()) {
        ImGui::SetNextItemOpen(true);
    }
    if (!object.activeInHierarchy()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    }
    // The object's address is the id, so siblings with equal names stay apart. The name goes
    // through a format so that percent signs in it are plain text.
    const bool open =
        ImGui::TreeNodeEx(static_cast<void*>(&object), flags, "%s",
                          object.name().empty() ? "(no name)" : object.name().c_str());
    if (!object.activeInHierarchy()) {
        ImGui::PopStyleColor();
    }
    // A click that folds or unfolds the node does not select it. Select is not used, because a row
    // that was just clicked needs no revealing.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        selection_ = &object;
    }
    if (open && !children.empty()) {
        for (Transform* child : children) {
            if (child && child->alive()) {
                DrawTree(child->gameObject(), depth + 1);
            }
        }
        ImGui::TreePop();
    }
}

// Widgets edit local copies read anew each frame, and a setter runs only when its widget reports a
// change.
void Inspector::DrawSelection(GameObject& object) {
    ImGui::TextUnformatted(LoadContext::PathOf(&object).c_str());
    bool active = object.activeSelf();
    if (ImGui::Checkbox("active", &active)) {
        object.SetActive(active);
    }
    ImGui::Text("tag %s   layer %s", object.tag().c_str(),
                Scene::LayerToName(object.layer()).c_str());

    Transform& t = object.transform();
    Vector3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
    // The widget writes three floats starting at x, so it relies on x, y and z lying next to each
    // other in Vector3.
    if (ImGui::DragFloat3("position", &p.x, 0.05f)) {
        t.setLocalPosition(p);
    }
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) {
        t.setLocalEulerAngles(e);
    }
    if (ImGui::DragFloat3("scale", &s.x, 0.01f)) {
        t.setLocalScale(s);
    }

    for (const auto& owned : object.components()) {
        Component* c = owned.get();
        // The transform is skipped because its values are drawn above.
        if (!c || !c->alive() || c == &t) {
            continue;
        }
        const std::string& typeName = c->type().name;
        // Keeps two components of the same type apart, since their headers and fields have equal
        // labels. The matching PopID is outside the header's block and so also runs when it is
        // folded.
        ImGui::PushID(c);
        if (ImGui::CollapsingHeader(typeName.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (const InspectedValue& v : InspectComponent(*c)) {
                // The object's own lines above already show where it is and whether it is on.
                if (v.kind == MemberKind::Common && v.name != "text") {
                    continue;
                }
                // Builds a text copy of the line for fieldRows_, such as Lamp.power = 3 [state].
                std::string row = typeName + "." + v.name + " = " + Short(v.value);
                if (v.reference) {
                    const GameObject& named = *MemberOwner::Of(*v.reference).object;
                    row += named.activeInHierarchy() ? " (active)" : " (inactive)";
                }
                if (v.kind == MemberKind::State) {
                    row += " [state]";
                }
                fieldRows_.push_back(row);
                const char* label = v.name.c_str();
                Json edited;
                bool changed = false;
                if (v.reference) {
                    // A reference leads to what it names.
                    ImGui::PushID(label);
                    // Each reference has the same button text, so the member name is pushed as an
                    // id to tell them apart.
                    if (ImGui::SmallButton(">")) {
                        // Goes through Select so that the tree opens to the target in the next
                        // frame. The rest of this frame still shows the old object.
                        Select(MemberOwner::Of(*v.reference).object);
                    }
                    ImGui::PopID();
                    ImGui::SameLine();
                }
                if (v.kind == MemberKind::State) {
                    // Popped below under the same condition, so no branch in between may leave the
                    // loop early.
                    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.75f, 0.85f, 1.0f, 1.0f));
                }
                // The order of these tests counts: read-only members come first whatever their
                // type, and integers come before is_number, which is true for them too.
                if (!v.writable) {
                    ImGui::TextDisabled("%s", label);
                    ImGui::SameLine();
                    ImGui::TextWrapped("%s", Short(v.value).c_str());
                } else if (v.value.is_boolean()) {
                    bool b = v.value.get<bool>();
                    if ((changed = ImGui::Checkbox(label, &b))) {
                        edited = b;
                    }
                } else if (v.value.is_number_integer()) {
                    int i = v.value.get<int>();
                    if ((changed = ImGui::DragInt(label, &i))) {
                        edited = i;
                    }
                } else if (v.value.is_number()) {
                    float f = v.value.get<float>();
                    if ((changed = ImGui::DragFloat(label, &f, 0.01f))) {
                        edited = f;
                    }
                } else if (v.value.is_string()) {
                    char buf[256];
                    // The buffer holds 255 bytes and a terminator, which bounds the text that can
                    // be shown and entered.
                    std::snprintf(buf, sizeof buf, "%s", v.value.get<std::string>().c_str());
                    // Reports true on Enter only, so a half-typed text or reference path is not
                    // written. While the field is being edited ImGui keeps its own copy, so
                    // refilling buf each frame does not undo the typing.
                    if (ImGui::InputText(label, buf, sizeof buf,
                                         ImGuiInputTextFlags_EnterReturnsTrue)) {
                        changed = true;
                        edited = std::string(buf);
                    }
                } else {
                    // Arrays, objects and null have no widget and are only shown.
                    ImGui::TextDisabled("%s", label);
                    ImGui::SameLine();
                    ImGui::TextWrapped("%s", Short(v.value).c_str());
                }
                if (v.kind == MemberKind::State) {
                    ImGui::PopStyleColor();
                }
                // A refused edit is logged, and the next frame shows whatever the component then
                // holds.
                if (changed) {
                    std::string error;
                    if (!WriteInspectedValue(*c, v.name, edited, error)) {
                        Log::Error("inspector: " + typeName + "." + v.name + ": " + error);
                    }
                }
            }
        }
        ImGui::PopID();
    }
}

// Draws into whichever framebuffer is bound. Blending stays on, and culling and depth testing stay
// off afterwards, so later passes must set the state they need.
void Inspector::RenderDrawData() {
    ImDrawData* data = ImGui::GetDrawData();
    if (!data || data->CmdListsCount == 0) {
        return;
    }
    const Gpu& g = *gpu_;
    const ImVec2 scale = data->FramebufferScale;
    // Converts points to pixels: 1280 points at a scale of 2 are 2560. A display without area is
    // skipped below.
    const int fbW = static_cast<int>(data->DisplaySize.x * scale.x);
    const int fbH = static_cast<int>(data->DisplaySize.y * scale.y);
    if (fbW <= 0 || fbH <= 0) {
        return;
    }
    glViewport(0, 0, fbW, fbH);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha uses GL_ONE for the source so that an opaque target stays opaque: 0.5 over 1 gives 0.5
    // + 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(g.program);
    // ImGui's y runs down; the framebuffer's up.
    const float l = data->DisplayPos.x, r = l + data->DisplaySize.x;
    const float t = data->DisplayPos.y, b = t + data->DisplaySize.y;
    // Stored column by column, as GL reads it. For an 800 by 600 display at the origin, x = 800
    // gives 2 - 1 = 1, y = 0 gives 1 at the top, and y = 600 gives -2 + 1 = -1.
    const float proj[16] = {2 / (r - l), 0, 0, 0,  0, 2 / (t - b),       0,
                            0,           0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t),
                            0,           1};
    glUniformMatrix4fv(g.proj, 1, GL_FALSE, proj);
    glUniform1i(g.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // Each list has its own vertices and indices and replaces the previous buffer contents, so
        // its commands must be drawn before the next list is uploaded.
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list->VtxBuffer.Size) *
                         static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list->IdxBuffer.Size) *
                         static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value and not a function, so it must
                // not be called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) {
                    cmd.UserCallback(list, &cmd);
                }
                continue;
            }
            // The clip rectangle is in display points; taking off the display origin and scaling
            // gives framebuffer pixels.
            const float x0 = (cmd.ClipRect.x - data->DisplayPos.x) * scale.x;
            const float y0 = (cmd.ClipRect.y - data->DisplayPos.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - data->DisplayPos.x) * scale.x;
            const float y1 = (cmd.ClipRect.w - data->DisplayPos.y) * scale.y;
            // Nothing would be visible, and glScissor rejects a negative size.
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            // GL measures from the bottom edge. In a framebuffer 600 high, a clip from y 100 to
            // 150 starts at 600 - 150 = 450 and is 50 high.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(fbH) - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            glBindTexture(GL_TEXTURE_2D,
                          static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            // IdxOffset counts indices while GL wants bytes, so 300 with 2-byte indices becomes
            // 600. VtxOffset is added to each index when the vertices are fetched.
            glDrawElementsBaseVertex(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))),
                static_cast<GLint>(cmd.VtxOffset));
        }
    }
    // A scissor left on would also clip later clears. Unbinding the vertex array keeps later
    // element buffer binds from changing it.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

#endif  // VM_INSPECTOR

}  // namespace vm::render
