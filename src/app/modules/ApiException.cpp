/*
 * Builds the coded errors that the modules raise themselves, each a fixed code with a text and,
 * for some, a JSON object of user info. The named factories and the derived classes all go through
 * the one constructor, so a handler of ApiException sees the same three optional fields whichever
 * was raised. Derived classes exist where the error has a type of its own to catch; the rest
 * differ by code only.
 */
#include "app/modules/ApiException.hpp"

#include <utility>

namespace Varnok::Ostrel::Modules {

// The base class is initialized first, so it copies the text before the message member moves it
// away. The base needs a plain string and gets a fallback for a none message, while the member
// still records that there was none.
ApiException::ApiException(std::optional<std::string> code, std::optional<std::string> message,
                           std::optional<JsValue> userInfo)
    : Varnok::Exception(message.value_or("")),
      code(std::move(code)),
      message(std::move(message)),
      userInfo(std::move(userInfo)) {}

// The inner braces are read as a key and its value, which makes the result an object and not an
// array.
JsValue ApiException::SettingsLink() { return JsValue{{"link", "Settings"}}; }

ApiException ApiException::NoIrComPort() {
    return ApiException("DI-113", "The IR COM Port has not been configured", SettingsLink());
}

ApiException ApiException::BadSerialNumber(const std::string& serialNumber) {
    return ApiException("DI-142", "'" + serialNumber + " is not a valid Serial Number.");
}

ApiException ApiException::MobileReadsNotRunning() {
    return ApiException("DI-143", "Mobile Reads (Quick Read) is not running.");
}

// For true the user info is {"radio": "Vor", "link": "Support"}; for false only the radio changes,
// to "Zel".
ApiException ApiException::RadioInitFailure(bool vorRadio) {
    JsValue data = JsValue::object();
    data["radio"] = vorRadio ? "Vor" : "Zel";
    data["link"] = "Support";
    return ApiException("DI-147", "Unable to initialize XCVR", std::move(data));
}

ApiException ApiException::MissingSerialNumber() { return ApiException("DI-148", "Missing serial number"); }
ApiException ApiException::ZelRadioNotListening() { return ApiException("DI-149", "Zel Radio not listening"); }
ApiException ApiException::CannotReadExtendedStatus() { return ApiException("DI-150", "Cannot read extended status"); }
ApiException ApiException::CannotReadMobileConfiguration() {
    return ApiException("DI-151", "Cannot read mobile configuration");
}
ApiException ApiException::CannotReadIntervalHistory() {
    return ApiException("DI-152", "Cannot read interval history");
}

DownloadFolderSelectionCanceled::DownloadFolderSelectionCanceled()
    : ApiException("RNWC-100", "Download directory selection canceled.") {}

ApiMissingParameterException::ApiMissingParameterException(const std::string& parameter)
    : ApiException("RNWC-101", "Missing parameter: " + parameter) {}

ApiInvalidValueException::ApiInvalidValueException(const std::string& parameter)
    : ApiException("RNWC-102", "Invalid Value: " + parameter) {}

}  // namespace Varnok::Ostrel::Modules
