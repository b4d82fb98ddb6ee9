// The shipped level: the generator on the manager object is configured with every row, every
// row template is built the way the generator and the road code place and run it, and both
// locations have their own look on every row, tile and tunnel piece.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/content_loader.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "level/LevelLineController.h"
#include "level/RoadController.h"
#include "level/RoadExitTrigger.h"
#include "level/RowGeometry.h"
#include "platform/audio.h"
#include "platform/localization.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "ui/TextFieldParameters.h"

namespace vm {
namespace {

const char* const kLocations[] = {"Basic", "Christmas"};

bool Inside(const Transform* t, const GameObject& root) {
    return t && (&t->gameObject() == &root || t->IsChildOf(&root.transform()));
}

int Renderers(const GameObject& root) {
    std::vector<MeshRenderer*> out;
    root.GetComponentsInChildren(out, true);
    return static_cast<int>(out.size());
}

bool HasUnlitRenderer(const GameObject& root) {
    std::vector<MeshRenderer*> out;
    root.GetComponentsInChildren(out, true);
    for (const MeshRenderer* r : out) {
        for (const MaterialPtr& m : r->sharedMaterials) {
            if (m && !m->lit) {
                return true;
            }
        }
    }
    return false;
}

class ShippedLevel : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ContentLoader::LoadDirectory(scene, VM_SOURCE_DIR "/content", error)) << error;
        for (GameObject* go : scene.roots()) {
            if (auto* g = go->GetComponent<LevelGenerator>()) {
                level = g;
            }
        }
        ASSERT_NE(level, nullptr);
    }
    void TearDown() override {
        AudioClip::SetContentRoot("");
        Sprite::SetContentFolder("");
    }

    // The "Locations" child with one child per location, only "Basic" shown as written; the
    // Christmas one re-dresses the piece (road rows are dressed by their tiles instead), and
    // some pieces show their Basic look there too.
    static void ExpectLocationLooks(const GameObject& piece, bool bothDressed,
                                    bool christmasDressed = true) {
        SCOPED_TRACE(piece.name());
        Transform* locations = piece.transform().Find("Locations");
        ASSERT_NE(locations, nullptr);
        EXPECT_EQ(locations->parent(), &piece.transform());
        for (const char* name : kLocations) {
            Transform* child = locations->Find(name);
            ASSERT_NE(child, nullptr) << name;
            EXPECT_EQ(child->gameObject().activeSelf(), std::string(name) == "Basic") << name;
        }
        if (christmasDressed) {
            EXPECT_GT(Renderers(locations->Find("Christmas")->gameObject()), 0)
                << "no Christmas look";
        }
        if (bothDressed) {
            EXPECT_GT(Renderers(locations->Find("Basic")->gameObject()), 0) << "no Basic look";
        }
    }

    // Every row: a solid box collider on the root whose x size is the width and whose top lies
    // at or below the surface, and a line controller.
    static float ExpectRow(const GameObject& row) {
        SCOPED_TRACE(row.name());
        auto* box = row.GetComponent<BoxCollider>();
        EXPECT_NE(box, nullptr) << "no box collider on the root";
        EXPECT_NE(row.GetComponent<LevelLineController>(), nullptr);
        float width = 0;
        EXPECT_TRUE(RowWidth(row, width));
        if (box) {
            EXPECT_FALSE(box->isTrigger);
            EXPECT_FLOAT_EQ(width, box->size.x);
            EXPECT_LE(box->center.y + box->size.y / 2, 0.0f) << "traffic would rub on the row";
            EXPECT_GE(box->size.z, 140.0f) << "shorter than the road it carries";
        }
        ExpectLocationLooks(row, false, !row.GetComponent<RoadController>());
        return width;
    }

    Scene scene;
    LevelGenerator* level = nullptr;
};

