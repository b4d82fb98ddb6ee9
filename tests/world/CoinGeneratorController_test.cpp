#include "world/CoinGeneratorController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content_loader.h"
#include "pickup_world.h"

namespace vm {
namespace {

using test::PickUpWorld;

// Every third game since launch: the first game (count 0), then 3 and 6. The generator keeps
// one coin, moved to a new spot of its square each time, and a coin taken in one game is there
// to take again when it shows once more.
TEST(CoinGeneratorControllerTest, EveryThirdGameShowsTheOneCoinSomewhereInItsSquare) {
    PickUpWorld w;
    GameObject& coinTemplate = w.scene.CreateTemplate("CoinT");
    auto* trigger = coinTemplate.AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    coinTemplate.AddComponent<CoinController>();
    GameObject& g = w.scene.CreateObject("Generator");
    g.transform().setPosition(Vector3(10, 0.5f, -4));
    auto* generator = g.AddComponent<CoinGeneratorController>();
    generator->prefabCoin = &coinTemplate;
    generator->generateCoinEachGame = 3;
    w.Frame();

    std::vector<int> shown;
    for (int game = 0; game <= 6; ++game) {
        ASSERT_EQ(GameManager::GameCount(), game);
        if (game > 0) {
            generator->PrepareCoin();
        }
        GameObject* coin = generator->coin();
        ASSERT_NE(coin, nullptr);
        EXPECT_EQ(g.transform().childCount(), 1u);
        const Vector3 p = coin->transform().position();
        EXPECT_LE(std::abs(p.x - 10), 1.0f);
        EXPECT_LE(std::abs(p.z + 4), 1.0f);
        EXPECT_FLOAT_EQ(p.y, 1.5f);
        if (coin->activeSelf()) {
            shown.push_back(game);
            w.Walk(w.player->gameObject(), p);
            EXPECT_FALSE(coin->activeSelf());
            w.Walk(w.player->gameObject(), Vector3(-20, 0, 0));
        }
        w.PlayRun(0.1f);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 3, 6}));
    EXPECT_EQ(w.score->coins, 3);
}

// A period below one game would divide by zero: the content is refused where it says so.
TEST(CoinGeneratorControllerTest, APeriodBelowOneIsAContentError) {
    Scene scene;
    std::string error;
    const ContentFile generator{"content/templates/Gen.json",
                                R"({"components": [{"type": "CoinGeneratorController",
                           "fields": {"generateCoinEachGame": 0}}]})"};
    EXPECT_FALSE(ContentLoader::Load(scene, {generator},
                                     {"content/scene.json", R"({"objects": []})"}, error));
    EXPECT_EQ(error,
              "content/templates/Gen.json: /components/0/fields/generateCoinEachGame: expected at "
              "least 1, got 0");
}

}  // namespace
}  // namespace vm
