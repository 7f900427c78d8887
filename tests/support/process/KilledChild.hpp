#pragma once
// A writer killed at a moment the test picks: work run in a child process
// that the test kills with SIGKILL, to see what the kill leaves on disk.
#include <chrono>
#include <functional>

namespace Varnok::Testing {

// What KillAfterMarks saw: the marks it read and the child's wait status.
struct KilledChild {
    int Marks = 0;
    int Status = 0;
};

// Runs `work` in a forked child, which ends when `work` returns or throws and
// never goes back to the test. `work` calls the `mark` it is given to tell
// the parent how far it got. The parent reads `marks` marks (fewer when the
// child ends first), waits `delay` more and kills the child.
KilledChild KillAfterMarks(int marks, std::chrono::microseconds delay,
                           const std::function<void(const std::function<void()>& mark)>& work);

}  // namespace Varnok::Testing
