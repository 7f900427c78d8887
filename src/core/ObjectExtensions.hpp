#pragma once
// Disposal that never throws: owners of channels, files and services release
// what they hold this way.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "core/IDisposable.hpp"

namespace Varnok::ObjectExtensions {

// Disposes `disposable` when it is not null; any error of the disposal is dropped.
void SafeDispose(IDisposable* disposable) noexcept;

inline void SafeDispose(std::nullptr_t) noexcept {}

// Any object: disposed when it is disposable, left alone otherwise (null included).
template <class T>
requires(!std::is_same_v<T, IDisposable>) void SafeDispose(T* obj) noexcept {
    if constexpr (std::is_base_of_v<IDisposable, std::remove_cv_t<T>>) {
        SafeDispose(static_cast<IDisposable*>(const_cast<std::remove_cv_t<T>*>(obj)));
    } else if constexpr (std::is_polymorphic_v<T>) {
        SafeDispose(dynamic_cast<IDisposable*>(const_cast<std::remove_cv_t<T>*>(obj)));
    }
}

template <class T>
void SafeDispose(const std::shared_ptr<T>& obj) noexcept {
    SafeDispose(obj.get());
}

template <class T, class D>
void SafeDispose(const std::unique_ptr<T, D>& obj) noexcept {
    SafeDispose(obj.get());
}

}  // namespace Varnok::ObjectExtensions
