#pragma once
// Members as scenario scripts and the inspector see them, so that both show the same things:
// a component's reflected fields (configured and run-time state), its properties, and what
// every component answers besides (position, rotation, active, name, and a text label's text).
// A field that refers to a scene object or component leads on to what it names, so
// `GameManager.panelLoading.active` reads the panel's own flag.

#include <string>
#include <vector>

#include "platform/reflect.h"

namespace vm {

class Object;
class Component;
class GameObject;

// Whose members a path names: a component, or an object itself.
struct MemberOwner {
    GameObject* object = nullptr;
    Component* component = nullptr;  // null for the object's own members

    static MemberOwner Of(Object& target);
    // How messages name the owner: the component's type, or the object's path in quotes.
    std::string Describe() const;
};

enum class MemberKind { Field, State, Property, Common };

struct MemberListing {
    std::string name;
    Json value;
    MemberKind kind = MemberKind::Field;
    bool writable = true;
    // For a field holding one reference: what it names now (null for none or another kind).
    Object* reference = nullptr;
};

// The members of a component in the order the inspector lists them: fields (base types first,
// run-time state included), then properties, then the common members.
std::vector<MemberListing> ListMembers(const Component& component);

// Walks the references along `path`. On success `owner` is the last owner reached and `at` the
// index of the member asked of it; with `wholePath`, a path that ends on a reference moves onto
// what it names and leaves `at` at path.size(). `shown` is the text naming the start ("Type",
// "Type[2]", "/path") and grows with the steps walked; messages begin with `refText`.
bool ResolveMemberPath(MemberOwner& owner, const MemberPath& path, size_t& at, bool wholePath,
                       const std::string& refText, std::string& shown, std::string& error);

// Reads or writes the member `path` names (lists by [i], records and vectors by member, .count
// on a list when reading). Writing below the first member reads the whole value, changes the
// part and writes the whole back.
bool ReadMember(MemberOwner owner, const MemberPath& path, const std::string& refText,
                std::string shown, Json& out, std::string& error);
bool WriteMember(MemberOwner owner, const MemberPath& path, const Json& value, LoadContext& ctx,
                 const std::string& refText, std::string shown, std::string& error);

}  // namespace vm
