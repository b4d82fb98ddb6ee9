// Runs one script's lines through the command table, and reads and writes the REFs they name.
#include "engine/script/script_execution.h"

#include <charconv>
#include <set>

#include "engine/content_loader.h"
#include "engine/script/script_commands.h"
#include "engine/script/script_values.h"
#include "platform/scene.h"

namespace vm::script {

// Turns a script line into a Command and carries it out against the scene. Parse splits the line,
// finds the verb's row and lets that row fill the Command; Advance later hands the same Command to
// the row's functions. Those work through helpers such as Read and Write, which first use Target
// to find the object or component a REF starts at and then follow its members. Writes resolve
// references through the ImmediateContext, which keeps the first failure until TakeError collects
// it, and texts such as "@0" lead to objects pinned for a call.
Object* ImmediateContext::ResolveReference(const std::string& path, const TypeInfo* wanted,
                                           std::string& error) {
    if (path.starts_with("@")) {
        Object* pinned = ResolvePinned(path);
        Component* c = dynamic_cast<Component*>(pinned);
        if (!pinned || (wanted && (!c || !c->type().IsA(*wanted)))) {
            error = "expected a " + (wanted ? wanted->name : std::string("scene object"));
            return nullptr;
        }
        return pinned;
    }
    return ResolveContentPath(scene_, path, wanted, nullptr, error);
}

// Expects a path starting with "@", as the +1 skips that character unseen. With two pins, "@1"
// gives the second; "@2", "@" and "@1x" give null.
Object* ImmediateContext::ResolvePinned(const std::string& path) const {
    // "@k": the k-th object a `call` argument named itself (see Pin).
    size_t k = 0;
    auto [ptr, ec] = std::from_chars(path.data() + 1, path.data() + path.size(), k);
    return ec == std::errc() && ptr == path.data() + path.size() && k < pinned_.size() ? pinned_[k]
                                                                                       : nullptr;
}

// The parse functions append to lists in `cmd`, so pass a fresh Command for each line. A blank or
// comment line succeeds with `row` null, and such a Command must not reach Advance, which follows
// `row` unchecked.
bool Execution::Parse(int line, std::string_view text, Command& cmd, std::string& error) {
    cmd.line = line;
    cmd.source = std::string(text);
    // A carriage return from a CRLF file would otherwise end up in the middle of error messages
    // that quote the line.
    while (!cmd.source.empty() &&
           (cmd.source.back() == ' ' || cmd.source.back() == '\r' || cmd.source.back() == '\t')) {
        cmd.source.pop_back();
    }
    std::vector<Token> tokens;
    if (!Tokenize(text, tokens, error)) {
        return false;
    }
    if (tokens.empty()) {
        return true;  // blank or comment
    }
    cmd.verb = tokens[0].text;
    cmd.args.assign(tokens.begin() + 1, tokens.end());
    cmd.row = FindCommand(cmd.verb);
    if (!cmd.row) {
        error = "unknown command " + cmd.verb;
        return false;
    }
    // `args` holds references to `cmd` and its words, so the words must be in place before the
    // row's parse function runs.
    ParseArgs args{cmd.args, cmd, error, cmd.row->usage};
    return cmd.row->parse(args);
}

Execution::Progress Execution::Advance(const Command& cmd, std::string& error) {
    // A row with `advance` may ask for frames and be called again; other rows finish in this one
    // call.
    if (cmd.row->advance) {
        return cmd.row->advance(*this, cmd, error);
    }
    return cmd.row->execute(*this, cmd, error) ? Progress::Done : Progress::Failed;
}

// An index picks from the list of instances and fails when it is past the end: Type[2] with two
// active instances is an error. With no index, the second search runs only when the first finds
// nothing.
Component* Execution::Instance(const RefSpec& ref, std::string& error) const {
    const TypeInfo& type = *ref.type;
    if (ref.instanceIndex) {
        const std::vector<Component*> all = scene_.FindObjectsOfType(type);
        if (*ref.instanceIndex >= all.size()) {
            error = type.name + "[" + std::to_string(*ref.instanceIndex) + "]: there are " +
                    std::to_string(all.size()) + " active " + type.name;
            return nullptr;
        }
        return all[*ref.instanceIndex];
    }
    Component* c = scene_.FindObjectOfType(type, false);
    if (!c) {
        c = scene_.FindObjectOfType(type, true);
    }
    if (!c) {
        error = "no " + type.name + " in the scene";
    }
    return c;
}

bool Execution::Target(const RefSpec& ref, MemberOwner& owner, std::string& error) const {
    owner = {};
    if (ref.kind == RefSpec::Instance) {
        Component* comp = Instance(ref, error);
        if (!comp) {
            return false;
        }
        owner = MemberOwner::Of(*comp);
        return true;
    }
    GameObject* go = scene_.Find(ref.objectPath);
    if (!go) {
        error = "no object at \"" + ref.objectPath + "\"";
        return false;
    }
    owner.object = go;
    if (ref.kind == RefSpec::ObjectComponent) {
        owner.component = go->GetComponent(*ref.type);
        if (!owner.component) {
            error = "no " + ref.type->name + " component on \"" + ref.objectPath + "\"";
            return false;
        }
    }
    return true;
}

// How messages name where a REF starts: "Type", "Type[2]" or the object's path.
std::string StartOf(const RefSpec& ref) {
    if (ref.kind == RefSpec::Object) {
        return ref.objectPath;
    }
    if (ref.kind == RefSpec::ObjectComponent) {
        return ref.objectPath + ":" + ref.type->name;
    }
    return ref.type->name +
           (ref.instanceIndex ? "[" + std::to_string(*ref.instanceIndex) + "]" : "");
}

bool Execution::Read(const RefSpec& ref, Json& out, std::string& error) const {
    MemberOwner owner;
    return Target(ref, owner, error) &&
           ReadMember(owner, ref.members, ref.text, StartOf(ref), out, error);
}

bool Execution::Write(const RefSpec& ref, const Json& value, std::string& error) {
    MemberOwner owner;
    if (!Target(ref, owner, error) ||
        !WriteMember(owner, ref.members, value, ctx_, ref.text, StartOf(ref), error)) {
        // Drops what the failed write left in the context, or the next write would report it as
        // its own.
        ctx_.TakeError();
        return false;
    }
    // A reference resolves while it is read; its error comes afterwards.
    if (std::string err = ctx_.TakeError(); !err.empty()) {
        error = ref.text + ": " + err;
        return false;
    }
    return true;
}

bool Execution::Evaluate(const Command& cmd, Json& out, std::string& error) const {
    auto one = [&](const ValueSpec& v, Json& into) {
        if (!v.ref) {
            into = v.literal;
            return true;
        }
        return Read(*v.ref, into, error);
    };
    // One value stays bare and several become a list: `5` gives 5, `1 2` gives [1,2]. With
    // valueList set, even a lone value is wrapped, as [5].
    if (!cmd.valueList && cmd.values.size() == 1) {
        return one(cmd.values[0], out);
    }
    out = Json::array();
    for (const ValueSpec& v : cmd.values) {
        Json item;
        if (!one(v, item)) {
            return false;
        }
        out.push_back(std::move(item));
    }
    return true;
}

bool Execution::ObjectOf(const Command& cmd, GameObject*& go, std::string& error) {
    go = nullptr;
    if (cmd.name.empty()) {
        // A REF: it must end on a reference to the button's object or one of its components.
        MemberOwner owner;
        if (!Target(cmd.ref, owner, error)) {
            return false;
        }
        std::string shown = StartOf(cmd.ref);
        size_t at = 0;
        if (!ResolveMemberPath(owner, cmd.ref.members, at, true, cmd.ref.text, shown, error)) {
            return false;
        }
        // The path resolver moves `at` past the members it follows; stopping short means the REF
        // does not end on a reference, so `owner` is not the object wanted.
        if (at != cmd.ref.members.size()) {
            error = cmd.source + ": " + cmd.ref.text + " is not a reference to a button";
            return false;
        }
        go = owner.object;
    } else {
        go = scene_.Find(cmd.name);
        if (!go) {
            error = cmd.verb + ": no object at \"" + cmd.name + "\"";
            return false;
        }
    }
    return true;
}

// The return value tells whether the comparison could be made, and `holds` tells how it came out,
// so a false comparison is not an error.
bool Execution::Check(const Command& cmd, bool& holds, Json& actual, std::string& error) const {
    if (cmd.name == "count") {
        size_t n = 0;
        if (cmd.type == &Transform::StaticType()) {
            n = scene_.CountActiveObjects();
        } else {
            // The set counts objects, not components: two on one object and one on another give 2.
            std::set<const GameObject*> objects;
            for (Component* c : scene_.FindObjectsOfType(*cmd.type)) {
                objects.insert(&c->gameObject());
            }
            n = objects.size();
        }
        actual = n;
    } else if (!Read(cmd.ref, actual, error)) {
        return false;
    }
    // Only `count` keeps cmd.value; for the others Evaluate overwrites it.
    Json expected = cmd.value;
    if (cmd.name != "count" && !Evaluate(cmd, expected, error)) {
        return false;
    }
    if (!Compare(actual, cmd.op, expected, holds, error)) {
        error = cmd.source + ": " + error + " (actual " + Format(actual) + ")";
        return false;
    }
    return true;
}

}  // namespace vm::script
