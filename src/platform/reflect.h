#pragma once
// Field and operation reflection. Every component and plain record declares its configured
// fields and the operations scene controls may call in one table next to the class; the content
// loader, the cloner, scenario scripts and the inspector all read that table.
//
//   In the header, inside the class:   VM_COMPONENT(GameManager, Behaviour)
//   In the source:
//     VM_REFLECT(GameManager) {
//         b.Field("panelLoading", &Self::panelLoading);
//         b.State("gameCountAfterAds", &Self::gameCountAfterAds);
//         b.Operation("StartGame", &Self::StartGame);
//         b.Property("GameState", &Self::GameState);
//     }
//
// `Field` is configured content: the loader reads it, the cloner copies it. `State` is run-time
// state the game itself keeps: scripts and the inspector read and write it, but content never
// sets it and instantiating a live object does not copy it.
//
// Plain records use VM_RECORD(Lane) inside the class and VM_REFLECT_RECORD(Lane) { ... } in the
// source; enumerations use VM_ENUM(GameState, Prepare, Intro, ...) after their declaration.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/math.h"

namespace vm {

using Json = nlohmann::ordered_json;

class Object;
class Component;
class GameObject;
struct TypeInfo;

// Maps objects of a template hierarchy to their copies while instantiating. A sorted list
// rather than a hash map: the scene keeps one between copies, so once it has grown a copy adds
// and looks up entries without allocating.
class RemapTable {
  public:
    using Entry = std::pair<const Object*, Object*>;
    using const_iterator = std::vector<Entry>::const_iterator;

    void clear() { entries_.clear(); }
    void Add(const Object* from, Object* to) { entries_.emplace_back(from, to); }
    // Call once every entry is in, before the first find.
    void Seal() { std::sort(entries_.begin(), entries_.end()); }
    const_iterator find(const Object* from) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), from,
                                   [](const Entry& e, const Object* key) { return e.first < key; });
        return it != entries_.end() && it->first == from ? it : entries_.end();
    }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }

  private:
    std::vector<Entry> entries_;
};

// What a field needs while it is read from content or from a script: a way to turn a reference
// path into an object, and a queue for references that can only be resolved once everything exists.
class LoadContext {
  public:
    virtual ~LoadContext() = default;
    // `wanted` is the component type the reference must name, or null for a GameObject.
    virtual Object* ResolveReference(const std::string& path, const TypeInfo* wanted,
                                     std::string& error) = 0;
    // Runs `fixup` after the whole file has been read (or at once, where nothing is pending).
    virtual void Defer(std::function<bool(std::string& error)> fixup) = 0;
    // Path of an object as content writes it ("/Manager/Canvas", "#CarTaxi/Body", with ":Type").
    static std::string PathOf(const Object* object);
    // After an operation ran: the new value of its argument `index`, which it takes by
    // reference and may have changed (a record it loaded into). A script writes it back to
    // the member it passed; content has nowhere to put it.
    virtual void ArgumentChanged(size_t index, Json value) {
        static_cast<void>(index);
        static_cast<void>(value);
    }
};

// Per-type serialisation of a field value.
template <class T, class Enable = void>
struct FieldTraits {
    static_assert(sizeof(T) == 0, "this field type has no FieldTraits");
};

// One step of a member path as scripts write it: a member name, or a list index `[i]`.
struct MemberStep {
    std::string name;  // empty for an index
    size_t index = 0;
};
using MemberPath = std::vector<MemberStep>;

// Where a member path, walked into a field value, meets a reference to a scene object or
// component: the rest of the path then applies to what the reference names.
struct ReferenceStep {
    bool reached = false;      // the steps walked so far end on a reference
    Object* target = nullptr;  // what it names; null for none
    size_t next = 0;           // the first step after the reference
};

// Walks `path` from step `at` into a value of type T. Only lists, optionals, records and
// references have anything to walk into; every other value stops the walk.
template <class T, class Enable = void>
struct ReferenceTraits {
    static ReferenceStep Follow(const T&, const MemberPath&, size_t) { return {}; }
};

