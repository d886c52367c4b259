#pragma once
// The coroutine library types under one name. Every compiler of the desktop build has the
// standard <coroutine>; the WebAssembly compiler (clang 14 with its own libc++) has only the
// Coroutines TS header, whose types its C++20 mode looks up instead.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
