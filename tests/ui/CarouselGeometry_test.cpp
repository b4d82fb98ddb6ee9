/*
 * Checks the arithmetic that places carousel models, once along a straight row and once around a
 * circle. The row test reads the result from a model's transform, while the circle test works on
 * plain angles in radians.
 */
#include "ui/CarouselGeometry.h"

#include <gtest/gtest.h>

#include "platform/scene.h"

namespace vm {
namespace {

// The shapes alone: no carousel component, no catalogue, no input.
TEST(CarouselGeometry, ARowEnlargesAndBringsForwardTheModelsNearTheCentre) {
    Scene scene;
    CarouselGeometry row;
    const Vector3 centre(0, 0, 5);
    struct Case {
        float x;
        float scale;
        float forward;
    };
    // Scale and forward shift fall evenly with the distance from the centre, on both sides, and
    // stop at 1.5. At 0.75, half way, the model is 125 in size and 1 forward.
    for (const Case& c :
         {Case{0.0f, 150.0f, 2.0f}, Case{0.75f, 125.0f, 1.0f}, Case{-0.75f, 125.0f, 1.0f},
          Case{1.5f, 100.0f, 0.0f}, Case{4.0f, 100.0f, 0.0f}}) {
        SCOPED_TRACE(c.x);
        Transform& tf = scene.CreateObject("Model").transform();
        // Starts one unit to the left because the shift passed below adds it back, leaving the
        // model at c.x.
        tf.setLocalPosition(Vector3(c.x - 1.0f, 0.5f, 0));
        row.PlaceOnLine(tf, Vector3(1, 0, 0), centre);
        EXPECT_NEAR(tf.localScale().x, c.scale, 1e-3f);
        EXPECT_NEAR(tf.localPosition().z, centre.z + c.forward, 1e-4f);
        EXPECT_FLOAT_EQ(tf.localPosition().y, 0.5f) << "the height is never changed";
    }
}

TEST(CarouselGeometry, ACircleSnapsToTheNearestHeroAndGoesRound) {
    const int heroes = 8;
    const float space = CarouselGeometry::kTwoPi / heroes;
    // The carousel sets the angle space from the catalogue's size.
    struct Circle : CarouselGeometry {
        explicit Circle(float angleSpace) { characterAngleSpace = angleSpace; }
    } circle(space);
    // Eight heroes stand about 0.785 apart, so the border between the first two is near 0.393: 0.4
    // goes on to the second, 0.35 falls back to the first.
    EXPECT_FLOAT_EQ(circle.SnapTargetOnCircle(0.4f, heroes), space);
    EXPECT_FLOAT_EQ(circle.SnapTargetOnCircle(0.35f, heroes), 0.0f);
    EXPECT_FLOAT_EQ(circle.SnapTargetOnCircle(CarouselGeometry::kTwoPi - 0.01f, heroes), 0.0f)
        << "a full turn is the first hero again";
    EXPECT_FLOAT_EQ(circle.SnapTargetOnCircle(1.0f, 0), 0.0f) << "no heroes";
    // Across the seam the shorter way, never past the target.
    const float step = circle.SnapStepOnCircle(CarouselGeometry::kTwoPi - 0.1f, 0.0f, 1.0f, 0.3f);
    // The step may land exactly on 0 or still be short of the full turn; a smaller angle would
    // mean it went back the long way.
    EXPECT_TRUE(step == 0.0f || step > CarouselGeometry::kTwoPi - 0.1f) << step;
    EXPECT_FLOAT_EQ(CarouselGeometry::WrapAngle(-0.5f), CarouselGeometry::kTwoPi - 0.5f);
}

}  // namespace
}  // namespace vm
