// Commands that change the game: set a member, call a registered operation.
#include <ostream>

#include "engine/script/script_commands.h"
#include "engine/script/script_values.h"
#include "platform/scene.h"

namespace vm::script {

namespace {

// Writes values to members and invokes operations that a component's type registers. `set`
// evaluates its values and writes the result to one REF. `call` finds the component, turns each
// argument into JSON, invokes the operation with the execution's context, and then writes
// arguments the operation changed back to the members they were read from. The context's pins and
// changes belong to one call, so they are cleared before the arguments are built and taken again
// afterwards.
bool ParseSet(ParseArgs& p) {
    const auto& a = p.a;
    Command& cmd = p.cmd;
    if (a.size() < 2) {
        return p.Usage();
    }
    if (!ParseRef(a[0], cmd.ref, p.error)) {
        return false;
    }
    // `set REF 5` writes 5, while `set REF 1 2` writes the list [1,2].
    cmd.valueList = a.size() > 2;
    for (size_t i = 1; i < a.size(); ++i) {
        if (!ParseValueSpec(a[i], cmd.values.emplace_back(), p.error)) {
            return false;
        }
    }
    return true;
}

bool Set(Execution& exec, const Command& cmd, std::string& error) {
    Json value;
    return exec.Evaluate(cmd, value, error) && exec.Write(cmd.ref, value, error);
}

bool ParseCall(ParseArgs& p) {
    const auto& a = p.a;
    Command& cmd = p.cmd;
    // Only a bare -p is the option; `first` then moves to 1, where the operation's name stands.
    cmd.print = !a.empty() && !a[0].quoted && a[0].text == "-p";
    const size_t first = cmd.print ? 1 : 0;
    if (a.size() <= first) {
        return p.Usage();
    }
    if (!ParseRef(a[first], cmd.ref, p.error)) {
        return false;
    }
    // Call relies on this: it uses the component unchecked and takes the operation's name from
    // members[0].
    if (cmd.ref.kind == RefSpec::Object || cmd.ref.members.size() != 1) {
        p.error = "call names Type.Operation";
        return false;
    }
    cmd.valueList = true;
    for (size_t i = first + 1; i < a.size(); ++i) {
        ValueSpec& value = cmd.values.emplace_back();
        // This form and the whole path come before ParseValueSpec, which would take `Type[0]` or
        // `/a/b` for a REF and refuse it for having no member.
        if (ParseWholeInstance(a[i], value)) {
            continue;
        }
        if (IsWholePath(a[i])) {
            value.literal = a[i].text;
            continue;
        }
        if (!ParseValueSpec(a[i], value, p.error)) {
            return false;
        }
    }
    // What `-p` prints before the value: the call as written (a script is any bytes, so
    // text that is not UTF-8 is shown with replacement characters instead of throwing).
    for (size_t i = first; i < a.size(); ++i) {
        cmd.name +=
            (i > first ? " " : "") +
            (a[i].quoted ? Json(a[i].text).dump(-1, ' ', false, Json::error_handler_t::replace)
                         : a[i].text);
    }
    return true;
}

// The arguments of a call as the operation takes them: components it names itself are pinned.
bool CallArguments(Execution& exec, const Command& cmd, std::vector<Json>& args,
                   std::string& error) {
    // Each value adds exactly one argument, so an argument's index is also its index in
    // cmd.values; Call depends on that when it writes changes back.
    for (const ValueSpec& value : cmd.values) {
        Json& arg = args.emplace_back();
        if (value.whole) {
            MemberOwner named;
            if (!exec.Target(*value.ref, named, error)) {
                return false;
            }
            // The operation gets a text such as "@0", which ResolveReference turns back into this
            // component while the call runs.
            arg = exec.context().Pin(*named.component);
        } else if (!value.ref) {
            arg = value.literal;
        } else if (!exec.Read(*value.ref, arg, error)) {
            return false;
        }
    }
    return true;
}

bool Call(Execution& exec, const Command& cmd, std::string& error) {
    MemberOwner owner;
    if (!exec.Target(cmd.ref, owner, error)) {
        return false;
    }
    Component* comp = owner.component;
    const std::string& name = cmd.ref.members[0].name;
    const OperationInfo* op = comp->type().FindOperation(name);
    if (!op) {
        error = cmd.ref.text + ": " + comp->type().name + " has no operation " + name;
        return false;
    }
    ImmediateContext& ctx = exec.context();
    std::vector<Json> args;
    // A call that stopped while building its arguments leaves its pins behind; clearing them lets
    // numbering start at @0 again.
    ctx.TakeChanged();
    if (!CallArguments(exec, cmd, args, error)) {
        return false;
    }
    Json result;
    std::string err;
    const bool ran = op->invoke(*comp, args, ctx, result, err);
    const std::vector<std::pair<size_t, Json>> changed = ctx.TakeChanged();
    if (!ran || !(err = ctx.TakeError()).empty()) {
        error = cmd.ref.text + ": " + err;
        return false;
    }
    // An argument the operation changed in place goes back to the member it came from.
    for (const auto& [index, value] : changed) {
        // Only an argument read from a member has somewhere to go back to; literals and whole
        // instances are skipped.
        const ValueSpec& from = cmd.values[index];
        if (from.ref && !from.whole && !exec.Write(*from.ref, value, error)) {
            return false;
        }
    }
    if (cmd.print) {
        exec.out() << cmd.name << " = " << Format(result) << "\n" << std::flush;
    }
    return true;
}

constexpr ScriptCommand kCommands[] = {
    {"set", "set REF VALUE [VALUE ...]", ParseSet, Set, nullptr},
    {"call", "call [-p] Type.Operation [ARG ...]", ParseCall, Call, nullptr},
};

}  // namespace

std::span<const ScriptCommand> StateCommands() {
    return kCommands;
}

}  // namespace vm::script
