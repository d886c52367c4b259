#pragma once
// Textures kept by a text key and the size they were made for, so that a picture is drawn once
// and reused every frame. Textures not used for a while, or beyond a memory budget, are freed.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct SDL_Texture;

namespace engine::sdl {

// The size a texture was asked for: sprite pixel size, or font pixel size and wrap width for text.
struct RequestSize {
    int a = 0, b = 0;
    friend bool operator==(RequestSize, RequestSize) = default;
};

struct StoredTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;  // texture pixels
    int height = 0;
    RequestSize madeFor;  // set by the store
    bool opaque = false;  // every pixel fully opaque: shown whole and untinted in alpha, it is copied, not blended
    // Set by the store, unique among all textures it ever held: two equal serials are the same
    // picture even where a freed texture's address was reused.
    unsigned long long serial = 0;
};

class TextureStore {
public:
    explicit TextureStore(std::size_t budgetBytes = kBudgetBytes) : budget_(budgetBytes) {}
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    const StoredTexture* findExact(const std::string& key, RequestSize size);
    // The texture of `key` whose request size is nearest to `size` with the same proportions
    // (a / b within a few per cent when `sameShape`); nullptr if there is none.
    const StoredTexture* findNearest(const std::string& key, RequestSize size, bool sameShape);
    // Takes ownership of the texture.
    const StoredTexture* insert(const std::string& key, RequestSize size, StoredTexture texture);

    // Frees what has not been used for kIdleFrames frames, and the least recently used beyond
    // the memory budget; then starts a new frame.
    void endFrame();
    void clear();

    std::size_t count() const;
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }
    void setBudget(std::size_t bytes) { budget_ = bytes; }

    static constexpr long long kIdleFrames = 3600;  // a minute at 60 frames/s: screens come and go
    // Enough for the screen in view and the one before it at a large window size; the pictures of
    // screens left behind go first when a new screen needs the room.
    static constexpr std::size_t kBudgetBytes = 32u << 20;

private:
    struct Entry {
        RequestSize size;
        StoredTexture texture;
        long long lastUsed = 0;
    };
    void release(Entry& e);

    std::map<std::string, std::vector<Entry>> entries_;
    std::size_t bytes_ = 0;
    std::size_t budget_;
    long long frame_ = 0;
    unsigned long long nextSerial_ = 1;
};

}  // namespace engine::sdl
