#include "level/LevelGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "actors/CarController.h"
#include "level/LevelLineController.h"
#include "level/StartPlatformController.h"
#include "level_world.h"
#include "platform/rendering.h"
#include "scoring/ScoreManager.h"
#include "ui/TextFieldParameters.h"

namespace vm {
namespace {

using T = TypeLineOfRoad;
using test::LevelWorld;

struct GeneratorWorld : LevelWorld {
    explicit GeneratorWorld(std::vector<float> milestones = {}) {
        GameObject& scoreObject = scene.CreateObject("Score");
        score = scoreObject.AddComponent<ScoreManager>();
        hero = &scene.CreateObject("Hero").transform();
        grandMa = &scene.CreateObject("GrandMa").transform();
        levelObject = &scene.CreateObject("Level");
        levelObject->SetActive(false);
        level = levelObject->AddComponent<LevelGenerator>();
        level->Road = &test::MakeRoadTemplate(scene, "RowRoad", TypePoolingObjects::Car);
        level->RoadBikes = &test::MakeRoadTemplate(scene, "RowBikes", TypePoolingObjects::Bike);
        level->Sidewalk = &test::MakeRowTemplate(scene, "RowSidewalk", 6);
        level->Grasswalk = &test::MakeRowTemplate(scene, "RowGrass", 8);
        level->GrasswalkThin = &test::MakeRowTemplate(scene, "RowThin", 3);
        for (size_t i = 0; i < milestones.size(); ++i) {
            GameObject& m = test::MakeRowTemplate(scene, "Milestone" + std::to_string(i + 1), 12);
            level->ListOfExtraGrasswalks.push_back({milestones[i], &m, nullptr});
        }
        level->startPosition = Vector3(2, 0, 0);
        level->RoadParent = &scene.CreateObject("Roads").transform();
        level->SidewalkParent = &scene.CreateObject("Sidewalks").transform();
        level->GrasswalkParent = &scene.CreateObject("Grass").transform();
        level->player = hero;
        level->grandMa = grandMa;
        level->charcoalSiluettePrefab = &scene.CreateTemplate("Charcoal");
        GameObject& marker = scene.CreateObject("Record");
        marker.SetActive(false);
        GameObject& labelObject = scene.CreateObject("Label", &marker.transform());
        label = labelObject.AddComponent<TextMesh>();
        label->text = "BEST {BestDistance}";
        level->RecordDistanceObject = &marker;
    }
    void StartLevel() {
        poolerObject->SetActive(true);
        levelObject->SetActive(true);
        Frame();
    }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> out;
        for (const auto& r : level->RoadsList) {
            out.push_back(r->gameObject().name());
        }
        return out;
    }
    // Keeps the grandma just behind the end so that a row is added on every frame.
    void GrowTo(size_t rows) {
        while (level->RoadsList.size() < rows) {
            grandMa->setPosition(Vector3(level->RoadsList.back()->position().x - 10, 0, 0));
            Frame();
        }
    }

    ScoreManager* score = nullptr;
    Transform* hero = nullptr;
    Transform* grandMa = nullptr;
    GameObject* levelObject = nullptr;
    LevelGenerator* level = nullptr;
    TextMesh* label = nullptr;
};

TEST(LevelGeneratorTest, StartSequence) {
    GeneratorWorld w;
    w.StartLevel();
    const std::vector<T> expected = {T::Sidewalk,  T::Road,      T::Road,          T::GrasswalkThin,
                                     T::Road,      T::Road,      T::GrasswalkThin, T::Road,
                                     T::RoadBikes, T::Grasswalk, T::Grasswalk};
    ASSERT_TRUE(w.level->managerIsLoaded);
    ASSERT_EQ(w.level->RoadsList.size(), 11u);
    ASSERT_EQ(w.level->TypeLineOfRoadList.size(), 12u) << "one decided type ahead";
    float edge = 2;
    for (size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.level->TypeLineOfRoadList[i], expected[i]);
        Transform& row = *w.level->RoadsList[i];
        EXPECT_EQ(row.gameObject().GetComponent<LevelLineController>()->indexLineInRoadList,
                  static_cast<int>(i));
        const float width = expected[i] == T::Sidewalk        ? 6
                            : expected[i] == T::Grasswalk     ? 8
                            : expected[i] == T::GrasswalkThin ? 3
                                                              : 10;
        EXPECT_FLOAT_EQ(row.position().x, edge + width / 2);
        edge += width;
        const bool road = expected[i] == T::Road || expected[i] == T::RoadBikes;
        const Transform* parent = road                         ? w.level->RoadParent.get()
                                  : expected[i] == T::Sidewalk ? w.level->SidewalkParent.get()
                                                               : w.level->GrasswalkParent.get();
        EXPECT_EQ(row.parent(), parent);
    }
    EXPECT_FLOAT_EQ(w.level->GeneratedDistance(), edge - 2);
    EXPECT_EQ(w.level->levelBuildCount(), 1);
}

