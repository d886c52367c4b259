#include "engine/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Component.h"
#include "engine/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children go first, then this object's components, newest first.
    children_.clear();
    while (!components_.empty()) {
        scene_->componentRemoved(*components_.back());
        components_.pop_back();
    }
}

SceneObject& SceneObject::createChild(const std::string& name) {
    children_.push_back(std::make_unique<SceneObject>(*scene_, name));
    children_.back()->parent_ = this;
    return *children_.back();
}

std::unique_ptr<SceneObject> SceneObject::detachChild(SceneObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

void SceneObject::setParent(SceneObject& newParent, bool keepWorldPosition) {
    if (&newParent == parent_ || &newParent == this) return;
    for (const SceneObject* p = &newParent; p != nullptr; p = p->parent_)
        if (p == this) throw std::logic_error("cannot move " + name_ + " under its own descendant");
    if (parent_ == nullptr) throw std::logic_error("the root object has no parent to leave");
    const Vec3 world = worldPosition();
    const Vec3 worldScl = worldScale();
    std::unique_ptr<SceneObject> self = parent_->detachChild(this);
    newParent.children_.push_back(std::move(self));
    parent_ = &newParent;
    if (keepWorldPosition) {
        setWorldPosition(world);
        localScale_ = Vec3::divide(worldScl, newParent.worldScale());
    }
}

SceneObject* SceneObject::find(const std::string& name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) return child.get();
        if (SceneObject* found = child->find(name)) return found;
    }
    return nullptr;
}

SceneObject* SceneObject::findPath(const std::string& path) const {
    const SceneObject* current = this;
    size_t start = 0;
    while (current != nullptr && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const SceneObject* next = nullptr;
        for (const auto& child : current->children_)
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        current = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<SceneObject*>(current);
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o != nullptr; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

Vec3 SceneObject::worldScale() const { return parent_ ? Vec3::scale(parent_->worldScale(), localScale_) : localScale_; }

Vec3 SceneObject::worldPosition() const {
    if (parent_ == nullptr) return localPosition_;
    return parent_->worldPosition() + Vec3::scale(parent_->worldScale(), localPosition_);
}

void SceneObject::setWorldPosition(Vec3 p) {
    if (parent_ == nullptr) {
        localPosition_ = p;
        return;
    }
    localPosition_ = Vec3::divide(p - parent_->worldPosition(), parent_->worldScale());
}

void SceneObject::translateWorld(Vec3 delta) {
    // Turn the delta by the object's rotation about z (the only rotation that shows in 2D).
    const double radians = localRotation_.z * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    const Vec3 turned{delta.x * c - delta.y * s, delta.x * s + delta.y * c, delta.z};
    setWorldPosition(worldPosition() + turned);
}

Vec2 SceneObject::canvasPosition() const {
    const Vec3 w = worldPosition();
    return {w.x / kCanvasScale, w.y / kCanvasScale};
}

void SceneObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    components_.push_back(std::move(c));
    scene_->componentAttached(*components_.back());
}

void SceneObject::destroy() {
    if (destroyPending_) return;
    destroyPending_ = true;
    scene_->anyDestroyPending_ = true;
}

}  // namespace engine