template <class Owner>
struct MemberInfo {
    std::string name;
    // Run-time state: not read from content, not copied when an object is instantiated.
    bool runtime = false;
    std::function<Json(const Owner&)> save;
    std::function<bool(Owner&, const Json&, LoadContext&, std::string&)> load;
    std::function<void(Owner&, const Owner&)> copy;
    std::function<void(Owner&, const RemapTable&)> remap;
    // The step after the field's own name is `at`.
    std::function<ReferenceStep(const Owner&, const MemberPath&, size_t at)> follow;
};

using FieldInfo = MemberInfo<Component>;

struct PropertyInfo {
    std::string name;
    std::function<Json(const Component&)> get;
    // Empty for read-only properties.
    std::function<bool(Component&, const Json&, LoadContext&, std::string&)> set;
};

struct OperationInfo {
    std::string name;
    size_t arity = 0;
    std::function<bool(Component&, const std::vector<Json>&, LoadContext&, Json& result,
                       std::string& error)>
        invoke;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    // Turns `into`, a component of this very type whose object was destroyed, into what a new
    // copy of `from` is, keeping the memory it holds (strings and lists keep their room). Empty
    // for types that cannot be assigned; objects holding one are never taken back.
    void (*refill)(Component& into, const Component& from) = nullptr;
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<PropertyInfo> properties;
    std::vector<OperationInfo> operations;