TEST(LevelGeneratorTest, RandomTypingRules) {
    struct Case {
        std::vector<T> before;
        float sidewalkChance;
        std::set<T> allowed;
    };
    const std::vector<Case> cases = {
        {{}, 0, {T::Road}},
        {{T::Grasswalk}, 0, {T::Road}},
        {{T::Sidewalk, T::Grasswalk, T::Grasswalk}, 0, {T::Road}},
        {{T::Grasswalk, T::Road, T::RoadBikes, T::Road}, 0, {T::GrasswalkThin}},
        {{T::Road, T::Road, T::GrasswalkThin, T::Road}, 0, {T::Road, T::RoadBikes}},
        {{T::Road, T::Road, T::Road, T::Road}, 1, {T::Sidewalk, T::Grasswalk}},
    };
    GeneratorWorld w;
    w.StartLevel();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::set<T> seen;
        for (int draw = 0; draw < 200; ++draw) {
            w.level->TypeLineOfRoadList = cases[i].before;
            w.level->sidewalkChance = cases[i].sidewalkChance;
            seen.insert(w.level->GetRandomTypeLineOfNewRoad());
        }
        EXPECT_EQ(seen, cases[i].allowed);
    }

    // Indices far beyond the list are filled in, never four road-type rows in a row.
    GeneratorWorld fresh;
    fresh.StartLevel();
    fresh.level->GetTypeLineOfRoadByIndex(400);
    const auto& types = fresh.level->TypeLineOfRoadList;
    ASSERT_EQ(types.size(), 401u);
    int run = 0;
    std::set<T> kinds;
    for (T t : types) {
        run = (t == T::Road || t == T::RoadBikes) ? run + 1 : 0;
        EXPECT_LT(run, 4);
        kinds.insert(t);
    }
    EXPECT_EQ(kinds,
              (std::set<T>{T::Road, T::RoadBikes, T::Sidewalk, T::Grasswalk, T::GrasswalkThin}));
}

// A milestone already behind the generated distance becomes the very next row; the next one
// comes when a row of its width would end beyond it; after the last, none until the reset.
TEST(LevelGeneratorTest, MilestonesInOrderAndNoneAfterTheLast) {
    GeneratorWorld w({5, 150});
    w.StartLevel();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        w.GrowTo(80);
        const std::vector<std::string> names = w.RowNames();
        ASSERT_EQ(names[12], "Milestone1") << "the first row after the first random one";
        size_t second = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == "Milestone2") {
                EXPECT_EQ(second, 0u) << "placed once";
                second = i;
            }
            if (i != 12 && i != second) {
                EXPECT_EQ(names[i].rfind("Milestone", 0), std::string::npos) << i;
            }
        }
        ASSERT_GT(second, 12u);
        auto edge = [&](size_t i) {
            const std::string& n = names[i];
            const float width = n == "RowSidewalk"             ? 6
                                : n == "RowGrass"              ? 8
                                : n == "RowThin"               ? 3
                                : n.rfind("Milestone", 0) == 0 ? 12
                                                               : 10;
            return w.level->RoadsList[i]->position().x + width / 2 - 2;
        };
        EXPECT_LT(150.0f, edge(second - 1) + 12);
        EXPECT_GE(150.0f, edge(second - 2) + 12);
        w.level->ResetLevel();
    }
}

