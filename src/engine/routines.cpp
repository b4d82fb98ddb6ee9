/*
 * Runs coroutines and delayed calls on behalf of behaviours. Awaiting something records in the
 * promise what the routine waits for; IsDue later reads that record, and Advance resumes the
 * coroutine until it waits again or ends. A routine that awaits another forms a chain through
 * `child`, and the innermost one decides when the chain moves. Code being run may stop routines or
 * cancel calls, including its own, so such entries are only marked at that moment and erased when
 * the pass is over.
 */
#include "engine/routines.h"

#include <algorithm>
#include <string>

#include "platform/log.h"

namespace vm {

namespace {
void Suspend(Routine::promise_type& p, WaitKind kind) {
    p.wait = kind;
    // The frame number lets IsDue keep a timed or conditional wait from ending in the frame that
    // began it.
    p.suspendFrame = Time::frameCount();
}
}  // namespace

coro::suspend_always Routine::promise_type::await_transform(NextFrame) {
    Suspend(*this, WaitKind::NextFrame);
    return {};
}
coro::suspend_always Routine::promise_type::await_transform(EndOfFrame) {
    Suspend(*this, WaitKind::EndOfFrame);
    return {};
}
coro::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    Suspend(*this, WaitKind::ScaledTime);
    // Measured in scaled time: at time 10, a wait of 0.5 gives a wakeTime of 10.5, and the routine
    // resumes in the first Frame pass at or after that.
    wakeTime = static_cast<double>(Time::time()) + w.seconds;
    return {};
}
coro::suspend_always Routine::promise_type::await_transform(WaitSecondsRealtime w) {
    Suspend(*this, WaitKind::RealTime);
    wakeTime = static_cast<double>(Time::unscaledTime()) + w.seconds;
    return {};
}
coro::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    Suspend(*this, WaitKind::Until);
    condition = std::move(w.condition);
    return {};
}
coro::suspend_always Routine::promise_type::await_transform(Routine c) {
    Suspend(*this, WaitKind::Child);
    // Release hands the coroutine to this promise, so from here on Advance or DestroyChain has to
    // free it.
    child = c.Release();
    return {};
}

bool RoutineScheduler::IsDue(Routine::Handle h, RoutineStage stage) {
    const auto& p = h.promise();
    if (p.wait == WaitKind::Child) {
        // A child that has not run yet starts at once.
        return p.child.promise().wait == WaitKind::None || IsDue(p.child, stage);
    }
    // Tested before the frame check below, so a routine that awaits the end of the frame during an
    // update resumes in that same frame.
    if (stage == RoutineStage::EndOfFrame) {
        return p.wait == WaitKind::EndOfFrame && Time::frameCount() >= p.suspendFrame;
    }
    // A wait begun in frame 7 can end in frame 8 at the earliest, so even a wait of zero seconds
    // lasts until the next frame.
    if (Time::frameCount() <= p.suspendFrame) {
        return false;
    }
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame:
            return true;
        case WaitKind::EndOfFrame:
            return false;
        case WaitKind::ScaledTime:
            return Time::time() >= p.wakeTime;
        case WaitKind::RealTime:
            return Time::unscaledTime() >= p.wakeTime;
        case WaitKind::Until:
            // An empty condition counts as met.
            return !p.condition || p.condition();
        case WaitKind::Child:
            break;
    }
    return false;
}

bool RoutineScheduler::Advance(Routine::Handle h, RoutineStage stage) {
    for (;;) {
        auto& p = h.promise();
        if (p.wait == WaitKind::Child) {
            // The child goes first; once it has finished, this routine resumes in the same pass.
            if (!Advance(p.child, stage)) {
                return false;
            }
            p.child.destroy();
            // Cleared because DestroyChain follows this handle and would otherwise free the child
            // twice.
            p.child = {};
        }
        // Reset before resuming, since the next await inside the coroutine writes these fields
        // anew.
        p.wait = WaitKind::None;
        p.condition = nullptr;
        h.resume();
        if (p.error) {
            // A throwing routine ends; the game goes on.
            try {
                std::rethrow_exception(std::exchange(p.error, nullptr));
            } catch (const std::exception& e) {
                Log::Error(std::string("routine failed: ") + e.what());
            } catch (...) {
                Log::Error("routine failed");
            }
            // Counts as finished, so a routine that awaits this one carries on as if it had ended
            // normally.
            return true;
        }
        if (h.done()) {
            return true;
        }
        // A routine that just awaited a fresh child runs the child at once.
        if (p.wait != WaitKind::Child || p.child.promise().wait != WaitKind::None) {
            return false;
        }
    }
}

