#pragma once
// The flow tests' game world with the service managers added (analytics, game services, share),
// the stand-ins fresh and fast, and helpers to read what the stand-ins wrote.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../flow/game_world.h"
#include "engine/services/local_services.h"
#include "platform/services.h"
#include "services/AnalyticsManager.h"
#include "services/GameServicesManager.h"
#include "services/ShareManager.h"

namespace vm::test {

inline GeneralGameData AllowanceOf(int gamesLeft) {
    GeneralGameData d;
    d.SelectedCharacterID = "ID_Superman";
    d.NotNeedTraining = true;
    CharacterFeaturesToPlay e;
    e.CharacterID = "ID_Superman";
    e.GamesLeft = gamesLeft;
    e.MaximumGames = 10;
    e.MinutesToAddGame = 30;
    e.TimePlayToAddGame = kNow;
    d.CharacterFeaturesList.push_back(e);
    return d;
}

class ServicesWorld {
  public:
    explicit ServicesWorld(WorldOptions options = Defaults()) : w(std::move(options)) {
        GameObject& a = w.scene.CreateObject("Analytics");
        analytics = a.AddComponent<AnalyticsManager>();
        GameObject& g = w.scene.CreateObject("GameServices");
        gameServices = g.AddComponent<GameServicesManager>();
        GameObject& s = w.scene.CreateObject("Share");
        share = s.AddComponent<ShareManager>();
        // Sign-in and the analytics check answer within these frames.
        w.Seconds(0.5f);
    }

    static WorldOptions Defaults() {
        WorldOptions o;
        o.saved = AllowanceOf(10);
        o.primaryLoadSeconds = 0.1f;
        return o;
    }

    // analytics.jsonl, one parsed object a line.
    std::vector<nlohmann::ordered_json> Events() const {
        std::vector<nlohmann::ordered_json> out;
        const std::string text = ReadFileText(Paths::DataDirectory() / "analytics.jsonl");
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            out.push_back(nlohmann::ordered_json::parse(text.substr(start, end - start)));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }
    std::vector<nlohmann::ordered_json> Events(const std::string& name) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& e : Events()) {
            if (e["event"] == name) {
                out.push_back(e);
            }
        }
        return out;
    }

    // The boards of leaderboards.json (empty when there is no file).
    nlohmann::json Boards() const {
        const std::string text = ReadFileText(Paths::DataDirectory() / "leaderboards.json");
        if (text.empty()) {
            return nlohmann::json::object();
        }
        return nlohmann::json::parse(text)["leaderboards"];
    }

    // Start, play for `seconds`, knock the grandma down and wait for the game-over screen.
    void RunToGameOver(float seconds = 1.0f) {
        w.gm->StartIntro();
        w.gm->StartGame();
        w.Seconds(seconds);
        w.gm->GameOver();
        w.Seconds(1.6f);
    }

    GameWorld w;
    AnalyticsManager* analytics = nullptr;
    GameServicesManager* gameServices = nullptr;
    ShareManager* share = nullptr;
};

}  // namespace vm::test
