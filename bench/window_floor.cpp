// The floor the window-cost bench compares the game with: a plain SDL program with the game's
// window size and renderer choice that either redraws its whole window 60 times a second (a
// full-window picture copied and presented each frame) or only waits for events.
//   window_floor redraw|wait [SECONDS]    (runs until closed when SECONDS is not given)
// SDL_RENDER_DRIVER picks the renderer as it does for the game.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr double kFrame = 1.0 / 60.0;

double secondsNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// A picture the size of the window that is not one flat colour, so a copy costs what a frame does.
SDL_Texture* makePicture(SDL_Renderer* renderer) {
    std::vector<Uint32> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] = 0xff000000u | static_cast<Uint32>((x * 255 / kWidth) << 16) |
                                                          static_cast<Uint32>((y * 255 / kHeight) << 8);
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kWidth, kHeight);
    if (t != nullptr) SDL_UpdateTexture(t, nullptr, pixels.data(), kWidth * 4);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "redraw" && mode != "wait") {
        std::fprintf(stderr, "usage: window_floor redraw|wait [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "window_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::fprintf(stderr, "window_floor: %s renderer, %s\n", info.name, mode.c_str());
    SDL_Texture* picture = makePicture(renderer);
    const double start = secondsNow();
    double next = start;
    bool quit = false;
    while (!quit && (seconds <= 0 || secondsNow() - start < seconds)) {
        SDL_Event event;
        if (mode == "wait") {
            const int ms =
                seconds > 0 ? std::max(1, static_cast<int>((seconds - (secondsNow() - start)) * 1000)) : 1000;
            if (SDL_WaitEventTimeout(&event, ms) != 0 && event.type == SDL_QUIT) quit = true;
            continue;
        }
        while (SDL_PollEvent(&event) != 0)
            if (event.type == SDL_QUIT) quit = true;
        SDL_SetRenderDrawColor(renderer, 10, 10, 15, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next += kFrame;
        const double now = secondsNow();
        if (next < now - kFrame) next = now;
        while (next > secondsNow() && !quit) {
            const int ms = std::max(1, static_cast<int>(std::ceil((next - secondsNow()) * 1000)));
            if (SDL_WaitEventTimeout(&event, ms) != 0 && event.type == SDL_QUIT) quit = true;
        }
    }
    if (picture != nullptr) SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
