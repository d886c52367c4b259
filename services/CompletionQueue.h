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

public:
    // What a worker keeps to hand a completion back: it stays safe to use after the queue is gone,
    // and its posts are then dropped.
    class Poster {
    public:
        // Any thread: fn runs on the main thread in a frame after issuedFrame.
        void post(std::function<void()> fn, long long issuedFrame) const;

    private:
        friend class CompletionQueue;
        engine::Scene* scene_ = nullptr;
        std::shared_ptr<Shared> shared_;
    };
    // Main thread only.
    Poster poster() const;
    long long frame() const;

private:
    engine::Scene& scene_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace services
