#pragma once
// The player's numbers: the account's score and coins, the current run's score, coins and
// distance, the best distance, the running combo and the quests a run can complete; and the
// heads-up score and combo labels' little animations.

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

class CarController;
class DemolitionEnviromentController;

// A quest is complete when the run's score, coins and combo all reach its thresholds at once.
struct QuestByScoreParameters {
    VM_RECORD(QuestByScoreParameters)

    std::string NameQuest;
    int ScorePerGame = 0;
    int CoinsPerGame = 0;
    int Combo = 0;
};

class ScoreManager : public Behaviour {
    VM_COMPONENT(ScoreManager, Behaviour)

  public:
    static ScoreManager* instance() { return instance_.get(); }

    static constexpr const char* kQuestUnlockCookie = "Unlock_Character=ID_Cookie";

    int score = 0;
    int scorePerGame = 0;
    Ref<Text> scoreText;
    float distance = 0.0f;
    float bestDistance = 0.0f;
    int coins = 0;
    int coinsPerGame = 0;
    int coinsRewardPerGame = 0;
    float comboTime = 2.0f;
    float currentComboTime = 0.0f;
    int currentCombo = 0;
    int CurrentScoreToCombo = 0;
    Ref<Text> comboText;
    // Its text is the localized combo word (a LocalizeStringEvent on its object writes it).
    Ref<Text> comboTextLocalized;

    void AddScore(int amount);
    // AddScore for a hit at a place in the world; a credited one is announced as a hit scored.
    void AddScoreAt(int amount, const Vector3& worldPosition);
    void AddComboByBrokeCar(CarController* car);
    void AddComboByBrokeDemolitionEnviroment(CarController* car,
                                             DemolitionEnviromentController* object);
    void AddCombo();
    void AddCoin();
    void AddRewardedCoins(int pCoins);
    void RemoveCoins(int pCoins);
    void SetDistance(float pDistance);
    void SaveGameResultScore();
    void ResetGameScore();
    void PrepareScoreOnStartGame();
    void RefreshScore();

    bool isComboRunning() const { return isComboActive; }
    size_t comboedObjectCount() const { return comboedCars.size() + comboedDemolitionEnv.size(); }
    const std::vector<QuestByScoreParameters>& openQuests() const {
        return listQuestByScoreForGame;
    }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void RefreshCombo();
    void ResetCombo();
    void OnComboEnded();
    void ClearComboState();
    void PrepareQuestsForGame();
    void CheckChangeScoreToCompleteQuest();
    void CompleteQuestByScore(const std::string& pNameQuest);
    std::string ComboWord() const;
    // True when this car was new to the running combo.
    bool CountCar(CarController* car);

    static Ref<ScoreManager> instance_;

    bool isPlayedAddScoreAnimation = false;
    bool isComboActive = false;
    bool playAnimationUIScore = true;
    std::vector<Ref<CarController>> comboedCars;
    std::vector<Ref<DemolitionEnviromentController>> comboedDemolitionEnv;
    std::vector<QuestByScoreParameters> listQuestByScoreForGame;
};

}  // namespace vm
