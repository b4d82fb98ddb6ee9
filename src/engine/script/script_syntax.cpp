// Parses script words into values, references and comparisons; it reads no scene state.
#include "engine/script/script_syntax.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/number_text.h"
#include "platform/scene.h"

namespace vm::script {

// Turns the text of a line into words, and words into literals, REFs or comparisons. Tokenize runs
// first and marks quoted words, since the later steps treat a quoted 5 as text and a bare 5 as a
// number. ParseValueSpec then chooses between ParseRef and ParseValue; ParseRef splits a word into
// its start, an object path or a type, and hands the rest to ParseMembers. Types are looked up
// here, but instances and members are not, so those errors show only when the command runs.
// ParseNumber wants the whole word used up and a finite result.
bool ParseNumber(const std::string& s, double& out) {
    const char* begin = s.data();
    // The sign is skipped here so that `+30` reads as 30; a lone + leaves nothing and fails below.
    if (!s.empty() && s[0] == '+') {
        ++begin;
    }
    const char* end = s.data() + s.size();
    auto [ptr, ec] = NumberText::FromChars(begin, end, out);
    return ec == std::errc() && ptr == end && begin != end && std::isfinite(out);
}

namespace {

bool IsIdentifier(const std::string& s) {
    // The casts matter: isalpha and isalnum are undefined for negative char values, which bytes
    // outside ASCII can be.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) {
        return false;
    }
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Splits a line into words and "quoted strings"; a # outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // Only a # where a word could start is a comment: `a#b` stays one word.
            break;
        } else if (c == '"') {
            Token t;
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += d;
                }
            }
            if (!closed) {
                error = "a string is not closed";
                return false;
            }
            out.push_back(std::move(t));
        } else {
            Token t;
            // A quote ends the word too, so `a"b"` gives two words, `a` and a quoted `b`.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"') {
                t.text += line[i++];
            }
            out.push_back(std::move(t));
        }
    }
    return true;
}

// A script value as JSON: numbers, strings, booleans, null; a bare word is an enumerator name.
bool ParseValue(const Token& t, Json& out, std::string& error) {
    if (t.quoted) {
        out = t.text;
        return true;
    }
    if (t.text == "true" || t.text == "false") {
        out = t.text == "true";
        return true;
    }
    if (t.text == "null") {
        out = nullptr;
        return true;
    }
    double d = 0;
    if (ParseNumber(t.text, d)) {
        // A whole number written without a point or exponent becomes an integer: 7 gives 7, while
        // 7.0 and 7e0 give a double. The 9e15 limit lies under 2^53, up to which a double holds
        // every whole number exactly.
        if (t.text.find_first_of(".eE") == std::string::npos && std::abs(d) < 9e15) {
            out = static_cast<int64_t>(d);
        } else {
            out = d;
        }
        return true;
    }
    if (IsIdentifier(t.text)) {
        out = t.text;
        return true;
    }
    error = "not a value: " + t.text;
    return false;
}

namespace {

// Appends one entry per step: ".a[2].c" gives {"a", 0}, {"", 2}, {"c", 0}, so an empty name marks
// an index. A lone "." gives no entries and succeeds; ParseRef refuses the empty path.
bool ParseMembers(std::string_view s, MemberPath& out, std::string& error) {
    // s is ".a.b[2].c" or "a.b" (the leading dot optional).
    size_t i = 0;
    if (!s.empty() && s[0] == '.') {
        ++i;
    }
    while (i < s.size()) {
        if (s[i] == '[') {
            const size_t close = s.find(']', i);
            if (close == std::string_view::npos) {
                error = "a [ is not closed";
                return false;
            }
            const std::string_view digits = s.substr(i + 1, close - i - 1);
            size_t index = 0;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // from_chars stops at the first character it can't use, so [2x] is caught by comparing
            // `ptr` with the end; a minus sign and a number too big for size_t fail as well.
            if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
                error = "a list index is a whole number: [" + std::string(digits) + "]";
                return false;
            }
            out.push_back({"", index});
            i = close + 1;
            if (i < s.size() && s[i] == '.') {
                ++i;
                if (i == s.size()) {
                    error = "a member name is missing at the end";
                    return false;
                }
            }
            continue;
        }
        size_t end = i;
        while (end < s.size() && s[end] != '.' && s[end] != '[') {
            ++end;
        }
        if (end == i) {
            error = "a member name is missing";
            return false;
        }
        out.push_back({std::string(s.substr(i, end - i)), 0});
        i = end;
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (i == s.size()) {
                error = "a member name is missing at the end";
                return false;
            }
        }
    }
    return true;
}

// "/scene/path.member" or "/scene/path:Type.member"; `rest` gets the members.
bool ParseObjectRef(const std::string& s, RefSpec& ref, std::string& rest, std::string& error) {
    // The search starts at the last slash so that dots in parent names do not split the path:
    // "/a.b/c.d" gives the object "/a.b/c" and the members ".d".
    const size_t lastSlash = s.rfind('/');
    const size_t split = s.find_first_of(".:", lastSlash == std::string::npos ? 0 : lastSlash);
    if (split == std::string::npos) {
        error = "an object reference names a member: " + s + ".active";
        return false;
    }
    ref.objectPath = s.substr(0, split);
    if (s[split] != ':') {
        ref.kind = RefSpec::Object;
        rest = s.substr(split);
        return true;
    }
    // With a colon, "/a/b:Type.x" gives the path "/a/b", the type name "Type" and the members
    // ".x".
    const size_t dot = s.find('.', split);
    const std::string typeName =
        s.substr(split + 1, dot == std::string::npos ? std::string::npos : dot - split - 1);
    ref.kind = RefSpec::ObjectComponent;
    ref.type = TypeRegistry::Find(typeName);
    if (!ref.type) {
        error = "unknown type " + typeName;
        return false;
    }
    if (dot == std::string::npos) {
        error = "a component reference names a member: " + s + ".name";
        return false;
    }
    rest = s.substr(dot);
    return true;
}

