#include "tools/stagegen/ProgressBar.h"

#include <algorithm>

namespace stagegen {
namespace {

std::string clock(double seconds) {
    const int total = static_cast<int>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", total / 60, total % 60);
    return text;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, int total, std::FILE* out)
    : label_(std::move(label)), total_(std::max(1, total)), out_(out), start_(std::chrono::steady_clock::now()) {}

void ProgressBar::show(int done) {
    constexpr int kWidth = 30;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double fraction = std::clamp(static_cast<double>(done) / total_, 0.0, 1.0);
    const int filled = static_cast<int>(fraction * kWidth);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kWidth - filled), '.');
    const std::string left = done > 0 ? clock(elapsed * (total_ - done) / done) : "?";
    std::fprintf(out_, "\r%s [%s] %d/%d  %3.0f%%  elapsed %s  left %s   ", label_.c_str(), bar.c_str(), done, total_,
                 100 * fraction, clock(elapsed).c_str(), left.c_str());
    std::fflush(out_);
}

void ProgressBar::finish() {
    show(total_);
    std::fprintf(out_, "\n");
}

}  // namespace stagegen
