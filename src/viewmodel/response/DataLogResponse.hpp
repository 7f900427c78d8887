/*
 * Joins one data-log extraction to the response envelope. The extraction is held by value, filled
 * in place through the mutable Data(), and written only under forms with OwnKind set.
 */
#pragma once
#include "domain/datalog/DataExtraction.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::ViewModel {

// The answer of the data-log download.
class DataLogResponse : public ReactResponse {
public:
    DataLogResponse() = default;

    Domain::Model::DataExtraction& Data() { return data; }
    const Domain::Model::DataExtraction& Data() const { return data; }

protected:
    void WriteKindMembers(JsonValue& json, const JsonForm& form) const override;

private:
    Domain::Model::DataExtraction data;
};

}  // namespace Varnok::Ostrel::ViewModel