    // These search the base types too.
    const FieldInfo* FindField(std::string_view name) const;
    const PropertyInfo* FindProperty(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    bool IsA(const TypeInfo& other) const;
    // Fields of the base types first, then this type's own.
    void ForEachField(const std::function<void(const FieldInfo&)>& visit) const;
};

class TypeRegistry {
  public:
    static void Register(const TypeInfo& type);
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
};

// ---- records ------------------------------------------------------------------------------

template <class R>
struct RecordInfo {
    std::string name;
    std::vector<MemberInfo<R>> members;
};

template <class T>
concept ReflectedRecord = requires {
    T::StaticRecord();
};

template <class T>
struct EnumInfo;  // specialised by VM_ENUM

template <class T>
concept ReflectedEnum = std::is_enum_v<T> && requires {
    EnumInfo<T>::Names();
};

namespace detail {

template <class Owner, class C, class T>
MemberInfo<Owner> MakeMember(std::string name, T C::*member) {
    MemberInfo<Owner> m;
    m.name = std::move(name);
    m.save = [member](const Owner& o) {
        return FieldTraits<T>::Save(static_cast<const C&>(o).*member);
    };
    m.load = [member](Owner& o, const Json& j, LoadContext& ctx, std::string& err) {
        return FieldTraits<T>::Load(static_cast<C&>(o).*member, j, ctx, err);
    };
    m.copy = [member](Owner& d, const Owner& s) {
        static_cast<C&>(d).*member = static_cast<const C&>(s).*member;
    };
    m.remap = [member](Owner& o, const RemapTable& table) {
        FieldTraits<T>::Remap(static_cast<C&>(o).*member, table);
    };
    m.follow = [member](const Owner& o, const MemberPath& path, size_t at) {
        return ReferenceTraits<T>::Follow(static_cast<const C&>(o).*member, path, at);
    };
    return m;
}

bool TypeError(std::string& err, const char* expected, const Json& got);

template <class T>
bool LoadArgument(T& out, const Json& j, LoadContext& ctx, std::string& err) {
    return FieldTraits<T>::Load(out, j, ctx, err);
}

// An object or component the operation takes by pointer: a reference path, or null for none.
template <class T>
bool LoadArgument(T*& out, const Json& j, LoadContext& ctx, std::string& err) {
    out = nullptr;
    if (j.is_null()) {
        return true;
    }
    if (!j.is_string()) {
        return TypeError(err, "a reference path or null", j);
    }
    const TypeInfo* wanted = nullptr;
    if constexpr (!std::is_same_v<std::remove_cv_t<T>, GameObject>) {
        wanted = &T::StaticType();
    }
    Object* found = ctx.ResolveReference(j.get<std::string>(), wanted, err);
    if (!found) {
        return false;
    }
    out = dynamic_cast<T*>(found);
    if (!out) {
        err = "expected a reference to a " + (wanted ? wanted->name : std::string("scene object")) +
              ", got " + j.dump();
        return false;
    }
    return true;
}

// What an operation gives back, as a field of its type is written. A pointer gives what it
// points at: a record in full, an object or component by its path; none gives null.
template <class R>
Json SaveResult(const R& value) {
    if constexpr (std::is_pointer_v<R>) {
        using T = std::remove_cv_t<std::remove_pointer_t<R>>;
        if (!value) {
            return nullptr;
        }
        if constexpr (ReflectedRecord<T>) {
            return FieldTraits<T>::Save(*value);
        } else {
            return Json(LoadContext::PathOf(value));
        }
    } else {
        return FieldTraits<R>::Save(value);
    }
}

// An argument taken by reference to a changeable value is handed back after the call.
template <class Arg, size_t I, class V>
void NoteChanged(const V& value, LoadContext& ctx) {
    if constexpr (std::is_lvalue_reference_v<Arg> &&
                  !std::is_const_v<std::remove_reference_t<Arg>>) {
        ctx.ArgumentChanged(I, FieldTraits<V>::Save(value));
    }
}

// `call` receives the arguments, read from `args`, as lvalues of their plain types.
template <class... Args, class Call, size_t... I>
bool CallWithJson(Call&& call, const std::vector<Json>& args, LoadContext& ctx, Json& result,
                  std::string& err, std::index_sequence<I...>) {
    std::tuple<std::decay_t<Args>...> values;
    bool ok = true;
    ((ok = ok && LoadArgument(std::get<I>(values), args[I], ctx, err)), ...);
    if (!ok) {
        return false;
    }
    using R = decltype(call(std::get<I>(values)...));
    if constexpr (std::is_void_v<R>) {
        call(std::get<I>(values)...);
        result = nullptr;
    } else {
        result = SaveResult<std::decay_t<R>>(call(std::get<I>(values)...));
    }
    (NoteChanged<Args, I>(std::get<I>(values), ctx), ...);
    return true;
}

std::vector<std::string> SplitEnumNames(const char* list);

}  // namespace detail

template <class R>
class RecordBuilder {
  public:
    explicit RecordBuilder(RecordInfo<R>& info) : info_(info) {}
    template <class T>
    RecordBuilder& Field(std::string name, T R::*member) {
        info_.members.push_back(detail::MakeMember<R>(std::move(name), member));
        return *this;
    }

  private:
    RecordInfo<R>& info_;
};

// ---- components ---------------------------------------------------------------------------

template <class C>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class Owner, class T>
    TypeBuilder& Field(std::string name, T Owner::*member) {
        info_.fields.push_back(
            detail::MakeMember<Component, C, T>(std::move(name), static_cast<T C::*>(member)));
        return *this;
    }

    // Run-time state the component keeps for itself (see the top of this file).
    template <class Owner, class T>
    TypeBuilder& State(std::string name, T Owner::*member) {
        Field(std::move(name), member);
        info_.fields.back().runtime = true;
        return *this;
    }

    // The number field declared just before may not be set below `minimum`: content and
    // scripts that try are refused like any other bad value, with the field's path, so code
    // that divides by it never sees what the table rules out.
    //     b.Field("generateCoinEachGame", &Self::generateCoinEachGame).AtLeast(1);
    template <class T>
    TypeBuilder& AtLeast(T minimum) {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
        FieldInfo& field = info_.fields.back();
        field.load = [load = std::move(field.load), minimum](Component& c, const Json& j,
                                                             LoadContext& ctx, std::string& err) {
            if (j.is_number() && j.get<double>() < static_cast<double>(minimum)) {
                err = "expected at least " + Json(minimum).dump() + ", got " + j.dump();
                return false;
            }
            return load(c, j, ctx, err);
        };
        return *this;
    }

