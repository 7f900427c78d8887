/*
 * Keeps progress state in plain members: each setter overwrites one field and its getter returns
 * it, with no display, range check or lock. Callers see only the defaults or what was last stored.
 */
#include "core/services/EmptyProgressReporter.hpp"

#include <utility>

namespace Varnok::Services {

bool EmptyProgressReporter::Canceled() const { return canceled_; }
void EmptyProgressReporter::SetCanceled(bool value) { canceled_ = value; }
std::int32_t EmptyProgressReporter::Progress() const { return progress_; }
void EmptyProgressReporter::SetProgress(std::int32_t value) { progress_ = value; }
std::int32_t EmptyProgressReporter::MaxProgress() const { return maxProgress_; }
void EmptyProgressReporter::SetMaxProgress(std::int32_t value) { maxProgress_ = value; }
std::optional<std::string> EmptyProgressReporter::ProgressText() const { return progressText_; }
// Passing no value clears the stored text.
void EmptyProgressReporter::SetProgressText(std::optional<std::string> value) { progressText_ = std::move(value); }
ProgressStyle EmptyProgressReporter::Style() const { return style_; }
void EmptyProgressReporter::SetStyle(ProgressStyle value) { style_ = value; }

}  // namespace Varnok::Services