// A row stays on while it is near either of the two; the window switches off only what both
// have left behind, and its cars go back to the pool. What both have left far behind is given
// up, and comes back, the same row kind in the same place, when one of them walks back to it.
TEST(LevelGeneratorTest, VisibilityWindowFollowsTheHeroAndTheGrandMa) {
    GeneratorWorld w;
    w.StartLevel();
    const auto& rows = w.level->RoadsList;
    // Where each row was made and from which template, kept while the rows exist.
    std::vector<float> xs;
    std::vector<std::string> names;
    auto note = [&] {
        for (size_t i = xs.size(); i < rows.size(); ++i) {
            xs.push_back(rows[i]->position().x);
            names.push_back(rows[i]->gameObject().name());
        }
    };
    auto frame = [&] {
        w.Frame();
        note();
    };
    note();
    auto distance = [&](size_t i) {
        return std::min(std::fabs(xs[i] - w.hero->position().x),
                        std::fabs(xs[i] - w.grandMa->position().x));
    };
    // A row given up lies beyond `given` from both: the release distance while both only went
    // ahead, the visible distance once one walks back toward the rows given up.
    auto check = [&](const char* when, float given = LevelGenerator::kVisibleDistance) {
        SCOPED_TRACE(when);
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            if (distance(i) < 60) {
                ASSERT_TRUE(rows[i]) << i;
                EXPECT_TRUE(rows[i]->gameObject().activeSelf()) << i;
                EXPECT_EQ(rows[i]->position().x, xs[i]) << i;
                EXPECT_EQ(rows[i]->gameObject().name(), names[i]) << i;
                EXPECT_EQ(
                    rows[i]->gameObject().GetComponent<LevelLineController>()->indexLineInRoadList,
                    static_cast<int>(i));
            } else if (!rows[i]) {
                EXPECT_GT(distance(i), given) << i;
            }
        }
        EXPECT_TRUE(rows.back()->gameObject().activeSelf());
        EXPECT_EQ(w.level->liveRoadCount(),
                  std::count_if(rows.begin(), rows.end(), [](const auto& r) { return bool(r); }));
    };
    // The grandma walks on, the hero stays at the start.
    for (int f = 0; f < 60 * 40; ++f) {
        w.grandMa->setPosition(w.grandMa->position() + Vector3(0.25f, 0, 0));
        frame();
    }
    ASSERT_GT(w.grandMa->position().x, 500.0f);
    check("hero left behind");
    EXPECT_TRUE(rows[1]->gameObject().activeSelf());
    // The hero catches up: what both left behind goes off, with its traffic.
    for (int f = 0; f < 60 * 10; ++f) {
        w.hero->setPosition(w.hero->position() + Vector3(1, 0, 0));
        w.grandMa->setPosition(w.grandMa->position() + Vector3(0.25f, 0, 0));
        frame();
    }
    check("both ahead", LevelGenerator::kReleaseDistance);
    int off = 0;
    int released = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) {
            ++released;
        } else if (xs[i] < w.hero->position().x - 70 && xs[i] < w.grandMa->position().x - 70) {
            EXPECT_FALSE(rows[i]->gameObject().activeSelf()) << i;
            ++off;
            if (auto* road = rows[i]->gameObject().GetComponent<RoadController>()) {
                EXPECT_EQ(road->carCount(), 0) << i;
            }
        }
    }
    EXPECT_GT(off, 5);
    EXPECT_GT(released, 30);
    // The hero walks back: the rows around him come on again.
    const float back = w.hero->position().x - 200;
    while (w.hero->position().x > back) {
        w.hero->setPosition(w.hero->position() - Vector3(1, 0, 0));
        frame();
    }
    check("hero walked back");
    // ... all the way to the start: the first row is shown again too.
    ASSERT_FALSE(rows[0]);
    while (w.hero->position().x > w.level->startPosition.x) {
        w.hero->setPosition(w.hero->position() - Vector3(1, 0, 0));
        frame();
    }
    check("hero back at the start");
    EXPECT_TRUE(rows[0]->gameObject().activeSelf());
    EXPECT_EQ(w.level->firstVisibleRoad(), 0);
}

// However long the run, the rows alive and the objects they take from the pools stay as many
// as the stretch around the two needs.
TEST(LevelGeneratorTest, LongRunKeepsABoundedLevel) {
    GeneratorWorld w;
    w.StartLevel();
    auto walk = [&](float to) {
        size_t most = 0;
        while (w.grandMa->position().x < to) {
            w.grandMa->setPosition(w.grandMa->position() + Vector3(0.5f, 0, 0));
            w.hero->setPosition(w.grandMa->position() + Vector3(3, 0, 0));
            w.Frame();
            most = std::max(most, w.scene.CountObjects());
            EXPECT_LE(w.level->liveRoadCount(), 60);
        }
        return most;
    };
    const size_t first = walk(1000);
    const size_t second = walk(3000);
    EXPECT_GT(w.level->roadCount(), 300);
    EXPECT_LE(second, first + first / 10);
}

