// Commands that act as the player: press a button, hold a stick, keys, the pointer, a gamepad.
#include "engine/script/script_commands.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm::script {

namespace {

// A path names an object; with a member after its last name it is a REF.
bool ParseObjectOrRef(ParseArgs& p, const Token& t) {
    // Only the part after the last slash decides: "/a.b/c" is a path and goes to cmd.name,
    // "/a.b/c.d" is a REF. For a REF cmd.name stays empty, and ObjectOf tells the two apart by
    // that.
    if (t.text.starts_with("/") &&
        t.text.find_first_of(".:", t.text.rfind('/')) == std::string::npos) {
        p.cmd.name = t.text;
        return true;
    }
    return ParseRef(t, p.cmd.ref, p.error);
}

// What the host's input hook said: a refusal fails the line with the hook's reason.
bool HostAnswered(bool ok, const Command& cmd, const std::string& err, std::string& error) {
    if (!ok) {
        error = cmd.source + ": " + err;
    }
    return ok;
}

bool ParsePress(ParseArgs& p) {
    return p.Arity(1) && ParseObjectOrRef(p, p.a[0]);
}

bool Press(Execution& exec, const Command& cmd, std::string& error) {
    GameObject* go = nullptr;
    // The object is looked up before the hook is checked, so a wrong path is reported even when
    // the host has no `press`.
    if (!exec.ObjectOf(cmd, go, error)) {
        return false;
    }
    if (!exec.host().press) {
        return exec.Unavailable("the user interface", cmd, error);
    }
    std::string err;
    if (!exec.host().press(*go, err)) {
        error = cmd.source + ": " + err;
        return false;
    }
    return true;
}

// Checks the words without storing anything: Stick reads them again from cmd.args.
bool ParseStick(ParseArgs& p) {
    const auto& a = p.a;
    if (a.empty() || (a[0].text != "move" && a[0].text != "shoot")) {
        return p.Usage();
    }
    if (a.size() == 2 && a[1].text == "release") {
        return true;
    }
    double x = 0, y = 0;
    // `release` with two words has already returned, so what is left must be the X Y form, and the
    // shorter usage text for that form is given.
    if (!p.Arity(3, "stick move|shoot X Y") || !p.Number(a[1], x, "X") || !p.Number(a[2], y, "Y")) {
        return false;
    }
    // Both ends are allowed. ParseNumber has already refused NaN, which would slip through these
    // comparisons.
    if (x < -1 || x > 1 || y < -1 || y > 1) {
        p.error = "stick positions lie in [-1, 1]";
        return false;
    }
    return true;
}

bool Stick(Execution& exec, const Command& cmd, std::string& error) {
    const auto& a = cmd.args;
    if (!exec.host().stick) {
        return exec.Unavailable("input", cmd, error);
    }
    const ScriptStick which = a[0].text == "move" ? ScriptStick::Move : ScriptStick::Shoot;
    // Left empty for `release`, so letting go reaches the hook as no position rather than as 0 0.
    std::optional<Vector2> at;
    if (a[1].text != "release") {
        double x = 0, y = 0;
        ParseNumber(a[1].text, x);
        ParseNumber(a[2].text, y);
        at = Vector2(static_cast<float>(x), static_cast<float>(y));
    }
    std::string err;
    // HostAnswered takes `err` by reference, so it sees the text the hook wrote even though both
    // are arguments of one call.
    return HostAnswered(exec.host().stick(which, at, err), cmd, err, error);
}

bool ParseKey(ParseArgs& p) {
    if (!p.Arity(2)) {
        return false;
    }
    // The key's name is not checked here; it goes to the host as written, and a refusal there
    // fails the line.
    if (p.a[1].text != "down" && p.a[1].text != "up") {
        return p.Usage();
    }
    return true;
}

bool Key(Execution& exec, const Command& cmd, std::string& error) {
    const auto& a = cmd.args;
    if (!exec.host().key) {
        return exec.Unavailable("input", cmd, error);
    }
    std::string err;
    return HostAnswered(exec.host().key(a[0].text, a[1].text == "down", err), cmd, err, error);
}

bool IsPointerAction(const Token& t) {
    return t.text == "down" || t.text == "move" || t.text == "up";
}

// pointer PATH|REF ACTION, or pointer X Y ACTION.
bool ParsePointer(ParseArgs& p) {
    const auto& a = p.a;
    double x = 0, y = 0;
    // The number of words picks the form: two name an object, three give a position.
    // PointerPosition makes the same choice from cmd.args.
    if (a.size() == 2) {
        // At the middle of an object on the screen.
        if (!IsPointerAction(a[1])) {
            return p.Usage("pointer PATH|REF down|move|up");
        }
        return ParseObjectOrRef(p, a[0]);
    }
    if (!p.Arity(3) || !p.Number(a[0], x, "X") || !p.Number(a[1], y, "Y")) {
        return false;
    }
    if (!IsPointerAction(a[2])) {
        return p.Usage();
    }
    // Checked last, so a bad number or action word is reported before a position out of range.
    if (x < 0 || x > 1 || y < 0 || y > 1) {
        p.error = "pointer positions lie in [0, 1]";
        return false;
    }
    return true;
}

// Where the pointer goes, normalised from the top left: written out, or an object's middle.
bool PointerPosition(Execution& exec, const Command& cmd, double& x, double& y,
                     std::string& error) {
    const auto& a = cmd.args;
    if (a.size() != 2) {
        ParseNumber(a[0].text, x);
        ParseNumber(a[1].text, y);
        return true;
    }
    GameObject* go = nullptr;
    if (!exec.ObjectOf(cmd, go, error)) {
        return false;
    }
    const RectTransform* rect = go->GetComponent<RectTransform>();
    // A zero screen size would make the divisions below meaningless, so it counts as not being on
    // the screen.
    if (!rect || !go->activeInHierarchy() || Screen::width() <= 0 || Screen::height() <= 0) {
        error = cmd.source + ": " + go->name() + " is not on the screen";
        return false;
    }
    // The rectangle counts from the bottom left, the pointer from the top left.
    const Vector2 centre = rect->screenRect().center();
    // On a 1920 by 1080 screen a centre at (480, 270) gives x = 0.25 and y = 1 - 0.25 = 0.75.
    x = centre.x / static_cast<float>(Screen::width());
    y = 1.0f - centre.y / static_cast<float>(Screen::height());
    return true;
}

bool Pointer(Execution& exec, const Command& cmd, std::string& error) {
    if (!exec.host().pointer) {
        return exec.Unavailable("input", cmd, error);
    }
    double x = 0, y = 0;
    if (!PointerPosition(exec, cmd, x, y, error)) {
        return false;
    }
    // The action is the last word in both forms, and ParsePointer let through only three, so the
    // final case is `up`.
    const std::string& how = cmd.args.back().text;
    const ScriptPointer action = how == "down"   ? ScriptPointer::Down
                                 : how == "move" ? ScriptPointer::Move
                                                 : ScriptPointer::Up;
    std::string err;
    const bool ok =
        exec.host().pointer(Vector2(static_cast<float>(x), static_cast<float>(y)), action, err);
    return HostAnswered(ok, cmd, err, error);
}

// Accepts three shapes by word count and first word; whatever fits none gets the usage text. Names
// of buttons and axes are left for the host to judge.
bool ParseGamepad(ParseArgs& p) {
    const auto& a = p.a;
    if (a.size() == 1 && (a[0].text == "connect" || a[0].text == "disconnect")) {
        return true;
    }
    if (a.size() == 3 && a[0].text == "button" && (a[2].text == "down" || a[2].text == "up")) {
        return true;
    }
    if (a.size() == 3 && a[0].text == "axis") {
        // Kept in cmd.number for Gamepad; the connect, disconnect and button forms leave it at 0.
        if (!p.Number(a[2], p.cmd.number, "VALUE")) {
            return false;
        }
        if (p.cmd.number < -1 || p.cmd.number > 1) {
            p.error = "gamepad axis values lie in [-1, 1]";
            return false;
        }
        return true;
    }
    return p.Usage();
}

bool Gamepad(Execution& exec, const Command& cmd, std::string& error) {
    const auto& a = cmd.args;
    if (!exec.host().gamepad) {
        return exec.Unavailable("input", cmd, error);
    }
    const std::string& what = a[0].text;
    // The order matters: a[2] is read only after connect and disconnect are ruled out, since those
    // have a single word.
    const ScriptGamepad action = what == "connect"      ? ScriptGamepad::Connect
                                 : what == "disconnect" ? ScriptGamepad::Disconnect
                                 : what == "axis"       ? ScriptGamepad::Axis
                                 : a[2].text == "down"  ? ScriptGamepad::ButtonDown
                                                        : ScriptGamepad::ButtonUp;
    std::string err;
    // connect and disconnect have no second word, so the host gets an empty name.
    const bool ok = exec.host().gamepad(action, a.size() > 1 ? a[1].text : std::string(),
                                        static_cast<float>(cmd.number), err);
    return HostAnswered(ok, cmd, err, error);
}

// Each row leaves `advance` null, so Execution::Advance calls `execute` once and no frame runs in
// between.
constexpr ScriptCommand kCommands[] = {
    {"press", "press PATH|REF", ParsePress, Press, nullptr},
    {"stick", "stick move|shoot X Y, or stick move|shoot release", ParseStick, Stick, nullptr},
    {"key", "key NAME down|up", ParseKey, Key, nullptr},
    {"pointer", "pointer X Y down|move|up", ParsePointer, Pointer, nullptr},
    {"gamepad", "gamepad connect|disconnect, gamepad button NAME down|up, gamepad axis NAME VALUE",
     ParseGamepad, Gamepad, nullptr},
};

}  // namespace

std::span<const ScriptCommand> InputCommands() {
    return kCommands;
}

}  // namespace vm::script
