#pragma once
// The scheduler behind delayed calls and routines. Engine-internal.

#include <functional>
#include <vector>

#include "platform/scene.h"
#include "platform/time.h"

namespace vm {

enum class RoutineStage { Frame, EndOfFrame };

class RoutineScheduler {
  public:
    void Start(Behaviour& owner, Routine routine);
    void StopAll(const Behaviour& owner);
    void Run(RoutineStage stage);
    size_t Count(const Behaviour& owner) const;

    void AddInvoke(Behaviour& owner, std::function<void(Behaviour&)> call, float seconds);
    void CancelInvokes(const Behaviour& owner);
    bool HasInvokes(const Behaviour& owner) const;
    void RunDueInvokes();

    void Clear();
    // Room for twice the routines and delayed calls now waiting (and a few more).
    void MakeRoom() {
        entries_.reserve(2 * entries_.size() + 16);
        invokes_.reserve(2 * invokes_.size() + 16);
    }

  private:
    struct Entry {
        Ref<Behaviour> owner;
        const Behaviour* ownerKey;
        Routine::Handle handle;
    };
    struct PendingInvoke {
        Ref<Behaviour> owner;
        const Behaviour* ownerKey;
        std::function<void(Behaviour&)> call;
        double dueTime;
        uint64_t order;
    };
    // Resumes a routine (and the routines it awaits) while they are due; true when it finished.
    bool Advance(Routine::Handle h, RoutineStage stage);
    static bool IsDue(Routine::Handle h, RoutineStage stage);
    static void DestroyChain(Routine::Handle h);

    std::vector<Entry> entries_;
    std::vector<PendingInvoke> invokes_;
    uint64_t invokeOrder_ = 0;
    int running_ = 0;
};

}  // namespace vm