float SilhouetteTheta(const Transform& t) {
    // The figure's head (its up) lies on the ground at the drawn angle.
    const Vector3 head = t.up();
    float theta = std::atan2(-head.x, head.z) * kRadToDeg;
    return theta < -90 ? theta + 360 : theta;
}

TEST(LevelGeneratorTest, DeathPointsGetOneSilhouetteEachAtTheNextReset) {
    GeneratorWorld w;
    w.StartLevel();
    w.level->AddGrandMaDeathPoint(Vector3(30, 0.7f, 1.5f), MoveDirection::FromLeft);
    EXPECT_TRUE(w.level->silhouettes().empty()) << "nothing drawn at once";
    w.level->ResetLevel();
    w.level->AddGrandMaDeathPoint(Vector3(55, 0.7f, -2), MoveDirection::FromRight);
    w.level->ResetLevel();
    w.level->ResetLevel();
    const auto& marks = w.level->silhouettes();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->transform().position(), Vector3(30, 0.01f, 1.5f));
    EXPECT_EQ(marks[1]->transform().position(), Vector3(55, 0.01f, -2));
    EXPECT_EQ(marks[0]->transform().parent(), nullptr);

    for (int i = 0; i < 60; ++i) {
        w.level->AddGrandMaDeathPoint(Vector3(static_cast<float>(i), 0, 0),
                                      i % 2 ? MoveDirection::FromLeft : MoveDirection::FromRight);
    }
    w.level->ResetLevel();
    ASSERT_EQ(marks.size(), 62u);
    float leftLow = 999, leftHigh = -999, rightLow = 999, rightHigh = -999;
    for (size_t i = 0; i < marks.size(); ++i) {
        const float theta = SilhouetteTheta(marks[i]->transform());
        EXPECT_NEAR(marks[i]->transform().up().y, 0.0f, 1e-4f) << "lying flat";
        if (w.level->GrandMaDeathPoints[i].carMoveDirection == MoveDirection::FromLeft) {
            leftLow = std::min(leftLow, theta);
            leftHigh = std::max(leftHigh, theta);
        } else {
            rightLow = std::min(rightLow, theta);
            rightHigh = std::max(rightHigh, theta);
        }
    }
    EXPECT_GE(leftLow, 120 - 1e-3f);
    EXPECT_LE(leftHigh, 240 + 1e-3f);
    EXPECT_GE(rightLow, -60 - 1e-3f);
    EXPECT_LE(rightHigh, 60 + 1e-3f);
    EXPECT_GT(leftHigh - leftLow, 60.0f);
    EXPECT_GT(rightHigh - rightLow, 60.0f);
}

TEST(LevelGeneratorTest, BestDistanceMarkerOnlyBeyondFifty) {
    GeneratorWorld w;
    w.grandMa->setPosition(Vector3(3, 0, 1));
    w.StartLevel();
    GameObject& marker = *w.level->RecordDistanceObject;
    w.score->bestDistance = 50;
    w.level->DrawBestDistance();
    EXPECT_FALSE(marker.activeSelf());
    EXPECT_EQ(marker.transform().position(), Vector3(0, 0, 0));
    EXPECT_EQ(w.label->text, "BEST {BestDistance}");

    w.score->bestDistance = 72.46f;
    w.level->DrawBestDistance();
    EXPECT_TRUE(marker.activeSelf());
    std::string eight = "BEST 72.5";
    for (int i = 1; i < 8; ++i) {
        eight += "   BEST 72.5";
    }
    EXPECT_EQ(w.label->text, eight);

    // The start is the grandma's position before her first frame, whatever she did since.
    w.score->bestDistance = 120;
    w.grandMa->setPosition(Vector3(80, 0, 0));
    w.level->DrawBestDistance();
    EXPECT_NE(w.label->text.find("BEST 120.0   BEST 120.0"), std::string::npos);
}

