#include "engine/sdl/TextureStore.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::sdl {

namespace {

constexpr double kShapeTolerance = 0.03;  // log ratio of proportions treated as the same shape

std::size_t textureBytes(const StoredTexture& t) {
    return static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4;
}

double logRatio(double x, double y) { return std::fabs(std::log(std::max(x, 1.0) / std::max(y, 1.0))); }

}  // namespace

TextureStore::~TextureStore() { clear(); }

void TextureStore::release(Entry& e) {
    if (e.texture.texture != nullptr) SDL_DestroyTexture(e.texture.texture);
    bytes_ -= textureBytes(e.texture);
    e.texture = {};
}

void TextureStore::clear() {
    for (auto& [key, list] : entries_)
        for (Entry& e : list) release(e);
    entries_.clear();
    bytes_ = 0;
}

const StoredTexture* TextureStore::findExact(const std::string& key, RequestSize size) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    for (Entry& e : it->second)
        if (e.size == size) {
            e.lastUsed = frame_;
            return &e.texture;
        }
    return nullptr;
}

const StoredTexture* TextureStore::findNearest(const std::string& key, RequestSize size, bool sameShape) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    Entry* best = nullptr;
    double bestDistance = std::numeric_limits<double>::max();
    for (Entry& e : it->second) {
        if (sameShape) {
            const double want = std::log(std::max(size.a, 1) / static_cast<double>(std::max(size.b, 1)));
            const double have = std::log(std::max(e.size.a, 1) / static_cast<double>(std::max(e.size.b, 1)));
            if (std::fabs(want - have) > kShapeTolerance) continue;
        }
        // Prefer shrinking a larger picture to enlarging a smaller one.
        double distance = logRatio(e.size.a, size.a);
        if (e.size.a < size.a) distance *= 2;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &e;
        }
    }
    if (best == nullptr) return nullptr;
    best->lastUsed = frame_;
    return &best->texture;
}

const StoredTexture* TextureStore::insert(const std::string& key, RequestSize size, StoredTexture texture) {
    auto& list = entries_[key];
    for (Entry& e : list)
        if (e.size == size) release(e);
    std::erase_if(list, [](const Entry& e) { return e.texture.texture == nullptr; });
    texture.madeFor = size;
    texture.serial = nextSerial_++;
    bytes_ += textureBytes(texture);
    list.push_back({size, texture, frame_});
    return &list.back().texture;
}

void TextureStore::endFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto& list = it->second;
        for (Entry& e : list)
            if (frame_ - e.lastUsed > kIdleFrames) release(e);
        std::erase_if(list, [](const Entry& e) { return e.texture.texture == nullptr; });
        it = list.empty() ? entries_.erase(it) : std::next(it);
    }
    while (bytes_ > budget_) {
        Entry* oldest = nullptr;
        for (auto& [key, list] : entries_)
            for (Entry& e : list)
                if (e.lastUsed < frame_ && (oldest == nullptr || e.lastUsed < oldest->lastUsed)) oldest = &e;
        if (oldest == nullptr) break;  // everything left was drawn this frame
        release(*oldest);
        for (auto& [key, list] : entries_)
            std::erase_if(list, [](const Entry& e) { return e.texture.texture == nullptr; });
    }
    std::erase_if(entries_, [](const auto& kv) { return kv.second.empty(); });
    ++frame_;
}

std::size_t TextureStore::count() const {
    std::size_t n = 0;
    for (const auto& [key, list] : entries_) n += list.size();
    return n;
}

}  // namespace engine::sdl
