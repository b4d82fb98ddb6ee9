/*
 * Keeps score and coins as totals and per run, along with the distance and the combo. Cars and
 * objects reported to the combo gather their points in CurrentScoreToCombo, and each new one
 * restarts the combo timer; when it runs out, Update pays the sum through AddScore. Score and
 * combo steps count only in the Playing state. Changes to score, combo and collected coins are
 * each followed by a check of the run's quests. Preparing or resetting a run discards an open
 * combo without paying it.
 */
#include "scoring/ScoreManager.h"

#include <algorithm>
#include <cmath>

#include "actors/CarController.h"
#include "core/GameTypes.h"
#include "core/RunEvents.h"
#include "core/Saturating.h"
#include "flow/GameManager.h"
#include "platform/culture.h"
#include "platform/random.h"
#include "platform/time.h"
#include "scoring/CharacterManager.h"
#include "world/DemolitionEnviromentController.h"

namespace vm {

Ref<ScoreManager> ScoreManager::instance_;

VM_REFLECT_RECORD(QuestByScoreParameters) {
    b.Field("NameQuest", &Self::NameQuest);
    b.Field("ScorePerGame", &Self::ScorePerGame);
    b.Field("CoinsPerGame", &Self::CoinsPerGame);
    b.Field("Combo", &Self::Combo);
}

VM_REFLECT(ScoreManager) {
    b.State("score", &Self::score);
    b.State("scorePerGame", &Self::scorePerGame);
    b.Field("scoreText", &Self::scoreText);
    b.State("distance", &Self::distance);
    b.State("bestDistance", &Self::bestDistance);
    b.State("coins", &Self::coins);
    b.State("coinsPerGame", &Self::coinsPerGame);
    b.State("coinsRewardPerGame", &Self::coinsRewardPerGame);
    b.Field("comboTime", &Self::comboTime);
    b.State("currentComboTime", &Self::currentComboTime);
    b.State("currentCombo", &Self::currentCombo);
    b.State("CurrentScoreToCombo", &Self::CurrentScoreToCombo);
    b.Field("comboText", &Self::comboText);
    b.Field("comboTextLocalized", &Self::comboTextLocalized);
    b.State("isPlayedAddScoreAnimation", &Self::isPlayedAddScoreAnimation);
    b.State("isComboActive", &Self::isComboActive);
    b.State("playAnimationUIScore", &Self::playAnimationUIScore);
    b.State("comboedCars", &Self::comboedCars);
    b.State("comboedDemolitionEnv", &Self::comboedDemolitionEnv);
    b.State("listQuestByScoreForGame", &Self::listQuestByScoreForGame);
    b.Operation("AddScore", &Self::AddScore);
    b.Operation("AddCombo", &Self::AddCombo);
    b.Operation("AddCoin", &Self::AddCoin);
    b.Operation("AddRewardedCoins", &Self::AddRewardedCoins);
    b.Operation("RemoveCoins", &Self::RemoveCoins);
    b.Operation("SetDistance", &Self::SetDistance);
    b.Operation("SaveGameResultScore", &Self::SaveGameResultScore);
    b.Operation("ResetGameScore", &Self::ResetGameScore);
    b.Operation("PrepareScoreOnStartGame", &Self::PrepareScoreOnStartGame);
    b.Operation("RefreshScore", &Self::RefreshScore);
    b.Operation("AddComboByBrokeCar", &Self::AddComboByBrokeCar);
    b.Operation("AddComboByBrokeDemolitionEnviroment", &Self::AddComboByBrokeDemolitionEnviroment);
}

namespace {

// Without a GameManager no state matches, so score and combo steps are ignored then.
bool StateIs(GameState state) {
    GameManager* gm = GameManager::instance();
    return gm && gm->GameState() == state;
}

float ScoreRatio() {
    CharacterManager* cm = CharacterManager::instance();
    return cm ? cm->CurrentCharacterAddPowerScoreRatio : 1.0f;
}

// Moves a scale toward 1 by a frame's share of the remaining difference.
Vector3 EaseScaleToOne(const Vector3& scale, float deltaTime) {
    // The clamp keeps a long frame from overshooting. At 0.02 s the share is 0.3, so a scale of 2
    // becomes 1.7; from 1/15 s upward the share is 1 and the scale lands on 1 at once.
    const float t = std::clamp(deltaTime * 15.0f, 0.0f, 1.0f);
    return scale + (Vector3(1, 1, 1) - scale) * t;
}

}  // namespace

void ScoreManager::Awake() {
    instance_ = this;
}

void ScoreManager::OnDestroy() {
    if (instance_ == this) {
        instance_.reset();
    }
}

void ScoreManager::Start() {
    RefreshScore();
    ResetCombo();
}

// Adds to the lifetime score and the run's score together. Outside Playing the amount is dropped,
// not kept for later.
void ScoreManager::AddScore(int amount) {
    if (!StateIs(GameState::Playing)) {
        return;
    }
    score = SaturatingAdd(score, amount);
    scorePerGame = SaturatingAdd(scorePerGame, amount);
    if (playAnimationUIScore && scoreText) {
        Transform& t = scoreText->transform();
        t.setLocalRotation(EulerToQuaternion(Vector3(0, 0, Random::Range(-20.0f, -10.0f))));
        // Multiplies the current scale, so hits in quick succession build up: two hits of 1.5
        // before the next frame give 2.25. Update eases it back.
        t.setLocalScale(t.localScale() * Random::Range(1.25f, 2.0f));
        isPlayedAddScoreAnimation = true;
    }
    RefreshScore();
    CheckChangeScoreToCompleteQuest();
}

void ScoreManager::AddScoreAt(int amount, const Vector3& worldPosition) {
    // Uses the same state test as AddScore, and takes it beforehand, so the event goes out only
    // for an amount that was really added. Combo payouts call AddScore directly and raise no such
    // event.
    const bool credited = amount > 0 && StateIs(GameState::Playing);
    AddScore(amount);
    if (credited) {
        RunEvents::HitScored.Invoke(amount, worldPosition);
    }
}

void ScoreManager::RefreshScore() {
    // Shows the lifetime score before a run and the run's score otherwise. The second test is
    // needed because StateIs is false without a GameManager.
    const bool prepare = StateIs(GameState::Prepare) || !GameManager::instance();
    if (Text* label = scoreText.get()) {
        label->text = Culture::FormatInteger(prepare ? score : scorePerGame);
    }
}

// Returns true only the first time a car is seen in the current combo, and then adds its points to
// the pending sum. The game state is not checked here, so points can gather outside a run as well.
bool ScoreManager::CountCar(CarController* car) {
    if (!car) {
        return false;
    }
    for (const Ref<CarController>& c : comboedCars) {
        if (c.get() == car) {
            return false;
        }
    }
    // Handles of cars destroyed since they were counted read none; they can never match again.
    std::erase_if(comboedCars, [](const Ref<CarController>& c) { return !c; });
    comboedCars.emplace_back(car);
    CurrentScoreToCombo =
        SaturatingAdd(CurrentScoreToCombo, ScoreOfBrokenObject(car->scoreToAdd, ScoreRatio()));
    return true;
}

// Hitting the same car again in one combo neither raises the count nor restarts the timer.
void ScoreManager::AddComboByBrokeCar(CarController* car) {
    if (CountCar(car)) {
        AddCombo();
    }
}

// The car and the object count separately: when both are new, a combo of 3 goes to 5. A car
// already counted does not stop the object from counting, and a null object still leaves the car
// counted.
void ScoreManager::AddComboByBrokeDemolitionEnviroment(CarController* car,
                                                       DemolitionEnviromentController* object) {
    AddComboByBrokeCar(car);
    if (!object) {
        return;
    }
    for (const Ref<DemolitionEnviromentController>& o : comboedDemolitionEnv) {
        if (o.get() == object) {
            return;
        }
    }
    std::erase_if(comboedDemolitionEnv,
                  [](const Ref<DemolitionEnviromentController>& o) { return !o; });
    comboedDemolitionEnv.emplace_back(object);
    CurrentScoreToCombo =
        SaturatingAdd(CurrentScoreToCombo, ScoreOfBrokenObject(object->scoreToAdd, ScoreRatio()));
    AddCombo();
}

// Each step refills the whole time window instead of adding to what is left of it.
void ScoreManager::AddCombo() {
    if (!StateIs(GameState::Playing)) {
        return;
    }
    currentComboTime = comboTime;
    currentCombo = SaturatingAdd(currentCombo, 1);
    if (playAnimationUIScore && comboText) {
        comboText->gameObject().SetActive(true);
        Transform& t = comboText->transform();
        t.setLocalScale(t.localScale() * Random::Range(1.5f, 2.0f));
    }
    isComboActive = true;
    RefreshCombo();
    CheckChangeScoreToCompleteQuest();
}

std::string ScoreManager::ComboWord() const {
    return comboTextLocalized ? comboTextLocalized->text : std::string();
}

void ScoreManager::RefreshCombo() {
    // U+0425, the Cyrillic capital Ha: it reads as an X in both languages.
    if (Text* label = comboText.get()) {
        label->text = ComboWord() + " \xD0\xA5" + Culture::FormatInteger(currentCombo);
    }
}

void ScoreManager::Update() {
    const float dt = Time::deltaTime();
    if (isPlayedAddScoreAnimation) {
        if (Text* label = scoreText.get()) {
            Transform& t = label->transform();
            // Quaternion(1, 0, 0, 0) is the identity, so the tilt given by AddScore turns back to
            // upright. The share is capped at 1 for long frames.
            t.setLocalRotation(
                glm::slerp(t.localRotation(), Quaternion(1, 0, 0, 0), std::min(dt * 10.0f, 1.0f)));
            t.setLocalScale(EaseScaleToOne(t.localScale(), dt));
            // The absolute value is needed because a quaternion and its negative describe the same
            // rotation. Easing only approaches its target, so the animation ends once both rest
            // differences are tiny; for the scale that is a distance below 0.00001.
            const float dot = std::abs(glm::dot(t.localRotation(), Quaternion(1, 0, 0, 0)));
            const Vector3 d = t.localScale() - Vector3(1, 1, 1);
            if (dot > 0.999999f && glm::dot(d, d) < 1e-10f) {
                isPlayedAddScoreAnimation = false;
            }
        } else {
            isPlayedAddScoreAnimation = false;
        }
    }
    if (isComboActive) {
        if (Text* label = comboText.get()) {
            label->transform().setLocalScale(EaseScaleToOne(label->transform().localScale(), dt));
        }
        // The time is tested before it is reduced, so the combo ends on the frame after it reaches
        // zero. With 1 s left and frames of 0.5 s, the third frame ends it.
        if (currentComboTime > 0.0f) {
            currentComboTime -= dt;
        } else {
            ResetCombo();
        }
    }
}

void ScoreManager::ResetCombo() {
    // Must run before the two resets: it pays out CurrentScoreToCombo, and the quest check inside
    // AddScore still has to see the combo count that was reached.
    OnComboEnded();
    currentCombo = 0;
    CurrentScoreToCombo = 0;
}

void ScoreManager::OnComboEnded() {
    // AddScore ignores the sum outside Playing, and ResetCombo then zeroes it, so a combo that
    // ends there is lost. Emptying the lists lets the same car or object count again in the next
    // combo.
    AddScore(CurrentScoreToCombo);
    comboedCars.clear();
    comboedDemolitionEnv.clear();
    if (comboText) {
        comboText->gameObject().SetActive(false);
    }
    isComboActive = false;
}

// Unlike ResetCombo, this throws the pending points away instead of paying them out.
void ScoreManager::ClearComboState() {
    // Traffic crashes on the main screen gather score and objects while no combo can run; none
    // of that belongs to the run about to start.
    comboedCars.clear();
    comboedDemolitionEnv.clear();
    currentCombo = 0;
    CurrentScoreToCombo = 0;
    currentComboTime = 0.0f;
    isComboActive = false;
    if (comboText) {
        comboText->gameObject().SetActive(false);
    }
}

void ScoreManager::AddCoin() {
    coins = SaturatingAdd(coins, 1);
    coinsPerGame = SaturatingAdd(coinsPerGame, 1);
    RunEvents::CoinsChanged.Invoke(coins);
    CheckChangeScoreToCompleteQuest();
}

// Rewarded coins have their own run counter, so they do not help a quest that asks for coins
// collected in the run.
void ScoreManager::AddRewardedCoins(int pCoins) {
    coins = SaturatingAdd(coins, pCoins);
    coinsRewardPerGame = SaturatingAdd(coinsRewardPerGame, pCoins);
    RunEvents::CoinsChanged.Invoke(coins);
}

void ScoreManager::RemoveCoins(int pCoins) {
    // The balance stops at zero: taking 50 from 30 leaves 0. The caller gets no sign that the
    // coins fell short.
    coins = std::max(0, SaturatingSub(coins, pCoins));
    RunEvents::CoinsChanged.Invoke(coins);
}

void ScoreManager::SetDistance(float pDistance) {
    distance = pDistance;
    RunEvents::DistanceChanged.Invoke(pDistance);
}

// SetDistance never touches the record, so this has to run before the next run overwrites
// `distance`.
void ScoreManager::SaveGameResultScore() {
    if (distance > bestDistance) {
        bestDistance = distance;
    }
}

// Clears what belongs to the run; the lifetime score, the coin balance and both distances stay.
void ScoreManager::ResetGameScore() {
    scorePerGame = 0;
    coinsPerGame = 0;
    coinsRewardPerGame = 0;
    ClearComboState();
    RefreshScore();
    RunEvents::ScoresReset.Invoke();
}

// Leaves the run's score and coin counters as they are; zeroing those is the work of
// ResetGameScore.
void ScoreManager::PrepareScoreOnStartGame() {
    ClearComboState();
    RefreshScore();
    PrepareQuestsForGame();
}

void ScoreManager::PrepareQuestsForGame() {
    listQuestByScoreForGame.clear();
    CharacterManager* cm = CharacterManager::instance();
    GameManager* gm = GameManager::instance();
    if (cm && gm && cm->CurrentCharacterID == "ID_ChristmasDeer" &&
        !gm->isCharacterUnlockedByID("ID_Cookie")) {
        // Asks for a combo of 20 with no minimum for score or coins. It is offered only to the one
        // hero, and only while the reward is still locked.
        listQuestByScoreForGame.push_back({kQuestUnlockCookie, 0, 0, 20});
    }
}

void ScoreManager::CheckChangeScoreToCompleteQuest() {
    for (auto it = listQuestByScoreForGame.begin(); it != listQuestByScoreForGame.end(); ++it) {
        if (scorePerGame >= it->ScorePerGame && coinsPerGame >= it->CoinsPerGame &&
            currentCombo >= it->Combo) {
            // The name is copied because erasing destroys the element that holds it. The quest
            // leaves the list before it is completed, so a further check triggered by the
            // completion cannot finish it twice. The loop ends here since the iterator is no
            // longer valid; another quest that is also met waits for the next check.
            const std::string name = it->NameQuest;
            listQuestByScoreForGame.erase(it);
            CompleteQuestByScore(name);
            return;
        }
    }
}

void ScoreManager::CompleteQuestByScore(const std::string& pNameQuest) {
    if (pNameQuest != kQuestUnlockCookie) {
        return;
    }
    // Without a GameManager nothing is unlocked, yet the completion event below is still raised.
    if (GameManager* gm = GameManager::instance()) {
        gm->AddUnlockedCharacterByID("ID_Cookie", false);
        // Unlocked now, playable now: the allowance entry comes with the unlock, as with a
        // purchase, and reaches the file with the save at the end of this run.
        gm->AddCharactersFeaturesToListByCharacterID("ID_Cookie");
    }
    RunEvents::QuestCompleted.Invoke(pNameQuest);
}

}  // namespace vm
