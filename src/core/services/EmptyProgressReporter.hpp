/*
 * Gives code that reports progress somewhere to write without showing anything. What is set is
 * what is read back, so cancellation is seen only after a holder of the reporter calls
 * SetCanceled(true).
 */
#pragma once
#include "core/services/IProgressReporter.hpp"

namespace Varnok::Services {

// Remembers what it is told and is never cancelled from outside.
class EmptyProgressReporter final : public IProgressReporter {
public:
    EmptyProgressReporter() = default;

    bool Canceled() const override;
    void SetCanceled(bool value) override;
    std::int32_t Progress() const override;
    void SetProgress(std::int32_t value) override;
    std::int32_t MaxProgress() const override;
    void SetMaxProgress(std::int32_t value) override;
    std::optional<std::string> ProgressText() const override;
    void SetProgressText(std::optional<std::string> value) override;
    ProgressStyle Style() const override;
    void SetStyle(ProgressStyle value) override;

private:
    bool canceled_ = false;
    std::int32_t progress_ = 0;
    // Starts at 0, so a share worked out before SetMaxProgress would divide by zero.
    std::int32_t maxProgress_ = 0;
    std::optional<std::string> progressText_;
    ProgressStyle style_ = ProgressStyle::Blocks;
};

}  // namespace Varnok::Services
