/*
 * Forks a child that reports its progress as single bytes over a pipe, counts them in the parent,
 * then kills the child and collects its wait status.
 */
#include "support/process/KilledChild.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "core/io/FileDescriptor.hpp"

namespace Varnok::Testing {

KilledChild KillAfterMarks(int marks, std::chrono::microseconds delay,
                           const std::function<void(const std::function<void()>& mark)>& work) {
    IO::Pipe ends = IO::OpenPipe(O_CLOEXEC);
    if (!ends.Read) throw std::system_error(errno, std::generic_category(), "pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) {
        ends.Read.Reset();
        // A parent that has gone reads no more marks: nothing is left to do.
        const auto mark = [&] {
            if (IO::TryWriteAll(ends.Write.Get(), "s") != 0) ::_exit(1);
        };
        try {
            work(mark);
        } catch (...) {
        }
        ::_exit(0);
    }
    // While the parent holds a write end, read() cannot report end of file, and a child that ended
    // early would leave the loop below waiting forever.
    ends.Write.Reset();
    KilledChild killed;
    char byte;
    while (killed.Marks < marks && IO::RetryInterrupted([&] { return ::read(ends.Read.Get(), &byte, 1); }) == 1)
        ++killed.Marks;
    if (delay > std::chrono::microseconds(0)) std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    // A child that had already ended stays a zombie until this wait, so Status then holds its own
    // exit, not SIGKILL.
    IO::RetryInterrupted([&] { return ::waitpid(child, &killed.Status, 0); });
    return killed;
}

}  // namespace Varnok::Testing