TEST_F(ShippedLevel, TheGeneratorIsConfiguredOnTheManager) {
    EXPECT_NE(level->gameObject().GetComponent<GameManager>(), nullptr);
    for (const Ref<GameObject>* row : {&level->Road, &level->RoadBikes, &level->Sidewalk,
                                       &level->Grasswalk, &level->GrasswalkThin}) {
        ASSERT_TRUE(*row);
        EXPECT_TRUE(row->get()->isTemplate()) << row->get()->name();
    }
    EXPECT_EQ(level->startRoadCount, 5);
    for (const Ref<Transform>* parent :
         {&level->RoadParent, &level->SidewalkParent, &level->GrasswalkParent}) {
        ASSERT_TRUE(*parent);
        EXPECT_FALSE(parent->get()->gameObject().isTemplate());
    }
    ASSERT_TRUE(level->player);
    EXPECT_EQ(level->player->gameObject().tag(), "Player");
    ASSERT_TRUE(level->grandMa);
    EXPECT_EQ(level->grandMa->gameObject().tag(), "GrandMa");
    // The first row starts past the grandma's start, in front of her.
    EXPECT_GT(level->startPosition.x, level->grandMa->position().x);

    // The charcoal grandma: something to see, nothing to bump into.
    ASSERT_TRUE(level->charcoalSiluettePrefab);
    EXPECT_GT(Renderers(*level->charcoalSiluettePrefab), 0);
    std::vector<Collider*> colliders;
    level->charcoalSiluettePrefab->GetComponentsInChildren(colliders, true);
    EXPECT_TRUE(colliders.empty());

    // The best-distance marker waits hidden with a 3D label that has the placeholder.
    ASSERT_TRUE(level->RecordDistanceObject);
    EXPECT_FALSE(level->RecordDistanceObject->activeSelf());
    auto* label = level->RecordDistanceObject->GetComponentInChildren<TextMesh>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->text.find("{BestDistance}"), std::string::npos);
    // Its template comes from the string tables, in every language its own, with the placeholder.
    auto* parameters = label->GetComponent<TextFieldParameters>();
    ASSERT_NE(parameters, nullptr);
    auto* binding = label->GetComponent<LocalizeStringEvent>();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->target.get(), parameters);
    EXPECT_EQ(binding->targetMember, "TextForLocalization");
    Localization::SetContentDirectory(VM_SOURCE_DIR "/content");
    std::set<std::string> templates;
    for (const Locale& locale : Localization::AvailableLocales()) {
        Localization::SetSelectedLocale(locale);
        const std::string text = binding->stringReference.GetLocalizedString();
        EXPECT_NE(text.find("{BestDistance}"), std::string::npos) << locale.code;
        templates.insert(text);
    }
    EXPECT_EQ(templates.size(), Localization::AvailableLocales().size());
    Localization::SetSelectedLocale(*Localization::FindLocaleByCode("en"));

    // At least two milestones, further and further, each a row with its own map icon.
    ASSERT_GE(level->ListOfExtraGrasswalks.size(), 2u);
    float last = 0;
    std::set<const GameObject*> milestones;
    for (const ExtraGrassWalkData& m : level->ListOfExtraGrasswalks) {
        EXPECT_GT(m.DistanceForCreate, last);
        last = m.DistanceForCreate;
        ASSERT_TRUE(m.ExtraGrasswalkPrefab);
        EXPECT_TRUE(milestones.insert(m.ExtraGrasswalkPrefab.get()).second);
        ExpectRow(*m.ExtraGrasswalkPrefab);
        ExpectLocationLooks(*m.ExtraGrasswalkPrefab, true);
        ASSERT_NE(m.MapIcon, nullptr) << m.ExtraGrasswalkPrefab->name();
        ASSERT_NE(m.MapIcon->texture, nullptr);
        EXPECT_GE(m.MapIcon->texture->width(), 32);
    }
}

TEST_F(ShippedLevel, EveryRowCanBePlaced) {
    for (GameObject* row :
         {level->Sidewalk.get(), level->Grasswalk.get(), level->GrasswalkThin.get(),
          level->Road.get(), level->RoadBikes.get()}) {
        const float width = ExpectRow(*row);
        EXPECT_GE(width, 2.0f) << row->name();
        EXPECT_LE(width, 16.0f) << row->name();
        const bool road = row == level->Road.get() || row == level->RoadBikes.get();
        EXPECT_EQ(row->GetComponent<RoadController>() != nullptr, road) << row->name();
    }
    // A thin strip is thinner than a grass strip.
    float thin = 0;
    float grass = 0;
    RowWidth(*level->GrasswalkThin, thin);
    RowWidth(*level->Grasswalk, grass);
    EXPECT_LT(thin, grass);
}

