#pragma once
// The list behind a read response's parameters and actions: a producer that
// yields nothing (a missing model) never leaves an empty entry.
#include <vector>

namespace Varnok::Ostrel::Model {

template <class T>
class ReadResponseList : public std::vector<T> {
public:
    // Appends `value` unless it is the default of T (a null pointer, an empty optional, zero).
    void Add(T value) {
        if (value == T{}) return;
        this->push_back(std::move(value));
    }

    template <class Range>
    void AddRange(const Range& values) {
        for (const auto& value : values) Add(value);
    }

    // An absent sequence adds nothing.
    template <class Range>
    void AddRange(const Range* values) {
        if (values != nullptr) AddRange(*values);
    }
};

}  // namespace Varnok::Ostrel::Model
