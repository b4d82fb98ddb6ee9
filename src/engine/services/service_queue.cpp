// The one queue through which every service result reaches the main thread.

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/services.h"

namespace vm {

namespace {

// `due` is a time on the queue's own clock; `order` settles ties in posting order.
struct Entry {
    double due;
    uint64_t order;
    std::function<void()> callback;
};

// `now` is the sum of the deltas given to Pump, not wall time, so delays stand still while nothing
// pumps. The mutex guards the other members.
struct Queue {
    std::mutex mutex;
    std::vector<Entry> pending;
    double now = 0;
    uint64_t nextOrder = 0;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

}  // namespace

// Never runs the callback itself, even with no delay. A negative delay counts as zero.
void ServiceQueue::Post(std::function<void()> callback, float delaySeconds) {
    if (!callback) {
        return;
    }
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.pending.push_back({q.now + std::max(0.0f, delaySeconds), q.nextOrder++, std::move(callback)});
}

void ServiceQueue::Pump(float unscaledDelta) {
    Queue& q = TheQueue();
    std::vector<Entry> due;
    {
        std::lock_guard lock(q.mutex);
        q.now += std::max(0.0f, unscaledDelta);
        // Half a microsecond of slack: a delay of one frame's worth is due on that frame.
        const double now = q.now + 5e-7;
        // Moves the due entries to the back, where they can be cut off in one piece.
        auto split = std::stable_partition(q.pending.begin(), q.pending.end(),
                                           [now](const Entry& p) { return p.due > now; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(q.pending.end()));
        q.pending.erase(split, q.pending.end());
    }
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // The lock is released by now, so a callback may call Post; its entry waits for the next Pump.
    for (Entry& p : due) {
        p.callback();
    }
}

size_t ServiceQueue::Pending() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.pending.size();
}

namespace detail {
void ClearServiceQueue() {
    Queue& q = TheQueue();
    // Declared outside the locked scope so that the callbacks are destroyed after unlocking; a
    // captured object whose destructor posts would otherwise deadlock.
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(q.mutex);
        dropped.swap(q.pending);
    }
}
}  // namespace detail

}  // namespace vm
