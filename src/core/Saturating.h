#pragma once
// Counters and totals that stop at their type's limit instead of wrapping: a lifetime total
// that reached the maximum must stay there, not turn negative and be saved that way.

#include <concepts>
#include <limits>

namespace vm {

template <std::integral T, std::integral U>
constexpr T SaturatingAdd(T a, U b) {
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum)) {
        return sum;
    }
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <std::integral T, std::integral U>
constexpr T SaturatingSub(T a, U b) {
    T difference{};
    if (!__builtin_sub_overflow(a, b, &difference)) {
        return difference;
    }
    return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

}  // namespace vm
