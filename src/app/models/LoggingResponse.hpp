#pragma once
// The answer of the application log: a response envelope carrying only the
// status it is given.
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Models {

class LoggingResponse : public ViewModel::ReactResponse {
public:
    explicit LoggingResponse(ViewModel::ResponseStatus status) { Status = status; }
};

}  // namespace Varnok::Ostrel::Models
