#pragma once
// Turns the models a Reader fetched into the programming screen: the items of
// every model that is a programmable item, then the save action.
#include <utility>

#include "programming/endpoint/Reader.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

class JsonWriter {
public:
    explicit JsonWriter(Programmers::Reader reader) : Reader(std::move(reader)) {}

    Programmers::Reader Reader;

    // Replaces the response's items, in reader order, empty slots left out.
    void Write(ViewModel::GetProgramDataResponse& response) const;
};

}  // namespace Varnok::Ostrel::Domain::Programmers
