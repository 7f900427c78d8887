#pragma once
#include <exception>
// What a module asks of the front end itself (choosing a folder, taking a
// text to the clipboard): a "hostRequest" line out, answered later by a
// "hostResponse" line with the same id.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace Varnok::Ostrel::Host {

class IHostRequests {
public:
    // The response's members (its "type" and "id" included), or none when the
    // request was cancelled: the input ended or the host is stopping.
    using Answer = std::function<void(const std::optional<nlohmann::ordered_json>& response)>;

    virtual ~IHostRequests() = default;

    // Sends {"type":"hostRequest","id":...,"kind":kind, members...} and returns.
    // `answer` is called once, on the thread that reads the input (or at once
    // on the caller's when no answer can come any more): it must hand any
    // real work elsewhere. A request refused before it is sent (too many wait
    // for the front end) raises InvalidOperationException, and `answer` is not called.
    virtual void Request(std::string_view kind, const nlohmann::ordered_json& members, Answer answer) = 0;
};

// Where the folder picker opens first.
enum class PickerStart { Downloads, Computer };

// The folder picker of the front end: "pickFolder" with "start" "downloads"
// or "computer". `picked` gets the chosen folder's absolute path, or none when
// the user cancelled (a null or missing "path", or one holding a NUL), also
// when `requests` is null. A path that is not absolute, or whose normal form
// is not a folder, reaches `picked` as an IOException in `failure`. Raises
// what Request raises.
void PickFolder(IHostRequests* requests, PickerStart start,
                std::function<void(std::optional<std::filesystem::path> picked, std::exception_ptr failure)> picked);

// A picker's failure handed to another thread: its text there raises a new
// exception, since an exception object shared between threads is freed through
// a count ThreadSanitizer cannot follow. None for no failure.
std::optional<std::string> FailureText(const std::exception_ptr& failure);
std::exception_ptr RaiseAgain(const std::optional<std::string>& text);

}  // namespace Varnok::Ostrel::Host
