#pragma once
// How every promise method settles: a device response resolves or rejects by
// its status, and any exception becomes a rejection with code, message and
// user data.
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

#include "app/modules/ReactError.hpp"
#include "app/modules/ReactPromise.hpp"
#include "errors/CodedError.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Modules {

// The texts of a response: `Host` is the writer of answers (names as
// declared, enumeration values by name, not indented), `Plain` the fallback of
// a rejection's "response" (enumeration values as numbers). Specialised for
// the response envelope; the default asks the response itself.
template <class R>
struct ResponseTexts {
    static std::string Host(const R& response) {
        if constexpr (std::is_base_of_v<ViewModel::ReactResponse, R>) {
            return response.ToJsonText(ViewModel::JsonForm::Host());
        } else {
            return response.HostJsonText();
        }
    }
    static std::string Plain(const R& response) {
        if constexpr (std::is_base_of_v<ViewModel::ReactResponse, R>) {
            return response.ToJsonText(PlainForm());
        } else {
            return response.PlainJsonText();
        }
    }
    static ViewModel::JsonForm PlainForm() {
        ViewModel::JsonForm form;
        form.Enums = ViewModel::JsonForm::EnumValues::Numbers;
        return form;
    }
};

class ReactConnectorExtensions {
public:
    ReactConnectorExtensions() = delete;

    // First rule that applies: an ApiException (itself or as the inner
    // exception), a ForwardErrorException carrying an error, anything else.
    static ReactError ToReactError(const std::exception_ptr& exception, std::optional<std::string> code = std::nullopt,
                                   std::optional<std::string> message = std::nullopt,
                                   std::optional<JsValue> userInfo = std::nullopt);

    // The rejection of a response that did not succeed. `status`, when given,
    // is written into the response first.
    template <class R>
    static ReactError ToReactError(R& response, std::optional<std::string> code = std::nullopt,
                                   std::optional<std::string> json = std::nullopt,
                                   std::optional<std::string> message = std::nullopt,
                                   std::optional<decltype(R::Status)> status = std::nullopt,
                                   std::optional<JsValue> userInfo = std::nullopt) {
        if (status) response.Status = *status;
        if (!userInfo) {
            userInfo = JsValue{{"response", json ? *json : ResponseTexts<R>::Plain(response)}};
        }
        return FromCodedError(response.Error, std::move(code), std::move(message), std::move(*userInfo));
    }

    template <class R>
    static void HandleResponse(ReactPromise& promise, R& response) {
        const std::string text = ResponseTexts<R>::Host(response);
        Settle(promise, response, text);
    }

    // As HandleResponse, with the response's own text.
    template <class R>
    static void Settle(ReactPromise& promise, R& response, const std::string& text) {
        if (static_cast<int>(response.Status) == SuccessStatus) {
            promise.Resolve(text);
        } else {
            promise.Reject(ToReactError(response, std::nullopt, text));
        }
    }

    static constexpr int SuccessStatus = 2;

private:
    static ReactError FromCodedError(const std::optional<Model::CodedError>& error, std::optional<std::string> code,
                                     std::optional<std::string> message, JsValue userInfo);
};

}  // namespace Varnok::Ostrel::Modules