TEST_F(ShippedLevel, RoadRowsHaveLanesTilesTunnelsSignsAndExits) {
    struct Case {
        GameObject* row;
        TypePoolingObjects kind;
    };
    for (const Case& c : {Case{level->Road.get(), TypePoolingObjects::Car},
                          Case{level->RoadBikes.get(), TypePoolingObjects::Bike}}) {
        SCOPED_TRACE(c.row->name());
        auto* road = c.row->GetComponent<RoadController>();
        ASSERT_NE(road, nullptr);
        EXPECT_EQ(road->typePoolingObjects, c.kind);
        ASSERT_TRUE(road->CarsParent);
        EXPECT_TRUE(Inside(road->CarsParent.get(), *c.row));
        EXPECT_EQ(road->CarsParent->childCount(), 0u);

        // Two lanes, each with a start on both sides: traffic from the left starts at +z and
        // drives toward -z, traffic from the right the other way; both start beyond the tiles
        // (inside the tunnels).
        std::vector<Transform*> spawns;
        std::set<float> laneX;
        for (const Lane* lane : {&road->FirstLane, &road->SecondLane}) {
            ASSERT_TRUE(lane->LeftSpawn && lane->RightSpawn);
            EXPECT_TRUE(Inside(lane->LeftSpawn.get(), *c.row));
            EXPECT_TRUE(Inside(lane->RightSpawn.get(), *c.row));
            const Vector3 left =
                c.row->transform().InverseTransformPoint(lane->LeftSpawn->position());
            const Vector3 right =
                c.row->transform().InverseTransformPoint(lane->RightSpawn->position());
            EXPECT_GT(left.z, 70.0f);
            EXPECT_LT(right.z, -70.0f);
            EXPECT_FLOAT_EQ(left.x, right.x) << "a lane is straight";
            laneX.insert(left.x);
            spawns.push_back(lane->LeftSpawn.get());
            spawns.push_back(lane->RightSpawn.get());
        }
        ASSERT_EQ(laneX.size(), 2u) << "two lanes side by side";
        float width = 0;
        RowWidth(*c.row, width);
        for (float x : laneX) {
            EXPECT_LT(std::fabs(x), width / 2) << "a lane outside its road";
        }

        // An exit at each end, beyond every start, so that a new vehicle never leaves at once
        // and every vehicle reaches the exit of its direction.
        std::vector<RoadExitTrigger*> exits;
        c.row->GetComponentsInChildren(exits, true);
        bool nearEnd = false;
        bool farEnd = false;
        for (RoadExitTrigger* exit : exits) {
            auto* box = exit->gameObject().GetComponent<BoxCollider>();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isTrigger);
            EXPECT_GE(box->size.x, width - 1e-3f) << "both lanes end in it";
            const float z = exit->transform().localPosition().z + box->center.z;
            const float inner = std::fabs(z) - box->size.z / 2;
            for (Transform* s : spawns) {
                const Vector3 p = c.row->transform().InverseTransformPoint(s->position());
                if ((p.z > 0) == (z > 0)) {
                    EXPECT_GT(inner, std::fabs(p.z)) << "an exit reaches " << s->name();
                }
            }
            nearEnd = nearEnd || z < 0;
            farEnd = farEnd || z > 0;
        }
        EXPECT_TRUE(nearEnd && farEnd);

        // Tile sets by speed class and the bike set; a tunnel piece and a sign.
        ASSERT_GE(road->prefabRoadElementsList.size(), 4u);
        for (const RoadElement& set : road->prefabRoadElementsList) {
            ASSERT_FALSE(set.RoadElementContent.empty());
            for (const Ref<GameObject>& tile : set.RoadElementContent) {
                ASSERT_TRUE(tile);
                ExpectLocationLooks(*tile, false);
                EXPECT_GT(Renderers(*tile), 1);
                std::vector<Collider*> colliders;
                tile->GetComponentsInChildren(colliders, true);
                EXPECT_TRUE(colliders.empty()) << "the row's box carries the traffic";
            }
        }
        ASSERT_TRUE(road->prefabRoadTunnel);
        ExpectLocationLooks(*road->prefabRoadTunnel, true);
        // Christmas hangs lights at the tunnel mouths.
        EXPECT_TRUE(HasUnlitRenderer(
            road->prefabRoadTunnel->transform().Find("Locations/Christmas")->gameObject()));
        ASSERT_TRUE(road->prefabArrowSign);
        EXPECT_GT(Renderers(*road->prefabArrowSign), 0);
        EXPECT_GE(road->countTunnelSection, 1);

        // Decorations for both locations, each a template with something to see.
        for (const char* name : kLocations) {
            const LocationRoadModifierElement* entry = nullptr;
            for (const auto& e : road->LocationRoadModifierObjectsList) {
                if (e.LocationName == name && !entry) {
                    entry = &e;
                }
            }
            ASSERT_NE(entry, nullptr) << name;
            ASSERT_FALSE(entry->RoadModifierContent.empty()) << name;
            for (const RoadModifierElement& d : entry->RoadModifierContent) {
                ASSERT_TRUE(d.prefab);
                EXPECT_GT(Renderers(*d.prefab), 0);
                EXPECT_GE(d.MaxDownscaleKoef, 1);
            }
        }
        EXPECT_GE(road->MaxCountRandomModifyElementsOnTile, 2);
        EXPECT_GE(road->ModifyEachNumberOfTile, 1);
    }
}

}  // namespace
}  // namespace vm