    // Operations give back what they return (scripts print it); a changeable reference
    // argument comes back through LoadContext::ArgumentChanged.
    template <class Owner, class R, class... Args>
    TypeBuilder& Operation(std::string name, R (Owner::*method)(Args...)) {
        const auto own = static_cast<R (C::*)(Args...)>(method);
        return AddOperation<Args...>(std::move(name),
                                     [own](C& self, auto&... a) -> R { return (self.*own)(a...); });
    }
    template <class Owner, class R, class... Args>
    TypeBuilder& Operation(std::string name, R (Owner::*method)(Args...) const) {
        const auto own = static_cast<R (C::*)(Args...) const>(method);
        return AddOperation<Args...>(std::move(name),
                                     [own](C& self, auto&... a) -> R { return (self.*own)(a...); });
    }
    // A static function of the class, called on the instance like any other.
    template <class R, class... Args>
    TypeBuilder& Operation(std::string name, R (*function)(Args...)) {
        return AddOperation<Args...>(std::move(name),
                                     [function](C&, auto&... a) -> R { return function(a...); });
    }

    // A read-only value computed by a const member function.
    template <class Owner, class R>
    TypeBuilder& Property(std::string name, R (Owner::*getter)() const) {
        PropertyInfo p;
        p.name = std::move(name);
        p.get = [getter](const Component& c) {
            return FieldTraits<std::decay_t<R>>::Save((static_cast<const C&>(c).*getter)());
        };
        info_.properties.push_back(std::move(p));
        return *this;
    }

    template <class Owner, class R, class V>
    TypeBuilder& Property(std::string name, R (Owner::*getter)() const, void (Owner::*setter)(V)) {
        Property(name, getter);
        info_.properties.back().set = [setter](Component& c, const Json& j, LoadContext& ctx,
                                               std::string& err) {
            std::decay_t<V> value{};
            if (!FieldTraits<std::decay_t<V>>::Load(value, j, ctx, err)) {
                return false;
            }
            (static_cast<C&>(c).*setter)(value);
            return true;
        };
        return *this;
    }

  private:
    template <class... Args, class Invoke>
    TypeBuilder& AddOperation(std::string name, Invoke invoke) {
        OperationInfo op;
        op.name = std::move(name);
        op.arity = sizeof...(Args);
        op.invoke = [invoke](Component& c, const std::vector<Json>& args, LoadContext& ctx,
                             Json& result, std::string& err) {
            if (args.size() != sizeof...(Args)) {
                err = "expects " + std::to_string(sizeof...(Args)) + " argument(s), got " +
                      std::to_string(args.size());
                return false;
            }
            C& self = static_cast<C&>(c);
            return detail::CallWithJson<Args...>([&](auto&... a) { return invoke(self, a...); },
                                                 args, ctx, result, err,
                                                 std::index_sequence_for<Args...>{});
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

    TypeInfo& info_;
};

// ---- field value traits -------------------------------------------------------------------

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static Json Save(const T& v) { return v; }
    static bool Load(T& out, const Json& j, LoadContext&, std::string& err) {
        if (!j.is_number()) {
            return detail::TypeError(err, "a number", j);
        }
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) {
                const double d = j.get<double>();
                if (d != static_cast<double>(static_cast<int64_t>(d))) {
                    return detail::TypeError(err, "an integer", j);
                }
                out = static_cast<T>(d);
                return true;
            }
        }
        out = j.get<T>();
        return true;
    }
    static void Remap(T&, const RemapTable&) {}
};

template <>
struct FieldTraits<bool> {
    static Json Save(const bool& v) { return v; }
    static bool Load(bool& out, const Json& j, LoadContext&, std::string& err) {
        if (!j.is_boolean()) {
            return detail::TypeError(err, "true or false", j);
        }
        out = j.get<bool>();
        return true;
    }
    static void Remap(bool&, const RemapTable&) {}
};