// "Type.member" or "Type[i].member"; `rest` gets the members.
bool ParseInstanceRef(const std::string& s, RefSpec& ref, std::string& rest, std::string& error) {
    // Without a dot or bracket `end` is npos and the whole word is the type's name; the missing
    // member is reported further down, after an unknown type.
    const size_t end = s.find_first_of(".[");
    const std::string typeName = s.substr(0, end);
    ref.kind = RefSpec::Instance;
    ref.type = TypeRegistry::Find(typeName);
    if (!ref.type) {
        error = "unknown type " + typeName;
        return false;
    }
    size_t dot = end;
    if (end != std::string::npos && s[end] == '[') {
        const size_t close = s.find(']', end);
        const std::string digits =
            close == std::string::npos ? "" : s.substr(end + 1, close - end - 1);
        size_t index = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
            error = "an instance index is a whole number: " + s;
            return false;
        }
        ref.instanceIndex = index;
        // "Type[1].x" leaves `dot` on the point after the bracket; "Type[1]x" and "Type[1]" leave
        // npos, each with its own error.
        dot = close + 1 < s.size() && s[close + 1] == '.' ? close + 1 : std::string::npos;
        if (dot == std::string::npos && close + 1 < s.size()) {
            error = "a member follows the instance index: " + typeName + "[" + digits + "].member";
            return false;
        }
    }
    if (dot == std::string::npos) {
        error = "a reference names a member: " + typeName + ".member";
        return false;
    }
    rest = s.substr(dot);
    return true;
}

}  // namespace

// Adds to ref.members without clearing it, so `ref` must be new. `text` is set first, so it is
// there even on failure.
bool ParseRef(const Token& t, RefSpec& ref, std::string& error) {
    ref.text = t.text;
    const std::string& s = t.text;
    if (s.empty()) {
        error = "a reference is missing";
        return false;
    }
    std::string rest;
    // "/scene/path" or "#Template/path" (a template is written in quotes: # starts a comment).
    const bool ok = s[0] == '/' || s[0] == '#' ? ParseObjectRef(s, ref, rest, error)
                                               : ParseInstanceRef(s, ref, rest, error);
    if (!ok || !ParseMembers(rest, ref.members, error)) {
        return false;
    }
    if (ref.members.empty() || ref.members[0].name.empty()) {
        error = "a reference starts with a member name: " + s;
        return false;
    }
    return true;
}

bool ParseOp(const std::string& s, Op& op) {
    static const std::pair<const char*, Op> kOps[] = {
        {"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt},   {"<=", Op::Le},
        {">", Op::Gt},  {">=", Op::Ge}, {"~=", Op::Near}};
    for (const auto& [text, value] : kOps) {
        // The whole word must match, so < does not catch <= in spite of coming first.
        if (s == text) {
            op = value;
            return true;
        }
    }
    return false;
}

// `Type[i]` alone: the i-th active instance itself, as an argument of `call`.
bool ParseWholeInstance(const Token& t, ValueSpec& out) {
    const std::string& s = t.text;
    const size_t open = s.find('[');
    // Returning false here means some other form, not an error: `out` is left untouched and no
    // message is given, and ParseCall tries the next form.
    if (t.quoted || open == std::string::npos || s.back() != ']') {
        return false;
    }
    const TypeInfo* type = TypeRegistry::Find(s.substr(0, open));
    // "Type[1].list[2]" also ends in a bracket, but its digits would be "1].list[2", which fails,
    // and it is read as a REF to a member instead.
    const std::string digits = s.substr(open + 1, s.size() - open - 2);
    size_t index = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (!type || digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
        return false;
    }
    out.ref.emplace();
    out.ref->text = s;
    out.ref->type = type;
    out.ref->instanceIndex = index;
    out.whole = true;
    return true;
}

// `/scene/path` or `/scene/path:Type` with no member after it names the object or component
// itself: it is passed as the path, which the operation resolves as content references are.
bool IsWholePath(const Token& t) {
    // Quoted words count as well, because a path starting with # has to be quoted.
    const std::string& s = t.text;
    if (s.empty() || (s[0] != '/' && s[0] != '#')) {
        return false;
    }
    const size_t lastSlash = s.rfind('/');
    const size_t colon = s.find(':', lastSlash == std::string::npos ? 0 : lastSlash);
    return s.find('.', colon == std::string::npos ? lastSlash : colon) == std::string::npos;
}

// A bare word with a dot, an index or a leading slash is a REF; other words are literals.
bool ParseValueSpec(const Token& t, ValueSpec& out, std::string& error) {
    double number = 0;
    // Numbers are ruled out first, as 1.5 has a dot too. A quoted word is a literal even if it
    // looks like a REF.
    if (!t.quoted && !ParseNumber(t.text, number) &&
        (t.text.starts_with("/") || t.text.find_first_of(".[") != std::string::npos)) {
        out.ref.emplace();
        return ParseRef(t, *out.ref, error);
    }
    return ParseValue(t, out.literal, error);
}

}  // namespace vm::script