// With a localized template on the label, the marker reads it, and a new language rewrites the
// label at once with the same best distance.
TEST(LevelGeneratorTest, BestDistanceMarkerFollowsItsLocalizedTemplate) {
    GeneratorWorld w;
    auto* parameters = w.label->gameObject().AddComponent<TextFieldParameters>();
    parameters->TextForLocalizationValue = "BEST {BestDistance} m";
    w.StartLevel();
    w.score->bestDistance = 72.46f;
    w.level->DrawBestDistance();
    EXPECT_EQ(w.label->text.substr(0, 18), "BEST 72.5 m   BEST");
    parameters->SetTextForLocalization("РЕКОРД {BestDistance} м");
    EXPECT_EQ(w.label->text.find("BEST"), std::string::npos);
    EXPECT_NE(w.label->text.find("РЕКОРД 72.5 м   РЕКОРД 72.5 м"), std::string::npos);
    EXPECT_EQ(parameters->TextForLocalizationValue, "РЕКОРД {BestDistance} м");
}

// Every rebuild of the level also prepares the start platform for the location then current:
// the configured platform, or the one in the scene when none is configured.
TEST(LevelGeneratorTest, ResetsAndLocationChangesPrepareTheStartPlatform) {
    for (const bool configured : {true, false}) {
        SCOPED_TRACE(configured);
        GeneratorWorld w;
        GameObject& platformObject = w.scene.CreateObject("StartPlatform");
        GameObject& locations = w.scene.CreateObject("Locations", &platformObject.transform());
        GameObject& basic = w.scene.CreateObject("Basic", &locations.transform());
        GameObject& snow = w.scene.CreateObject("Christmas", &locations.transform());
        platformObject.AddComponent<StartPlatformController>();
        if (configured) {
            w.level->StartPlatform = &platformObject;
        }
        w.StartLevel();
        EXPECT_TRUE(basic.activeSelf());
        EXPECT_FALSE(snow.activeSelf());

        w.characters->CurrentLocationName = "Christmas";
        w.level->RefreshLevelByNewLocation();
        EXPECT_FALSE(basic.activeSelf());
        EXPECT_TRUE(snow.activeSelf());
        EXPECT_EQ(w.level->builtLocationName(), "Christmas");

        w.characters->CurrentLocationName = "Basic";
        w.level->ResetLevel();
        EXPECT_TRUE(basic.activeSelf());
        EXPECT_FALSE(snow.activeSelf());
    }
}

// The same seed gives the same level and the same traffic.
TEST(LevelGeneratorTest, SameSeedSameRowsAndSpawns) {
    auto run = [](uint32_t seed) {
        GeneratorWorld w;
        Random::InitState(seed);
        w.StartLevel();
        uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](int64_t v) {
            for (int b = 0; b < 8; ++b) {
                hash = (hash ^ static_cast<uint64_t>((v >> (8 * b)) & 0xff)) * 1099511628211ull;
            }
        };
        std::set<const GameObject*> seen;
        for (int f = 0; f < 60 * 30; ++f) {
            w.grandMa->setPosition(w.grandMa->position() + Vector3(0.05f, 0, 0));
            w.Frame();
            for (const auto& row : w.level->RoadsList) {
                auto* road = row->gameObject().GetComponent<RoadController>();
                if (!road || !row->gameObject().activeSelf()) {
                    continue;
                }
                for (Transform* c : road->CarsParent->children()) {
                    if (seen.insert(&c->gameObject()).second) {
                        mix(f);
                        mix(std::lround(c->position().x * 10));
                        mix(std::lround(c->position().z));
                        mix(static_cast<int>(
                            c->gameObject().GetComponent<CarController>()->carDirection));
                    }
                }
            }
            // Cars come back from the pool: forget those given back.
            std::erase_if(seen, [](const GameObject* g) { return !g->activeInHierarchy(); });
        }
        w.level->GetTypeLineOfRoadByIndex(199);
        for (int i = 0; i < 200; ++i) {
            mix(static_cast<int>(w.level->TypeLineOfRoadList[static_cast<size_t>(i)]));
        }
        return hash;
    };
    const uint64_t first = run(2024);
    EXPECT_EQ(first, run(2024));
    EXPECT_NE(first, run(2025));
    // Pinned: a change in what the level or the traffic draws from the shared generator, or in
    // which order, changes it; re-pin only for such a deliberate change.
    EXPECT_EQ(first, 11239302451595126931ull);
}

}  // namespace
}  // namespace vm