template <>
struct FieldTraits<std::string> {
    static Json Save(const std::string& v) { return v; }
    static bool Load(std::string& out, const Json& j, LoadContext&, std::string& err) {
        if (!j.is_string()) {
            return detail::TypeError(err, "a string", j);
        }
        out = j.get<std::string>();
        return true;
    }
    static void Remap(std::string&, const RemapTable&) {}
};

namespace detail {
template <int N, class V>
Json SaveFloats(const V& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) {
        a.push_back(v[i]);
    }
    return a;
}
template <int N, class V>
bool LoadFloats(V& out, const Json& j, std::string& err) {
    if (!j.is_array() || j.size() != N) {
        return TypeError(err, N == 2 ? "[x, y]" : N == 3 ? "[x, y, z]" : "[x, y, z, w]", j);
    }
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) {
            return TypeError(err, "numbers", j);
        }
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace detail

template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static Json Save(const V& v) { return detail::SaveFloats<N>(v); }
    static bool Load(V& out, const Json& j, LoadContext&, std::string& err) {
        return detail::LoadFloats<N>(out, j, err);
    }
    static void Remap(V&, const RemapTable&) {}
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quaternion> {
    static Json Save(const Quaternion& q) { return detail::SaveFloats<3>(QuaternionToEuler(q)); }
    static bool Load(Quaternion& out, const Json& j, LoadContext&, std::string& err) {
        Vector3 e;
        if (!detail::LoadFloats<3>(e, j, err)) {
            return false;
        }
        out = EulerToQuaternion(e);
        return true;
    }
    static void Remap(Quaternion&, const RemapTable&) {}
};

// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> {
    static Json Save(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static bool Load(Color& out, const Json& j, LoadContext&, std::string& err);
    static void Remap(Color&, const RemapTable&) {}
};

template <class E>
struct FieldTraits<E, std::enable_if_t<ReflectedEnum<E>>> {
    static Json Save(const E& v) {
        for (const auto& [name, value] : EnumInfo<E>::Names()) {
            if (value == v) {
                return name;
            }
        }
        return static_cast<int64_t>(v);
    }
    static bool Load(E& out, const Json& j, LoadContext&, std::string& err) {
        if (j.is_number_integer()) {
            out = static_cast<E>(j.get<int64_t>());
            return true;
        }
        if (j.is_string()) {
            for (const auto& [name, value] : EnumInfo<E>::Names()) {
                if (name == j.get<std::string>()) {
                    out = value;
                    return true;
                }
            }
        }
        std::string names;
        for (const auto& [name, value] : EnumInfo<E>::Names()) {
            names += (names.empty() ? "" : ", ") + name;
        }
        err = "expected one of " + names + ", got " + j.dump();
        return false;
    }
    static void Remap(E&, const RemapTable&) {}
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static Json Save(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& item : v) {
            a.push_back(FieldTraits<T>::Save(item));
        }
        return a;
    }
    static bool Load(std::vector<T>& out, const Json& j, LoadContext& ctx, std::string& err) {
        if (!j.is_array()) {
            return detail::TypeError(err, "a list", j);
        }
        // Sized first so that deferred reference fixups keep pointing at live elements.
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!FieldTraits<T>::Load(out[i], j[i], ctx, err)) {
                // Appended rather than concatenated: g++ 12 at -O3 misreads `"[" + ... + err`
                // as an overlapping copy.
                std::string where = "[";
                where += std::to_string(i);
                where += "]: ";
                where += err;
                err = std::move(where);
                return false;
            }
        }
        return true;
    }
    static void Remap(std::vector<T>& v, const RemapTable& table) {
        for (T& item : v) {
            FieldTraits<T>::Remap(item, table);
        }
    }
};

template <class T>
struct FieldTraits<std::optional<T>> {
    static Json Save(const std::optional<T>& v) {
        return v ? FieldTraits<T>::Save(*v) : Json(nullptr);
    }
    static bool Load(std::optional<T>& out, const Json& j, LoadContext& ctx, std::string& err) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        out.emplace();
        return FieldTraits<T>::Load(*out, j, ctx, err);
    }
    static void Remap(std::optional<T>& v, const RemapTable& table) {
        if (v) {
            FieldTraits<T>::Remap(*v, table);
        }
    }
};