void RoutineScheduler::DestroyChain(Routine::Handle h) {
    if (!h) {
        return;
    }
    // The innermost routine is freed first; the null handle at the end of the chain stops the
    // recursion.
    DestroyChain(h.promise().child);
    h.destroy();
}

void RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) {
        return;
    }
    ++running_;
    // Runs the routine up to its first wait before Start returns. Raising running_ keeps StopAll
    // from freeing coroutines or erasing entries meanwhile.
    const bool finished = Advance(h, RoutineStage::Frame);
    --running_;
    // The first stretch may have disabled or destroyed the owner, and the StopAll this causes
    // could not find the routine, which has no entry yet.
    if (finished || !owner.alive() || !owner.isActiveAndEnabled()) {
        DestroyChain(h);
        return;
    }
    entries_.push_back({Ref<Behaviour>(&owner), &owner, h});
}

void RoutineScheduler::StopAll(const Behaviour& owner) {
    for (Entry& e : entries_) {
        if (e.ownerKey == &owner && e.handle) {
            if (running_ > 0) {
                // The routine may be on the stack right now; it is freed after it suspends.
                e.ownerKey = nullptr;
                e.owner.reset();
            } else {
                DestroyChain(e.handle);
                e.handle = {};
            }
        }
    }
    // During a pass Run holds an index into the list, so the erasing is left to Run.
    if (running_ == 0) {
        std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
    }
}

size_t RoutineScheduler::Count(const Behaviour& owner) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.ownerKey == &owner && e.handle;
    }));
}

void RoutineScheduler::Run(RoutineStage stage) {
    ++running_;
    // Routines started during this pass wait for the next one.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (!e.handle || !e.owner) {
            continue;
        }
        if (!IsDue(e.handle, stage)) {
            continue;
        }
        Routine::Handle h = e.handle;
        const bool finished = Advance(h, stage);
        // `e` may have moved: routines can start routines.
        Entry& after = entries_[i];
        // An owner missing now means the routine was stopped or lost its owner while it ran; it
        // has suspended, so its chain can be freed.
        if (finished || !after.owner) {
            DestroyChain(h);
            after.handle = {};
        }
    }
    --running_;
    // Catches entries that were stopped after the loop had gone past them.
    for (Entry& e : entries_) {
        if (e.handle && !e.owner) {
            DestroyChain(e.handle);
            e.handle = {};
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

void RoutineScheduler::AddInvoke(Behaviour& owner, std::function<void(Behaviour&)> call,
                                 float seconds) {
    // A negative delay counts as zero. The rising order number settles ties between calls due at
    // the same moment and tells RunDueInvokes which calls existed when it began.
    invokes_.push_back({Ref<Behaviour>(&owner), &owner, std::move(call),
                        static_cast<double>(Time::time()) + std::max(0.0f, seconds),
                        invokeOrder_++});
}

void RoutineScheduler::CancelInvokes(const Behaviour& owner) {
    for (PendingInvoke& p : invokes_) {
        if (p.ownerKey == &owner) {
            p.ownerKey = nullptr;
            p.owner.reset();
        }
    }
}

bool RoutineScheduler::HasInvokes(const Behaviour& owner) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const PendingInvoke& p) { return p.ownerKey == &owner && p.owner; });
}

void RoutineScheduler::RunDueInvokes() {
    const double now = Time::time();
    // Calls scheduled by these calls wait at least until the next frame.
    const uint64_t limit = invokeOrder_;
    // Searches afresh each round, because a call may add or cancel others. With A due at 2.0, B at
    // 1.5 and C at 1.5, added in that order, B runs first, then C, then A.
    for (;;) {
        size_t best = SIZE_MAX;
        for (size_t i = 0; i < invokes_.size(); ++i) {
            const PendingInvoke& p = invokes_[i];
            if (p.owner && p.order < limit && p.dueTime <= now &&
                (best == SIZE_MAX || p.dueTime < invokes_[best].dueTime ||
                 (p.dueTime == invokes_[best].dueTime && p.order < invokes_[best].order))) {
                best = i;
            }
        }
        if (best == SIZE_MAX) {
            break;
        }
        Behaviour* owner = invokes_[best].owner.get();
        // Moved out and unmarked before it runs: the call may add another and move the vector's
        // storage, and this entry must not be picked again.
        std::function<void(Behaviour&)> call = std::move(invokes_[best].call);
        invokes_[best].owner.reset();
        invokes_[best].ownerKey = nullptr;
        call(*owner);
    }
    std::erase_if(invokes_, [](const PendingInvoke& p) { return !p.owner; });
}

void RoutineScheduler::Clear() {
    for (Entry& e : entries_) {
        // Frees the waiting coroutines without resuming them, so none of them may be running at
        // this point.
        DestroyChain(e.handle);
    }
    entries_.clear();
    invokes_.clear();
}

}  // namespace vm
