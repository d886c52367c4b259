#pragma once
// Hands service completions to the main thread through the scene's queue (Scene::post). A
// completion asked for on the main thread runs in a later frame, as a real service's reply would;
// one posted from a worker thread runs in the next frame's queue pass. Once the queue is gone
// (its owner destroyed) nothing more of it runs, and workers can no longer reach the scene.
#include <functional>
#include <memory>

namespace engine {
class Scene;
}

namespace services {

class CompletionQueue {
public:
    explicit CompletionQueue(engine::Scene& scene);
    ~CompletionQueue();
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    // Main thread only: fn runs on the main thread in a frame after the current one.
    void deliverLater(std::function<void()> fn);
    // Any thread: fn runs on the main thread during a later queue pass.
    void postFromWorker(std::function<void()> fn);

    engine::Scene& scene() const { return scene_; }

private:
    struct Shared;
    engine::Scene& scene_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace services
