#include "services/CompletionQueue.h"

#include <mutex>

#include "engine/Scene.h"

namespace services {

struct CompletionQueue::Shared {
    std::mutex mutex;   // held while a worker posts, so the owner cannot go away meanwhile
    bool alive = true;  // main thread reads it without the lock: only the main thread clears it
};

CompletionQueue::CompletionQueue(engine::Scene& scene) : scene_(scene), shared_(std::make_shared<Shared>()) {}

CompletionQueue::~CompletionQueue() {
    std::lock_guard lock(shared_->mutex);
    shared_->alive = false;
}

namespace {

// Runs fn once the frame has moved past issuedFrame, re-queuing itself until then.
void runWhenLater(engine::Scene* scene, std::weak_ptr<void> token, bool* alive, long long issuedFrame,
                  std::function<void()> fn) {
    scene->post([scene, token = std::move(token), alive, issuedFrame, fn = std::move(fn)]() mutable {
        const auto holder = token.lock();
        if (!holder || !*alive) return;
        if (scene->clock().frame() <= issuedFrame) {
            runWhenLater(scene, std::move(token), alive, issuedFrame, std::move(fn));
            return;
        }
        fn();
    });
}

}  // namespace

void CompletionQueue::deliverLater(std::function<void()> fn) {
    runWhenLater(&scene_, shared_, &shared_->alive, scene_.clock().frame(), std::move(fn));
}

CompletionQueue::Poster CompletionQueue::poster() const {
    Poster poster;
    poster.scene_ = &scene_;
    poster.shared_ = shared_;
    return poster;
}

long long CompletionQueue::frame() const { return scene_.clock().frame(); }

void CompletionQueue::Poster::post(std::function<void()> fn, long long issuedFrame) const {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->alive) return;
    runWhenLater(scene_, shared_, &shared_->alive, issuedFrame, std::move(fn));
}

void CompletionQueue::postFromWorker(std::function<void()> fn) {
    const std::shared_ptr<Shared> shared = shared_;
    std::lock_guard lock(shared->mutex);
    if (!shared->alive) return;
    std::weak_ptr<Shared> token = shared;
    scene_.post([token, fn = std::move(fn)] {
        const auto holder = token.lock();
        if (!holder || !holder->alive) return;
        fn();
    });
}

}  // namespace services
