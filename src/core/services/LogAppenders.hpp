#pragma once
// The default text of an entry, and the console and error-count appenders.
#include <iostream>
#include <memory>

#include "core/services/LogEntry.hpp"
#include "core/services/Metrics.hpp"

namespace Varnok::Services {

// "Error x", "Error NULL" for a null message; an exception follows on the next line.
class DefaultLogFormatter final : public ILogFormatter {
public:
    std::string Transform(const Model::LogEntry& entry) override;
};

// One line per entry on standard output (or `out`): the time in the
// round-trip form "o", a space and the formatted text.
class ConsoleLogAppender final : public ILogAppender {
public:
    explicit ConsoleLogAppender(std::shared_ptr<ILogFormatter> formatter, std::ostream& out = std::cout);
    void Log(const Model::LogEntry& entry) override;

private:
    std::shared_ptr<ILogFormatter> formatter_;
    std::ostream& out_;
};

// Counts Error entries on a count metric.
class ErrorCountAppender final : public ILogAppender {
public:
    explicit ErrorCountAppender(std::shared_ptr<Model::CountMetric> metric);
    void Log(const Model::LogEntry& entry) override;

private:
    std::shared_ptr<Model::CountMetric> metric_;
};

}  // namespace Varnok::Services
