#pragma once
// How a long operation (history downloads, profile reads, bootloading) says
// how far it has come and learns that the user wants it to stop: it sets the
// style and maximum once, advances Progress per block and polls Canceled
// between blocks.
#include <cstdint>
#include <optional>
#include <string>

#include "core/services/ProgressStyle.hpp"

namespace Varnok::Services {

class IProgressReporter {
public:
    virtual ~IProgressReporter() = default;

    virtual bool Canceled() const = 0;
    virtual void SetCanceled(bool value) = 0;
    virtual std::int32_t Progress() const = 0;
    virtual void SetProgress(std::int32_t value) = 0;
    virtual std::int32_t MaxProgress() const = 0;
    virtual void SetMaxProgress(std::int32_t value) = 0;
    virtual std::optional<std::string> ProgressText() const = 0;
    virtual void SetProgressText(std::optional<std::string> value) = 0;
    virtual ProgressStyle Style() const = 0;
    virtual void SetStyle(ProgressStyle value) = 0;
};

}  // namespace Varnok::Services
