#pragma once
// The native modules' own coded errors, raised by the modules themselves
// rather than by a device command.
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/modules/ReactPromise.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Modules {

class ApiException : public Varnok::Exception {
public:
    // A none code or message travels as none, so the host's defaults apply.
    ApiException(std::optional<std::string> code, std::optional<std::string> message,
                 std::optional<JsValue> userInfo = std::nullopt);

    std::optional<std::string> code;
    std::optional<std::string> message;
    std::optional<JsValue> userInfo;

    // {"link": "Settings"}
    static JsValue SettingsLink();

    static ApiException NoIrComPort();
    static ApiException BadSerialNumber(const std::string& serialNumber);
    static ApiException MobileReadsNotRunning();
    // `vorRadio`: the configuration was the Vor edition's transceiver port.
    static ApiException RadioInitFailure(bool vorRadio);
    static ApiException MissingSerialNumber();
    static ApiException ZelRadioNotListening();
    static ApiException CannotReadExtendedStatus();
    static ApiException CannotReadMobileConfiguration();
    static ApiException CannotReadIntervalHistory();
};

class DownloadFolderSelectionCanceled : public ApiException {
public:
    DownloadFolderSelectionCanceled();
};

class ApiMissingParameterException : public ApiException {
public:
    explicit ApiMissingParameterException(const std::string& parameter);
};

class ApiInvalidValueException : public ApiException {
public:
    explicit ApiInvalidValueException(const std::string& parameter);
};

template <class V1, class V2>
class ApiInvalidCombinationException : public ApiException {
public:
    ApiInvalidCombinationException(const std::string& parameter1, const V1& value1, const std::string& parameter2,
                                   const V2& value2)
        : ApiException("RNWC-103",
                       fmt::format("Invalid Combination: {}={}, {}={}", parameter1, value1, parameter2, value2)) {}
};

}  // namespace Varnok::Ostrel::Modules
