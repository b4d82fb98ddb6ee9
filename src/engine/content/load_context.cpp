// Load errors as one line naming the file and JSON path; references resolve from where written.
#include "engine/content/content_loading.h"

namespace vm::content {

namespace {

// The JSON pointer, below `value`, of the first string equal to `text`.
bool FindString(const Json& value, const std::string& text, std::string& at) {
    if (value.is_string()) {
        return value.get_ref<const std::string&>() == text;
    }
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            if (FindString(value[i], text, at)) {
                at = "/" + std::to_string(i) + at;
                return true;
            }
        }
    } else if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            if (FindString(item, text, at)) {
                at = "/" + key + at;
                return true;
            }
        }
    }
    return false;
}

// Turns the ".member: " and "[i]: " prefixes that record and list traits put on their errors
// into JSON pointer segments.
void SplitNestedError(std::string& path, std::string& message) {
    for (;;) {
        if (message.size() > 1 && message[0] == '.') {
            const size_t colon = message.find(": ");
            if (colon == std::string::npos) {
                return;
            }
            path += '/';
            path.append(message, 1, colon - 1);
            message.erase(0, colon + 2);
        } else if (message.size() > 1 && message[0] == '[') {
            const size_t close = message.find("]: ");
            if (close == std::string::npos) {
                return;
            }
            path += '/';
            path.append(message, 1, close - 1);
            message.erase(0, close + 3);
        } else {
            return;
        }
    }
}

}  // namespace

std::string Quote(std::string_view s) {
    return Json(std::string(s)).dump();
}

std::string JoinPath(const std::string& base, const std::string& name) {
    return base.empty() ? name : base + "/" + name;
}

bool Loader::Fail(const Source& file, const std::string& path, const std::string& message) {
    if (error_.empty()) {
        std::string p = path;
        std::string m = message;
        SplitNestedError(p, m);
        error_ = file.name + ": " + (p.empty() ? "/" : p) + ": " + m;
        // Names come from the file as they stand: a line break in one must not break the
        // one-line message.
        for (size_t i = 0; i < error_.size(); ++i) {
            if (error_[i] == '\n' || error_[i] == '\r') {
                error_.replace(i, 1, error_[i] == '\n' ? "\\n" : "\\r");
                ++i;
            }
        }
    }
    return false;
}

Object* FieldContext::ResolveReference(const std::string& path, const TypeInfo* wanted,
                                       std::string& error) {
    Object* found = loader_.Resolve(origin_, path, wanted, error);
    failedAt_.clear();
    if (!found) {
        FindString(value_, path, failedAt_);
    }
    return found;
}

void FieldContext::Defer(std::function<bool(std::string& error)> fixup) {
    loader_.AddFixup(this, std::move(fixup));
}

Object* Loader::Resolve(const Origin& origin, const std::string& path, const TypeInfo* wanted,
                        std::string& error) const {
    if (origin.inTemplateFile && path.starts_with("/")) {
        error = "a template cannot refer to an object of the scene (" + Quote(path) + ")";
        return nullptr;
    }
    return ResolveContentPath(scene_, path, wanted,
                              origin.relativeRoot ? *origin.relativeRoot : nullptr, error);
}

}  // namespace vm::content
