#pragma once
// A one-line progress bar on the terminal: done / total, elapsed time and an estimate of the
// time left, redrawn in place.
#include <chrono>
#include <cstdio>
#include <string>

namespace stagegen {

class ProgressBar {
public:
    ProgressBar(std::string label, int total, std::FILE* out = stderr);
    void show(int done);
    void finish();

private:
    std::string label_;
    int total_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace stagegen
