// What every component answers through its object: its transform, name and tag.
#include "platform/scene.h"

namespace vm {

const TypeInfo& Component::StaticType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "Component";
        t.isInstance = [](const Component&) { return true; };
        return t;
    }();
    return info;
}

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}
const std::string& Component::tag() const {
    return owner_->tag();
}
bool Component::CompareTag(std::string_view t) const {
    return owner_->CompareTag(t);
}

}  // namespace vm
