#pragma once
// A named object of the scene tree: parent, children, active flag, local transform and components.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Component;
class Scene;

class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Scene& scene() const { return *scene_; }

    // Tree
    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    SceneObject& createChild(const std::string& name);
    // Moves this object under newParent (appended last, so drawn on top of its new siblings).
    void setParent(SceneObject& newParent, bool keepWorldPosition = true);
    // First descendant with that name, depth first in tree order; nullptr if none.
    SceneObject* find(const std::string& name) const;
    // Descendant by a path of names separated by "/".
    SceneObject* findPath(const std::string& path) const;

    // Active flag: an object is active in the hierarchy when it and all its parents are active.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active) { active_ = active; }

    // Transform. Positions are in the parent's units; rotation is in degrees about x, y and z.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p; }
    void setLocalPosition(float x, float y, float z = 0) { localPosition_ = {x, y, z}; }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }
    void setLocalScale(float x, float y, float z = 1) { localScale_ = {x, y, z}; }
    Vec3 localRotation() const { return localRotation_; }
    void setLocalRotation(Vec3 r) { localRotation_ = r; }
    Vec3 worldPosition() const;
    void setWorldPosition(Vec3 p);
    Vec3 worldScale() const;
    // Moves along the object's own axes (rotation about z turns them) by a distance in world units.
    void translateWorld(Vec3 delta);
    // Canvas units of the position (the world position divided by the canvas scale).
    Vec2 canvasPosition() const;

    // Components
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Removal is deferred to the end of the frame, so no object leaves the tree while it is walked.
    void destroy();
    bool destroyPending() const { return destroyPending_; }

private:
    friend class Scene;
    void attach(std::unique_ptr<Component> c);
    std::unique_ptr<SceneObject> detachChild(SceneObject* child);

    Scene* scene_;
    std::string name_;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool destroyPending_ = false;
    Vec3 localPosition_{};
    Vec3 localScale_{1, 1, 1};
    Vec3 localRotation_{};
};

template <class T>
T* SceneObject::getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (const auto& child : children_)
        if (auto* t = child->getComponentInChildren<T>()) return t;
    return nullptr;
}

}  // namespace engine
