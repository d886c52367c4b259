#pragma once
// What the event-driven parts of the server share: Asio with C++20 coroutines, and the hand-off
// of blocking work (a password hash, opening a connection) to the threads made for it.
//
// Asio 1.74 uses std::exchange without including <utility>, and does not see clang's coroutines
// beside libstdc++ (CMake defines BOOST_ASIO_HAS_CO_AWAIT and BOOST_ASIO_HAS_STD_COROUTINE).
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace server {

namespace asio = boost::asio;
using asio::awaitable;

// Runs work on the pool and resumes the calling coroutine on its own executor with the result
// (or the exception work threw).
template <typename Work>
auto offload(asio::thread_pool& pool, Work work) -> awaitable<decltype(work())> {
    using Result = decltype(work());
    // Named, not temporaries: g++ 12 mishandles temporaries with destructors in a co_await.
    auto onPool = [&work]() -> awaitable<Result> { co_return work(); };
    Result result = co_await asio::co_spawn(pool, onPool, asio::use_awaitable);
    co_return result;
}

// Suspends the calling coroutine until the function given to start is called, from the same
// thread, with an error (rethrown here) or a value; the coroutine resumes through its executor,
// never inside that call.
template <typename T, typename Start>
awaitable<T> suspendUntil(Start start) {
    auto initiate = [&start](auto handler) {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        start(std::function<void(std::exception_ptr, T)>([shared](std::exception_ptr error, T value) {
            auto executor = asio::get_associated_executor(*shared);
            asio::post(executor,
                       [shared, error, value = std::move(value)]() mutable { (*shared)(error, std::move(value)); });
        }));
    };
    T result = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, T)>(
        initiate, asio::use_awaitable);
    co_return result;
}

}  // namespace server
