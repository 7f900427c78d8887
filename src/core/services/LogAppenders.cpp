/*
 * Renders entries as text, writes them with their time to a stream and counts errors. Formatter
 * and metric are checked for null on construction, so the Log methods use them unchecked.
 */
#include "core/services/LogAppenders.hpp"

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/text/DateText.hpp"

namespace Varnok::Services {

std::string DefaultLogFormatter::Transform(const Model::LogEntry& entry) {
    std::string text = ToString(entry.Level) + " " + entry.Message.value_or("NULL");
    if (entry.Exception) text += "\n" + *entry.Exception;
    return text;
}

ConsoleLogAppender::ConsoleLogAppender(std::shared_ptr<ILogFormatter> formatter, std::ostream& out)
    : formatter_(std::move(formatter)), out_(out) {
    if (!formatter_) throw ArgumentNullException("formatter");
}

void ConsoleLogAppender::Log(const Model::LogEntry& entry) {
    // Joined into one string first, so the stream gets the line in a single insertion.
    out_ << Text::FullRoundTripDateText(entry.Time) + " " + formatter_->Transform(entry) + "\n" << std::flush;
}

ErrorCountAppender::ErrorCountAppender(std::shared_ptr<Model::CountMetric> metric) : metric_(std::move(metric)) {
    if (!metric_) throw ArgumentNullException("metric");
}

void ErrorCountAppender::Log(const Model::LogEntry& entry) {
    // An equality test, because level numbers do not rank severity: Warn is 3, Error 1.
    if (entry.Level == Model::LogLevel::Error) metric_->Increment(1.0);
}

}  // namespace Varnok::Services
