#pragma once
// Scenario scripts: drive the real game frame by frame, the way a player and a tester would.
// docs/scripts.md describes the language for its users; this is the short form.
//
// One command a line; "#" starts a comment (outside strings). Values are numbers, "strings",
// true/false, null, enumerator names (a bare word compares with the enumerator's name), or a REF
// read when the line runs (a bare word with a dot, an index or a leading slash).
//
//   frames N                         run N frames
//   wait SECONDS                     run frames until SECONDS of unscaled time have passed
//   wait-until REF OP VALUE SECONDS  run frames until the condition holds (checked before each
//                                    frame); fail if SECONDS pass first
//   wait-until count Type OP N SECONDS   the same for the count of `expect count`
//   call [-p] Type.Operation [ARG ...]  call a registered operation on the single instance of
//                                    Type; -p prints `Type.Operation ARG ... = RESULT`. An ARG
//                                    may name a component itself (Type[i], /path:Type); an
//                                    argument the operation changes in place (a record it
//                                    loads) is written back to the member REF it came from
//   set REF VALUE [VALUE ...]        set any field (configured or run-time state), a settable
//                                    property, or position, rotation, active, name, a label's
//                                    text; several values make a list (`set Spinner.axis 0 0 1`)
//   expect REF OP VALUE              OP is == != < <= > >= or ~= (equal within 1e-3)
//   expect count Type OP N           active objects carrying a Type component (Transform: every
//                                    active object)
//   expect-log "TEXT"                some log line since the start contains TEXT
//   print REF                        prints `REF = VALUE` (lists as [a, b, ...])
//   press PATH | REF                 click the button at a scene path, or the one a reference
//                                    field names (`press UIManager.btnPause`)
//   stick move|shoot X Y             hold an on-screen stick at X, Y in [-1, 1]
//   stick move|shoot release
//   key NAME down|up                 a keyboard key by name
//   pointer X Y down|move|up         the primary pointer at a normalised screen position
//   pointer PATH|REF down|move|up    the same at the middle of an object's screen rectangle
//   gamepad connect|disconnect       plug the first game controller in or out
//   gamepad button NAME down|up      one of its buttons (South, East, West, North, Back, Start)
//   gamepad axis NAME VALUE          one of its axes (LeftX, LeftY, RightX, RightY in [-1, 1],
//                                    TriggerLeft, TriggerRight in [0, 1])
//   clock +MINUTES                   move the local clock forward (or back with -MINUTES)
//   screenshot PATH                  save a PNG of the screen; a relative PATH is taken in the
//                                    data directory
//
// REF is one of
//   Type.member[.member|[i]...]      on the single instance of Type (an active one first, else
//                                    an inactive one)
//   Type[i].member...                on the i-th active instance of Type, in creation order
//   /scene/path.member               an object: active (its own flag), activeInHierarchy, name,
//                                    tag, layer, position, rotation, childCount, text
//   /scene/path:Type.member          a component on a given object
//   "#Template/path:Type.member"     the same on a template (quoted: # starts a comment)
// The members of a component are those of member_access.h: fields (configured and run-time),
// properties, and position, rotation (world; Euler degrees), active, name and a label's text.
// Records and maps are entered by member name, lists by [i]; lists and maps also answer .count;
// vectors and colours .x .y .z .w / .r .g .b .a. A member that refers to an object or component
// leads on to its members (`GameManager.panelLoading.active`).
// A REF whose path holds spaces is written in double quotes: "/Main Camera.position.y".
//
// Every frame the runner asks its host to run lasts exactly 1/60 s of unscaled time when the
// game runs headless. A failure stops the script with one line: "line N: ..." naming the line,
// and for expectations the actual value. Syntax errors and unknown types fail before any frame
// runs; unknown members, paths and operations fail when their line is reached.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace vm {

class Scene;
class GameObject;

enum class ScriptStick { Move, Shoot };
enum class ScriptPointer { Down, Move, Up };
enum class ScriptGamepad { Connect, Disconnect, ButtonDown, ButtonUp, Axis };

// How a script reaches the systems around the scene. Subsystems fill the slots they serve (the
// input system the stick, key and pointer slots, the UI the press slot, the renderer the
// screenshot slot); a command whose slot is empty fails with "<command>: <what> is not
// available yet". Each hook returns false with `error` set to fail the script line.
struct ScriptHost {
    // Runs one frame of the game. Required.
    std::function<void()> runFrame;
    // Clicks the button on `object` (which the runner found by path); fails unless the object
    // is active and its button interactable.
    std::function<bool(GameObject& object, std::string& error)> press;
    // Holds a stick at `position` (each axis in [-1, 1]), or lets it go when nullopt.
    std::function<bool(ScriptStick stick, std::optional<Vector2> position, std::string& error)>
        stick;
    // A key by name ("Q", "Escape", "Left", ...); the hook rejects names it does not know.
    std::function<bool(const std::string& key, bool down, std::string& error)> key;
    // The primary pointer at a normalised screen position (0..1, origin top left).
    std::function<bool(Vector2 position, ScriptPointer action, std::string& error)> pointer;
    // The first game controller: plugged in or out, a button by name, an axis by name to a
    // value; the hook rejects names it does not know. `name` and `value` are unused where the
    // action has none.
    std::function<bool(ScriptGamepad action, const std::string& name, float value,
                       std::string& error)>
        gamepad;
    // Saves a PNG of the screen at `file` (absolute).
    std::function<bool(const std::filesystem::path& file, std::string& error)> screenshot;
};

struct ScriptResult {
    bool passed = false;
    // Empty when passed; else one line, "line N: ..." (or "script: ..." when unreadable).
    std::string failure;
    int lines = 0;       // commands run
    int64_t frames = 0;  // frames run
};

class ScriptRunner {
  public:
    // `out` receives what `print` prints.
    ScriptRunner(Scene& scene, ScriptHost host, std::ostream& out);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // The whole script at once: Start, then Step until it ends.
    ScriptResult Run(std::string_view text);
    // The same a frame at a time, for a loop that the caller drives (the browser's): Start
    // parses (false, with result() failed, on a syntax error or an unknown type); each Step
    // runs commands up to and including the next frame, and returns false once the script has
    // ended, when result() holds its outcome.
    bool Start(std::string_view text);
    bool Step();
    const ScriptResult& result() const { return result_; }
    // Reads the file first; an unreadable file fails with "script: <file>: <reason>".
    ScriptResult RunFile(const std::filesystem::path& file);

  private:
    struct State;
    Scene& scene_;
    ScriptHost host_;
    std::ostream& out_;
    std::unique_ptr<State> state_;
    ScriptResult result_;
};

}  // namespace vm