// Maps by name, written as an object with the names in sorted order.
template <class T>
struct FieldTraits<std::unordered_map<std::string, T>> {
    static Json Save(const std::unordered_map<std::string, T>& m) {
        std::vector<const std::string*> keys;
        for (const auto& entry : m) {
            keys.push_back(&entry.first);
        }
        std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return *a < *b; });
        Json o = Json::object();
        for (const std::string* key : keys) {
            o[*key] = FieldTraits<T>::Save(m.at(*key));
        }
        return o;
    }
    static bool Load(std::unordered_map<std::string, T>& out, const Json& j, LoadContext& ctx,
                     std::string& err) {
        if (!j.is_object()) {
            return detail::TypeError(err, "an object", j);
        }
        out.clear();
        // Every entry is made first so that deferred reference fixups keep live addresses.
        for (const auto& [key, value] : j.items()) {
            out[key];
        }
        for (const auto& [key, value] : j.items()) {
            if (!FieldTraits<T>::Load(out[key], value, ctx, err)) {
                err = "." + key + ": " + err;
                return false;
            }
        }
        return true;
    }
    static void Remap(std::unordered_map<std::string, T>& m, const RemapTable& table) {
        for (auto& entry : m) {
            FieldTraits<T>::Remap(entry.second, table);
        }
    }
};

template <class R>
struct FieldTraits<R, std::enable_if_t<ReflectedRecord<R>>> {
    static Json Save(const R& v) {
        Json o = Json::object();
        for (const auto& m : R::StaticRecord().members) {
            o[m.name] = m.save(v);
        }
        return o;
    }
    static bool Load(R& out, const Json& j, LoadContext& ctx, std::string& err) {
        if (!j.is_object()) {
            return detail::TypeError(err, "an object", j);
        }
        const auto& members = R::StaticRecord().members;
        for (const auto& [key, value] : j.items()) {
            const MemberInfo<R>* found = nullptr;
            for (const auto& m : members) {
                if (m.name == key) {
                    found = &m;
                }
            }
            if (!found) {
                err = "." + key + ": " + R::StaticRecord().name + " has no field " + key;
                return false;
            }
            if (!found->load(out, value, ctx, err)) {
                std::string where = ".";
                where += key;
                where += ": ";
                where += err;
                err = std::move(where);
                return false;
            }
        }
        return true;
    }
    static void Remap(R& v, const RemapTable& table) {
        for (const auto& m : R::StaticRecord().members) {
            m.remap(v, table);
        }
    }
};

template <class T>
struct ReferenceTraits<std::vector<T>> {
    static ReferenceStep Follow(const std::vector<T>& v, const MemberPath& path, size_t at) {
        if (at < path.size() && path[at].name.empty() && path[at].index < v.size()) {
            return ReferenceTraits<T>::Follow(v[path[at].index], path, at + 1);
        }
        return {};
    }
};

template <class T>
struct ReferenceTraits<std::optional<T>> {
    static ReferenceStep Follow(const std::optional<T>& v, const MemberPath& path, size_t at) {
        return v ? ReferenceTraits<T>::Follow(*v, path, at) : ReferenceStep{};
    }
};

template <class T>
struct ReferenceTraits<std::unordered_map<std::string, T>> {
    static ReferenceStep Follow(const std::unordered_map<std::string, T>& m, const MemberPath& path,
                                size_t at) {
        if (at < path.size() && !path[at].name.empty()) {
            if (auto it = m.find(path[at].name); it != m.end()) {
                return ReferenceTraits<T>::Follow(it->second, path, at + 1);
            }
        }
        return {};
    }
};

