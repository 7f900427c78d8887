/*
 * Turns a caught exception or a coded error into the rejection record that a promise is given. An
 * exception is tried first as an ApiException, found directly or one level inside a wrapper, then
 * as a ForwardErrorException with its own code, message and data, then for the text of a
 * std::exception. A code, message or user data passed by the caller wins over what was found.
 * Responses that did not succeed come through the header's template, which ends in FromCodedError.
 */
#include "app/modules/ReactConnectorExtensions.hpp"

#include <utility>

#include "app/modules/ApiException.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

using Domain::Communication::ForwardErrorException;

// The ApiException behind `exception`, when it is one or wraps one.
const ApiException* FindApiException(const std::exception_ptr& exception, std::exception_ptr& holder) {
    // Opens one level only: a candidate that merely wraps an ApiException is not opened again, and
    // a null candidate counts as not found.
    const auto inner = [&](const std::exception_ptr& candidate) -> const ApiException* {
        if (!candidate) return nullptr;
        try {
            std::rethrow_exception(candidate);
        } catch (const ApiException& api) {
            holder = candidate;
            return &api;
        } catch (...) {
            return nullptr;
        }
    };
    // Needs a non-null exception; ToReactError has already returned for a null one.
    try {
        std::rethrow_exception(exception);
    } catch (const ApiException& api) {
        // The returned pointer refers into the exception that holder now shares, so the caller
        // must keep holder while it reads through the pointer.
        holder = exception;
        return &api;
    } catch (const ForwardErrorException& forward) {
        return inner(forward.InnerException());
    } catch (const std::nested_exception& nested) {
        return inner(nested.nested_ptr());
    } catch (...) {
    }
    return nullptr;
}

}  // namespace

ReactError ReactConnectorExtensions::ToReactError(const std::exception_ptr& exception, std::optional<std::string> code,
                                                  std::optional<std::string> message, std::optional<JsValue> userInfo) {
    ReactError error;
    error.Exception = exception;
    if (!exception) {
        error.Code = std::move(code);
        error.Message = std::move(message);
        error.UserInfo = std::move(userInfo);
        return error;
    }
    std::exception_ptr holder;
    if (const ApiException* api = FindApiException(exception, holder)) {
        error.Code = code ? std::move(code) : api->code;
        error.Message = message ? std::move(message) : api->message;
        error.UserInfo = userInfo ? std::move(userInfo) : api->userInfo;
        // The record carries the ApiException itself rather than the wrapper it was found in.
        error.Exception = holder;
        return error;
    }
    try {
        std::rethrow_exception(exception);
    } catch (const ForwardErrorException& forward) {
        // Filled even when the caller's user data replaces this data in the answer, so the host's
        // log still gets it.
        if (forward.Error.Data) error.Details = *forward.Error.Data;
        error.Code = code ? std::move(code) : forward.Error.Code;
        error.Message = message ? std::move(message) : forward.Error.Message;
        if (userInfo) {
            error.UserInfo = std::move(userInfo);
        } else {
            // Without data the user data is still an object, the empty {}.
            JsValue data = JsValue::object();
            if (forward.Error.Data) {
                for (const auto& [key, value] : *forward.Error.Data) data[key] = value;
            }
            error.UserInfo = std::move(data);
        }
        return error;
    } catch (const std::exception& other) {
        // A plain exception brings only its text, so the code stays empty unless the caller gave
        // one.
        error.Code = std::move(code);
        error.Message = message ? std::move(message) : std::optional<std::string>(other.what());
        error.UserInfo = std::move(userInfo);
        return error;
    } catch (...) {
        error.Code = std::move(code);
        error.Message = std::move(message);
        error.UserInfo = std::move(userInfo);
        return error;
    }
}

ReactError ReactConnectorExtensions::FromCodedError(const std::optional<Model::CodedError>& coded,
                                                    std::optional<std::string> code, std::optional<std::string> message,
                                                    JsValue userInfo) {
    ReactError error;
    // Code and message fall back separately: a coded error with code "A1" and no message gives
    // "A1" with "Unknown Error".
    error.Code = code ? std::move(code) : (coded && coded->Code ? coded->Code : std::string("DI-103"));
    error.Message =
        message ? std::move(message) : (coded && coded->Message ? coded->Message : std::string("Unknown Error"));
    error.UserInfo = std::move(userInfo);
    if (coded && coded->Data) error.Details = *coded->Data;
    return error;
}

}  // namespace Varnok::Ostrel::Modules
