// A scene's Bullet world: the registry of worlds by scene and the order of one step.

#include "engine/physics/physics_world.h"

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_parts.h"

namespace vm {

using namespace physics_parts;

PhysicsWorld& PhysicsWorld::For(Scene& scene) {
    if (PhysicsWorld* w = Find(scene)) {
        return *w;
    }
    auto world = std::make_unique<PhysicsWorld>(scene);
    PhysicsWorld& ref = *world;
    scene.AdoptSystem(std::move(world));
    return ref;
}

PhysicsWorld* PhysicsWorld::Find(Scene& scene) {
    auto it = Worlds().find(&scene);
    return it == Worlds().end() ? nullptr : it->second;
}

void PhysicsWorld::OnFixedStep(float dt) {
    if (Physics::gravity() != builtGravity_) {
        builtGravity_ = Physics::gravity();
        world_->setGravity(ToBt(builtGravity_));
        for (auto& b : bodies_) {
            if (b->inWorld && b->rb->useGravity) {
                b->body->setGravity(ToBt(builtGravity_));
                b->body->activate(true);
            }
        }
    }
    stepping_ = true;
    quickTouches_.clear();
    SyncAll();
    // The sync left the dynamic bodies in their own list (and dropped what was pushed on the
    // others); the step neither adds nor removes a body, so the list holds until the touches.
    for (BodyRecord* b : moverRecords_) {
        ApplyPendingForces(*b);
    }
    world_->stepSimulation(dt, 0, dt);
    ++stepCount_;
    for (BodyRecord* b : moverRecords_) {
        WriteBack(*b);
    }
    CollectTouches();
    Dispatch();
    stepping_ = false;
}

void PhysicsWorld::OnFrameEnd() {}

}  // namespace vm
