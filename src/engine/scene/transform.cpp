// Transforms: local pose, world matrix cached until a parent moves, parenting, finding by path.
#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/scene.h"

namespace vm {

// Stores each pose relative to the parent and derives world values on demand. Setters write the
// local pose and call MarkDirty, which spreads down the children; localToWorldMatrix later
// rebuilds what is dirty, going up through the parents first. World setters convert into the
// parent's space and then use the local setters. SetParent changes the links, the pose and the
// activation state in that order, and parent_ must agree with the list that holds the transform:
// the parent's children_, or one of the scene's root lists.
VM_REFLECT(Transform) {}

void Transform::MarkDirty() const {
    // A dirty transform's descendants are dirty already: a child's matrix is only ever computed
    // after its parent's.
    if (dirty_) {
        return;
    }
    dirty_ = true;
    for (Transform* c : children_) {
        c->MarkDirty();
    }
}

const Matrix4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        // Read right to left: a point is scaled, then rotated, then moved. Another order would let
        // the scale stretch the offset or skew the rotation.
        Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) *
                        glm::mat4_cast(localRotation_) * glm::scale(Matrix4(1.0f), localScale_);
        // The recursion climbs only as far as the nearest clean ancestor, whose cached matrix is
        // used as it is.
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

namespace {
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Small enough that the rotation matrix made from it is finite.
bool Bounded(const Quaternion& q) {
    return std::fabs(q.x) <= 2.0f && std::fabs(q.y) <= 2.0f && std::fabs(q.z) <= 2.0f &&
           std::fabs(q.w) <= 2.0f;
}
}  // namespace

Vector3 Transform::position() const {
    // A root's world position is its local one: in the matrix product every other term of the
    // translation column is a zero (while the position is finite and the rotation sane), so adding
    // zero, which turns a -0 into 0, gives the matrix's column bit for bit. Objects moved every
    // frame then never need their matrix worked out just to be moved again.
    if (!parent_ && dirty_ && Finite(localPosition_) && Bounded(localRotation_)) {
        return localPosition_ + Vector3(0.0f);
    }
    return Vector3(localToWorldMatrix()[3]);
}

void Transform::setPosition(const Vector3& p) {
    setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(const Quaternion& q) {
    // World rotation is parent times local, so the local one is the parent's inverse times the
    // wanted world rotation.
    setLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

void Transform::setLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::setLocalRotation(const Quaternion& q) {
    // Repeated products drift away from unit length, and a quaternion of another length would
    // distort the matrix built from it.
    localRotation_ = glm::normalize(q);
    MarkDirty();
}

void Transform::setLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkDirty();
}

Vector3 Transform::lossyScale() const {
    // Multiplies axis by axis and ignores rotations in between: a local scale of (3, 1, 1) under a
    // parent of (2, 1, 1) gives (6, 1, 1).
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::Translate(const Vector3& delta, Space space) {
    if (!parent_) {
        // A root turns and moves by its local rotation and position: the same sums, fewer calls.
        const Vector3 step = space == Space::Self ? localRotation_ * delta : delta;
        setLocalPosition(position() + step);
        return;
    }
    // Only the rotation is applied to the delta, so a scaled parent does not lengthen the step.
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::Rotate(const Vector3& euler, Space space) {
    const Quaternion q = EulerToQuaternion(euler);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; in the other branch,
        // multiplying on the left turns about the world's.
        setLocalRotation(localRotation_ * q);
    } else {
        setRotation(q * rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    // An axis of almost no length has no direction and cannot be normalised, so the rotation is
    // left alone.
    if (glm::length(axis) < 1e-9f) {
        return;
    }
    const Quaternion q = glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
    if (space == Space::Self) {
        setLocalRotation(localRotation_ * q);
    } else {
        setRotation(q * rotation());
    }
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 dir = worldPoint - position();
    // A target at the object's own position gives no direction to face.
    if (glm::length(dir) < 1e-6f) {
        return;
    }
    setRotation(LookRotation(dir, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(localToWorldMatrix() * Vector4(p, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(glm::inverse(localToWorldMatrix()) * Vector4(p, 1.0f));
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    // Undoes rotation only, so the length of `d` is kept and neither scale nor position matters.
    return glm::inverse(rotation()) * d;
}

size_t Transform::GetSiblingIndex() const {
    if (!parent_) {
        const auto& roots = gameObject().scene().roots();
        auto it = std::find(roots.begin(), roots.end(), &gameObject());
        // A root that is not in the scene's list reports 0, the same as the first root.
        return it == roots.end() ? 0 : static_cast<size_t>(it - roots.begin());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<size_t>(it - parent_->children_.begin());
}

// Takes one part of the path at a time: "../Door/Handle" goes to the parent, its first child named
// Door, then that one's first child named Handle. Empty parts and "." stay in place, so an empty
// path returns this transform. A name not found, or ".." at a root, ends the walk with null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        const Transform* next = nullptr;
        if (part == "..") {
            next = cur->parent_;
        } else {
            for (Transform* c : cur->children_) {
                if (c->gameObject().name() == part) {
                    next = c;
                    break;
                }
            }
        }
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

// A transform counts as a child of itself, and a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor) {
            return true;
        }
    }
    return false;
}

// Leaves the transform in no list at all, so the caller must put it under a parent or among the
// roots.
void Transform::DetachFromParent() {
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    } else {
        gameObject().scene().RemoveRoot(&gameObject());
    }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    // Parenting to itself or to a descendant would close a loop, and every walk up the parents
    // would then never end.
    if (newParent == parent_ || newParent == this || (newParent && newParent->IsChildOf(this))) {
        return;
    }
    GameObject& go = gameObject();
    if (newParent && newParent->gameObject().isTemplate() != go.isTemplate()) {
        Log::Error("SetParent: cannot mix template and scene objects (" + go.name() + ")");
        return;
    }
    // Read before detaching, since these values are worked out through the old parent.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();
    DetachFromParent();
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (go.isTemplate()) {
        go.scene().templateRoots_.push_back(&go);
    } else {
        go.scene().roots_.push_back(&go);
    }
    // MarkDirty returns at once on a dirty transform; clearing the flag makes sure it goes through
    // the children as well.
    dirty_ = false;
    MarkDirty();
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        // A world scale of 6 under a parent of 2 becomes a local 3. On an axis where the parent's
        // scale is 0 the world value is kept, to avoid dividing by zero.
        setLocalScale(Vector3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                              ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                              ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
    }
    // Comes last, so activation hooks run with the new parent and pose in place.
    go.PropagateActive(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

}  // namespace vm
