#pragma once
// How a long operation (history downloads, profile reads, bootloading) says
// how far it has come and learns that the user wants it to stop: it sets the
// style and maximum once, advances Progress per block and polls Canceled
// between blocks.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "core/IDisposable.hpp"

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

// The platform's progress callback for values of T.
template <class T>
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Report(const T& value) = 0;
};

// The reporters below are declared for hosts that show progress to a user;
// nothing in the library implements them. A class template cannot share the
// name of a class, hence the "Of" of the forms over a value type.

// A progress reporter that also takes progress values of T.
template <class T>
class IProgressReporterOf : public virtual IProgressReporter, public virtual IProgress<T> {};

// A progress reporter whose host stops the operation through a cancellation token.
class ICancelableProgressReporter : public virtual IProgressReporter, public IDisposable {
public:
    virtual std::stop_token CancellationToken() const = 0;
};

template <class T>
class ICancelableProgressReporterOf : public ICancelableProgressReporter, public IProgressReporterOf<T> {};

}  // namespace Varnok::Services
