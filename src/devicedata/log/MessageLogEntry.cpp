/*
 * Holds one logged message with its timestamp text, and derives a date and a content signature
 * from it on demand. Both derived values are cached in mutable members that const methods fill
 * without a lock, so threads sharing an entry need their own synchronisation. The public fields do
 * not reset these caches, so they should be set before the first call that derives from them.
 */
#include "devicedata/log/MessageLogEntry.hpp"

#include <openssl/evp.h>

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/text/DateText.hpp"

namespace Varnok::Devices::Model {
namespace {

DateTime ParseTimestamp(const std::optional<std::string>& text) {
    if (!text) throw InvalidOperationException("The timestamp is not set.");
    auto date = Text::ParseDate(*text);
    if (!date) throw InvalidOperationException(fmt::format("The timestamp '{}' is not a date.", *text));
    return *date;
}

// EVP_Digest reports the length it wrote, and anything but 16 bytes counts as failure, so a partly
// filled digest is never returned.
std::array<unsigned char, 16> Md5(const std::string& bytes) {
    std::array<unsigned char, 16> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 || length != 16)
        throw InvalidOperationException("MD5 digest failed.");
    return digest;
}

}  // namespace

MessageLogEntry::MessageLogEntry(std::optional<std::string> id, const DateTime& timestamp,
                                 std::optional<std::string> message, std::optional<std::string> messageType,
                                 std::optional<std::string> type)
    : MessageLogEntry(std::move(id), Text::FullRoundTripDateText(timestamp), std::move(message), std::move(messageType),
                      std::move(type)) {}

MessageLogEntry::MessageLogEntry(std::optional<std::string> id, std::string timestamp,
                                 std::optional<std::string> message, std::optional<std::string> messageType,
                                 std::optional<std::string> type)
    : Id(std::move(id)),
      Timestamp(std::move(timestamp)),
      Message(std::move(message)),
      MessageType(std::move(messageType)),
      Type(std::move(type)) {
    // Parses the member because the parameter has already been moved from. Doing it here makes a
    // bad timestamp fail at construction, whereas a default-constructed entry fails only when
    // MessageDate is called.
    messageDate_ = ParseTimestamp(Timestamp);
}

DateTime MessageLogEntry::MessageDate() const {
    if (!messageDate_) messageDate_ = ParseTimestamp(Timestamp);
    return *messageDate_;
}

std::string MessageLogEntry::Signature() const {
    if (signature_ && !signature_->empty()) return *signature_;
    if (!Message) throw ArgumentNullException("s");
    // ASCII: each UTF-8 sequence outside ASCII is one character, so one "?".
    std::string ascii;
    ascii.reserve(Message->size());
    for (unsigned char c : *Message) {
        if (c < 0x80)
            ascii.push_back(static_cast<char>(c));
        else if (c >= 0xF0)
            ascii += "??";  // a character beyond the 16-bit range is two UTF-16 units
        else if ((c & 0xC0) != 0x80)
            ascii.push_back('?');
    }
    const auto digest = Md5(ascii);
    signature_ = ByteArrayExtensions::ToHexString(digest, '-');
    return *signature_;
}

std::string MessageLogEntry::ToString() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    auto put = [&json](const char* name, const std::optional<std::string>& value) {
        // None is written as null so that all five members are present on every line.
        json[name] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    put("Id", Id);
    put("Timestamp", Timestamp);
    put("Message", Message);
    put("MessageType", MessageType);
    put("Type", Type);
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A null list is replaced by an empty one, since MessageLogs dereferences the pointer unchecked.
MessageLogEntryCollection::MessageLogEntryCollection(std::shared_ptr<List> messageLogs)
    : logs_(messageLogs ? std::move(messageLogs) : std::make_shared<List>()) {
    // Counted once; because the list is shared with the caller, entries added later do not change
    // Total.
    Total = static_cast<std::int32_t>(logs_->size());
}

}  // namespace Varnok::Devices::Model
