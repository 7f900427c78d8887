#pragma once
// Writes a member declared of a base kind with the members of the value's
// run-time kind. Responses are only ever written: reading is refused.
#include <memory>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "viewmodel/response/JsonForm.hpp"

namespace Varnok::Ostrel::ViewModel {

// T's run-time kinds are written by Writer<T>::Write(value, form).
template <class T>
struct PolymorphicWriter;

template <class T>
class PolymorphicWriteOnlyJsonConverter {
public:
    static JsonValue Write(const T* value, const JsonForm& form) {
        if (value == nullptr) return JsonValue(nullptr);
        return PolymorphicWriter<T>::Write(*value, form);
    }
    static JsonValue Write(const std::shared_ptr<T>& value, const JsonForm& form) { return Write(value.get(), form); }
    static JsonValue Write(const std::shared_ptr<const T>& value, const JsonForm& form) {
        return Write(value.get(), form);
    }

    [[noreturn]] static std::shared_ptr<T> Read(const JsonValue&) {
        // Responses only ever travel to the front end, never back.
        throw NotSupportedException("Responses are written only: PolymorphicWriteOnlyJsonConverter reads no JSON.");
    }
};

}  // namespace Varnok::Ostrel::ViewModel