template <class R>
struct ReferenceTraits<R, std::enable_if_t<ReflectedRecord<R>>> {
    static ReferenceStep Follow(const R& v, const MemberPath& path, size_t at) {
        if (at < path.size() && !path[at].name.empty()) {
            for (const auto& m : R::StaticRecord().members) {
                if (m.name == path[at].name) {
                    return m.follow(v, path, at + 1);
                }
            }
        }
        return {};
    }
};

namespace detail {
// One TypeInfo per component class, built on first use and registered by name.
template <class C>
const TypeInfo& BuildType(const char* name, void (*reflect)(TypeBuilder<C>&)) {
    static TypeInfo info;
    info.name = name;
    if constexpr (!std::is_same_v<typename C::Base, C>) {
        info.base = &C::Base::StaticType();
    }
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
        info.create = [] { return std::unique_ptr<Component>(new C()); };
    }
    if constexpr (std::is_copy_assignable_v<C> && !std::is_abstract_v<C>) {
        info.refill = [](Component& into, const Component& from) {
            static_cast<C&>(into) = static_cast<const C&>(from);
        };
    }
    info.isInstance = [](const Component& c) { return dynamic_cast<const C*>(&c) != nullptr; };
    TypeBuilder<C> builder(info);
    reflect(builder);
    TypeRegistry::Register(info);
    return info;
}
}  // namespace detail

}  // namespace vm

// Inside a component class: its type and its base's.
#define VM_COMPONENT(Class, BaseClass)                \
  public:                                             \
    using Base = BaseClass;                           \
    using Self = Class;                               \
    static const ::vm::TypeInfo& StaticType();        \
    const ::vm::TypeInfo& type() const override {     \
        return StaticType();                          \
    }                                                 \
                                                      \
  private:                                            \
    static void Reflect(::vm::TypeBuilder<Class>& b); \
                                                      \
  public:

// In the component's source: the table of fields, operations and properties.
#define VM_REFLECT(Class)                                                         \
    const ::vm::TypeInfo& Class::StaticType() {                                   \
        static const ::vm::TypeInfo& info =                                       \
            ::vm::detail::BuildType<Class>(#Class, &Class::Reflect);              \
        return info;                                                              \
    }                                                                             \
    namespace {                                                                   \
    [[maybe_unused]] const bool kRegistered##Class = (Class::StaticType(), true); \
    }                                                                             \
    void Class::Reflect([[maybe_unused]] ::vm::TypeBuilder<Class>& b)

// Inside a plain record.
#define VM_RECORD(Class)                                      \
  public:                                                     \
    using Self = Class;                                       \
    static const ::vm::RecordInfo<Class>& StaticRecord();     \
    static void ReflectRecord(::vm::RecordBuilder<Class>& b); \
                                                              \
  public:

#define VM_REFLECT_RECORD(Class)                           \
    const ::vm::RecordInfo<Class>& Class::StaticRecord() { \
        static const ::vm::RecordInfo<Class> info = [] {   \
            ::vm::RecordInfo<Class> r;                     \
            r.name = #Class;                               \
            ::vm::RecordBuilder<Class> b(r);               \
            Class::ReflectRecord(b);                       \
            return r;                                      \
        }();                                               \
        return info;                                       \
    }                                                      \
    void Class::ReflectRecord([[maybe_unused]] ::vm::RecordBuilder<Class>& b)

// After an enumeration, in namespace vm: its enumerator names for content and scripts.
#define VM_ENUM(Enum, ...)                                                      \
    template <>                                                                 \
    struct EnumInfo<Enum> {                                                     \
        static const std::vector<std::pair<std::string, Enum>>& Names() {       \
            static const auto names = [] {                                      \
                using enum Enum;                                                \
                const std::vector<Enum> values{__VA_ARGS__};                    \
                const auto labels = ::vm::detail::SplitEnumNames(#__VA_ARGS__); \
                std::vector<std::pair<std::string, Enum>> out;                  \
                for (size_t i = 0; i < values.size(); ++i) {                    \
                    out.emplace_back(labels[i], values[i]);                     \
                }                                                               \
                return out;                                                     \
            }();                                                                \
            return names;                                                       \
        }                                                                       \
    };
