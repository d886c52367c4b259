// Whether this build runs under AddressSanitizer (clang's and g++'s spellings), for the few tests that
// play thousands of games: under the sanitizers, which run them about ten times slower, they play a
// sample, and every other build plays them all.
#pragma once

namespace testbudget {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

// `all` in a build without the sanitizers, a `share`-th of it (at least one) under them.
constexpr int underSanitizers(int all, int share) {
    return kUnderSanitizers ? (all / share > 0 ? all / share : 1) : all;
}

}  // namespace testbudget
