#pragma once
// Carries a coded error up through layers that can only throw, to the
// command's outer handler, which puts it into the response.
#include <exception>

#include "core/Exceptions.hpp"
#include "errors/CodedError.hpp"

namespace Varnok::Ostrel::Domain::Communication {

class ForwardErrorException : public Varnok::Exception {
public:
    // The message is the default exception message.
    explicit ForwardErrorException(Ostrel::Model::CodedError error);
    // The message is the error's message (the default one when it has none).
    ForwardErrorException(Ostrel::Model::CodedError error, std::exception_ptr innerException);

    // The message every exception gets when it is given none.
    static const char* DefaultMessage();

    const std::exception_ptr& InnerException() const noexcept { return innerException_; }

    Ostrel::Model::CodedError Error;

private:
    std::exception_ptr innerException_;
};

}  // namespace Varnok::Ostrel::Domain::Communication
