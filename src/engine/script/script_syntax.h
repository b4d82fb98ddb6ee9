#pragma once
// Script words and the forms they parse to: tokens, values, references, comparisons.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/member_access.h"
#include "platform/reflect.h"

namespace vm::script {

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and "quoted strings"; a # outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error);
// A finite number, with an optional leading +.
bool ParseNumber(const std::string& s, double& out);
// A script value as JSON: numbers, strings, booleans, null; a bare word is an enumerator name.
bool ParseValue(const Token& t, Json& out, std::string& error);

struct RefSpec {
    enum Kind { Instance, Object, ObjectComponent } kind = Instance;
    std::string text;
    const TypeInfo* type = nullptr;
    std::optional<size_t> instanceIndex;  // Type[i]: the i-th active instance
    std::string objectPath;
    MemberPath members;
};

bool ParseRef(const Token& t, RefSpec& ref, std::string& error);

// A VALUE: written out, or a REF read when its line runs.
struct ValueSpec {
    Json literal;
    std::optional<RefSpec> ref;
    // An argument of `call` that names a component itself (`CarController[0]`), not a member.
    bool whole = false;
};

// `Type[i]` alone: the i-th active instance itself, as an argument of `call`.
bool ParseWholeInstance(const Token& t, ValueSpec& out);
// `/scene/path` or `/scene/path:Type` with no member after it names the object or component
// itself: it is passed as the path, which the operation resolves as content references are.
bool IsWholePath(const Token& t);
// A bare word with a dot, an index or a leading slash is a REF; other words are literals.
bool ParseValueSpec(const Token& t, ValueSpec& out, std::string& error);

enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Near };

bool ParseOp(const std::string& s, Op& op);

}  // namespace vm::script
