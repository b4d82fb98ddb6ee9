#pragma once
// C++20 coroutines from whichever header the standard library has: <coroutine>, or, in the older
// libc++ of the browser build, <experimental/coroutine> (its compiler takes that one for C++20
// coroutines too). Routines name the types through vm::coro.

#if __has_include(<coroutine>)
#include <coroutine>
namespace vm::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace vm::coro
#else
#include <experimental/coroutine>
namespace vm::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace vm::coro
#endif
