// The members scenario scripts and the inspector reach on the game's components: what content
// configures, and the run-time state the game keeps, which scripts read and set but content never
// holds and instantiating never copies. A member missing here is one a tester cannot reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/reflect.h"
#include "save/CharacterFeaturesToPlay.h"
#include "save/GeneralGameData.h"

namespace vm {
namespace {

// One row of the table: a component type and the member names to look up on it. Rows are checked
// independently of each other, so a type may have more than one, as DemolitionEnviromentController
// does.
struct ComponentMembers {
    // The key for TypeRegistry::Find, compared as text, so it has to match the registered name
    // letter for letter.
    std::string type;
    // A name belongs here if it is a field not marked as run-time, or if it is a property.
    // GrandMaController's increaseSpeedBoosterTime is listed here, while
    // increaseSpeedBoosterTimeRemaining is listed as state.
    std::vector<std::string> configured;  // fields read from content, or properties
    // A name belongs here only if it is a field carrying the runtime mark; a property does not
    // count. Dropping the mark from a field in the code fails the test just as removing the field
    // does.
    std::vector<std::string> state;       // run-time state
};

// The test asks the type registry only: it builds no scene and creates no component, so it checks
// that members are declared, not what they hold. It works in one direction. A listed name that is
// missing or has the wrong kind fails, but a member the code has and the table lacks goes
// unnoticed, so a new member has to be added here by hand to be covered.
TEST(MemberTables, EveryComponentAnswersItsConfigurationAndItsRunTimeState) {
    // Names stand exactly as the code registers them, odd spellings such as RoadElementLenght and
    // whatchedRewardedAdInLastGame included; changing the spelling on one side alone fails the
    // test. The kind belongs to the type and not to the name: startPosition is configured on
    // LevelGenerator but run-time state on PlayerController, BulletController and
    // GrandMaController. An empty list checks nothing on its side, so for
    // PopupMessageInGameController, with two empty lists, the row only proves that the type is
    // registered.
    const std::vector<ComponentMembers> tables = {
        {"GameManager",
         {"GameCount", "ScreenshotCamera", "panelLoading", "showAds", "_generalGameData",
          "UseLimitCharacterGames"},
         {"scoreManager", "levelGenerator", "gameCountAfterAds", "primaryAdsManager",
          "fallbackAdsManager", "whatchedRewardedAdInLastGame", "_gameState", "startGamePosition",
          "characterManager", "gameSettingsManager", "playerController", "grandMaController"}},
        {"GameSettingsManager",
         {"mainCameraFOV", "mainCameraAngle", "languageID", "mainSoundVolume", "isSoundMute",
          "mainVirtualCamera"},
         {"isManagerReady", "isStartedLocalisationProcess"}},
        {"DifficultyController",
         {"difficultyMultiplier"},
         {"difficultyByTime", "secondsPassed", "secondsPassedForDifficulty", "playerController",
          "grandMaController"}},
        {"ScoreManager",
         {"scoreText", "comboTime", "comboText", "comboTextLocalized"},
         {"score", "scorePerGame", "distance", "bestDistance", "coins", "coinsPerGame",
          "coinsRewardPerGame", "currentComboTime", "currentCombo", "CurrentScoreToCombo",
          "isPlayedAddScoreAnimation", "isComboActive", "playAnimationUIScore", "comboedCars",
          "comboedDemolitionEnv", "listQuestByScoreForGame"}},
        {"CharacterParameters",
         {"characterSequenceNumber", "characterName", "characterID", "priceCoin", "priceScore",
          "isFree", "isComingSoon", "isSecretCharacter", "locationName",
          "additionalLocationLayersList", "MaximumGames", "MinutesToAddGame", "AddPowerScoreRatio"},
         {"characterNameLocalizedValue"}},
        {"CharacterManager",
         {"characters"},
         {"CurrentCharacterIndex", "CurrentCharacterSequenceNumber", "CurrentCharacterID",
          "CurrentLocationName", "CurrentCharacterAddPowerScoreRatio",
          "CurrentAdditionalLocationLayersList"}},
        {"LevelGenerator",
         {"Road", "RoadBikes", "Sidewalk", "Grasswalk", "GrasswalkThin", "StartPlatform",
          "startPosition", "RoadParent", "SidewalkParent", "GrasswalkParent", "startRoadCount",
          "player", "grandMa", "charcoalSiluettePrefab", "sidewalkChance", "RecordDistanceObject",
          "prefabCoin", "CurrentCountCoinsOnLevel", "ListOfExtraGrasswalks"},
         {"grandMaController", "RoadsList", "TypeLineOfRoadList", "GrandMaDeathPoints",
          "CharcoilSiluetteList", "indexFirstVisibleRoad", "indexNextExtraGrassWalk",
          "distanceNextExtragrassWalk", "widthNextExtraGrassWalk", "carPooler",
          "startPlatformController", "managerIsLoaded"}},
        {"RoadController",
         {"FirstLane", "SecondLane", "RoadSpeed", "CarsParent", "RoadWidthScale",
          "typePoolingObjects", "prefabRoadElementsList", "prefabRoadTunnel", "prefabArrowSign",
          "countTunnelSection", "ModifierObjectsScaleRatio", "prefabRoadModifierObjectsList",
          "LocationRoadModifierObjectsList", "MaxCountRandomModifyElementsOnTile",
          "ModifyEachNumberOfTile", "isRandomEachNumberOfTile"},
         {"carPooler", "randomTimeNextCarSpawn", "RoadTileList", "TunnelObjectsList",
          "ArrowSignObjectsList", "CountRoadElements", "TypeOfRoad", "RoadElementLenght",
          "LastPrepareLocationName"}},
        {"SideWalkController",
         {"prefabSidewalkElementsList",
          "LocationSidewalkElementsList",
          "prefabEnviromentObjectsList",
          "LocationEnviromentObjectsList",
          "prefabFlashLightList",
          "LocationFlashLightList",
          "prefabFence",
          "LocationFenceElementList",
          "ModifierObjectsScaleRatio",
          "prefabSidewalkModifierObjectsList",
          "LocationSidewalkModifierObjectsList",
          "MaxCountRandomModifyElementsOnTile",
          "ModifyEachNumberOfTile",
          "isRandomEachNumberOfTile",
          "CountSideWalkElements",
          "CountAvailableSideWalkElements",
          "SideWalkElementLenght",
          "TileSizeX",
          "TileSizeZ",
          "PaddingTileX",
          "ExcludedModifyRects"},
         {"TypeOfSideWalk", "SideWalkTileList", "ModifierObjectsList", "FenceObjectsList",
          "FlashLightObjectsList", "CurrentTypeLineOfRoad", "LastPrepareLocationName"}},
        {"StartPlatformController",
         {"ModifierObjectsScaleRatio", "prefabSidewalkModifierObjectsList",
          "LocationSidewalkModifierObjectsList", "MaxCountRandomModifyElementsOnTile",
          "MinCountRandomModifyElementsOnTile", "ModifyEachNumberOfTile",
          "isRandomEachNumberOfTile", "ExcludedModifyRects", "prefabFence", "transformParentFence",
          "LocationFenceElementList", "transformParentTiles", "transformParentCoins"},
         {"SideWalkTileList", "ModifierObjectsList", "FenceObjectsList",
          "LastPrepareLocationName"}},
        {"CarListPooler",
         {"pooledObjects", "LocationCarsElementsList", "bikesObjects", "LocationBikesElementsList"},
         {"LastPrepareLocationName", "LocationsAlreadyPreloadToPool"}},
        {"PlayerController",
         {"MoveJoystick", "ShootJoystick", "PlayerViewPointSprite", "PlayerAimLine", "PunchSound",
          "MoveFistSound", "CollectCoinSound", "GetCoinSound", "CurrentSkin", "DamageTime", "Speed",
          "isPCController"},
         {"HandOfFistObject",
          "FistObject",
          "isDamaged",
          "anim",
          "moveLookCursorSpeed",
          "isAttackProcess",
          "isPushFistActive",
          "PushFistDirection",
          "PushFistPower",
          "SpeedFist",
          "PushFistScaleRatio",
          "moveHorizontal",
          "moveVertical",
          "isMoveJoystickActive",
          "isShootJoystickActive",
          "lastShootPositionHorizontal",
          "lastShootPositionVertical",
          "shootAimOffsetX",
          "rb",
          "startPosition",
          "startRotation",
          "startPositionFist",
          "startScaleFist",
          "characterController",
          "boxCollider"}},
        {"BulletController", {"Speed", "BulletLifeDistance"}, {"startPosition"}},
        {"PlayerBulletCollisionController", {}, {"playerController"}},
        {"GrandMaController",
         {"Speed", "grandMaSplashObject", "mainGrandMaModel", "timeToWarningEndOfBooster",
          "increaseSpeedBoosterTime", "defendBoosterTime"},
         {"grandMaRigidbody",
          "grandMaCapsuleCollider",
          "isDead",
          "mainGrandMaAnimator",
          "startPosition",
          "startRotation",
          "grandMaSplashObjectstartPosition",
          "grandMaSplashObjectstartRotation",
          "haveFoodCart",
          "foodCartObjectsList",
          "isSpeedBoosterActive",
          "increaseSpeedBoosterRatio",
          "increaseSpeedBoosterTimeRemaining",
          "isDefendBoosterActive",
          "defendBoosterTimeRemaining",
          "isBlinkColorAnimation",
          "blinkColor",
          "timeBlinkAnimation",
          "timeCurrentPhaseAnimation",
          "timeOnePhaseAnimation",
          "isColorPhaseAnimation"}},
        {"CarController",
         {"Speed", "scoreToAdd", "driftLeft", "driftRight", "driftLeftForward", "driftRightForward",
          "isNeedDrift", "isBike", "listEffectsActivatedAfterStart", "listGirlandSinchroLights1",
          "listGirlandSinchroLights2", "audioSourceDrift", "audioSourceHorn", "audioSourceMove",
          "driftTime", "GenerateCoinAfterBroke", "PointToCoin", "CoinLocationHeight", "prefabCoin"},
         {"carDirection", "isMove", "isBroken", "isBrokenByFoodCart", "TimeToNextLightInGirland",
          "TimeRemainToNextLightInGirland", "currentIndexInGirland",
          "DirectionToNextLightInGirland", "rb", "player", "grandMa", "lifeTimeObject",
          "currentDriftTime", "targetDriftVolume", "currentDriftVolume", "refDriftVolume",
          "minOffsetToMove", "currentOffsetToMove"}},
        {"CarHornController", {"AudioSourceHorn"}, {"grandMaController", "carController"}},
        {"CameraEffectsController",
         {},
         {"virtualCamera", "shakeTimer", "shakeTimerTotal", "startIntensity"}},
        {"GrandmaIndicatorController", {"arrow"}, {"player", "grandma"}},
        {"DemolitionEnviromentController",
         {"scoreToAdd", "modelCollider", "resistCollider", "listDemolitionEffects",
          "listDemolitionEffectsRandomRotate", "listDemolitionParts",
          "listEffectsToDeactivateAfterBroke", "createBoosterOnBroke", "listBoosters",
          "createCoinOnBroke", "PointToCoin", "CoinLocationHeight", "prefabCoin"},
         {"isBroken", "rb", "generatedCoin", "player", "grandMa", "playerController",
          "lifeTimeObject"}},
        {"CoinController",
         {"rotateAnimationActive"},
         {"speedRotationAnimation", "maxHeight", "stayHeight", "SpeedAppearance",
          "isPlayngAppearanceAnimation", "startHeight", "directionAppearance", "isCoinCollected",
          "playerController"}},
        {"BoosterController",
         {"boosterType", "rotateAnimationActive"},
         {"speedRotationAnimation", "maxHeight", "stayHeight", "SpeedAppearance",
          "isPlayngAppearanceAnimation", "startHeight", "directionAppearance"}},
        {"CoinGeneratorController",
         {"prefabCoin", "radiusForGenerate", "locationHeight", "generateCoinEachGame"},
         {"generatedCoin"}},
        {"DemolitionEnviromentController", {"scoreToAdd"}, {}},
        {"LifeTimeGameObject",
         {"lifetime", "lifetimeThresholdPercent", "ModelMeshRender",
          "AdditionaModelMeshRendersList", "colliders"},
         {"currentTime", "fadeAlpha", "carController"}},
        {"ResetObjectController", {"ResetObjectEvent"}, {}},
        {"ResetableObjectsController", {"sourceObjectsList"}, {"cloneObjectsList"}},
        {"UIManager",
         {"distanceText", "coinText", "textTapToStart", "panelGameOver", "grpMenuUIElements",
          "panelTraining", "buttonShowHowToPlay", "popupMessageInGame", "btnPause"},
         {"startCoinTextScale"}},
        {"PhotoCapture",
         {"captureCamera", "screenshotImage", "ScreenshotUI", "screenshotImageWithUI",
          "followOffsetX", "followOffsetY", "followOffsetZ", "captureCameraLookAt"},
         {"ScreenshotHasTaken", "NeedScreenshotWithUI"}},
        {"ScreenShotUIController",
         {"recordText", "distanceText"},
         {"bestDistanceRecord", "currentDistance"}},
        {"NewsPaperScreenshotController",
         {"localizedTableNewspaperPhrase", "textTitleDateTime", "objectArticleText"},
         {"TodayNewsPaper", "countNewspaperPhrase"}},
        {"PrimaryAdsManager", {}, {"interstitialUID"}},
        {"FallbackAdsManager", {}, {"interstitialUID"}},
        {"AudioManager",
         {"audioSourceEffects", "carCollisionSounds", "carDriftSound", "carHornSound",
          "carMoveSound", "tickSound"},
         {}},
        {"PoolManager", {}, {"pools"}},
        {"LevelLineController", {}, {"indexLineInRoadList"}},
        {"TextFieldParameters", {"TextForLocalizationValue", "TextForLocalization"}, {}},
        {"ButtonUIController",
         {"isTwoStateButton", "TrueStateImage", "TrueStateText", "FalseStateImage",
          "FalseStateText"},
         {"imgIconButton", "currentButton", "isButtonPressed", "currentStateButton"}},
        {"MapGameOverController",
         {"MapHouseIcon", "startWayPoint", "endWayPoint", "grandMaPoint", "progressText"},
         {"progressPercent"}},
        {"PopupMessageInGameController", {}, {}},
    };
    for (const ComponentMembers& t : tables) {
        // The member messages below give the member's name alone. Many types share names,
        // LastPrepareLocationName for one, so the trace is what tells which row failed.
        SCOPED_TRACE(t.type);
        // The lookup goes by the string, with no use of the C++ class, which is why this test
        // needs none of the components' headers.
        const TypeInfo* type = TypeRegistry::Find(t.type);
        // A null type would be dereferenced just below, so this has to be an ASSERT. It leaves the
        // whole test and not just this row: one unregistered type hides the results of the rows
        // after it until it is put right.
        ASSERT_NE(type, nullptr);
        // From here on the checks are EXPECTs, so one run reports each missing or misplaced member
        // of the row instead of stopping at the first.
        for (const std::string& name : t.configured) {
            // The result is null when the type has no field of that name. That is no failure yet,
            // since the name may still be a property, so the pointer is tested before its mark is
            // read.
            const FieldInfo* f = type->FindField(name);
            // Either half is enough. A plain field passes by the first; a name with no field, or
            // with a run-time field, passes only if a property answers to it. So if carDirection,
            // run-time state on CarController, were moved to the configured list, the first half
            // would be false and the property lookup would decide.
            EXPECT_TRUE((f && !f->runtime) || type->FindProperty(name))
                << name << " is not configured content";
        }
        // State is looked up the same way but judged more strictly, with no property to fall back
        // on.
        for (const std::string& name : t.state) {
            const FieldInfo* f = type->FindField(name);
            // Two faults end in this one message: the field does not exist, or it exists without
            // the runtime mark. The mark is what separates state from configured content, so a
            // field without it is the wrong kind even though a lookup by name finds it.
            EXPECT_TRUE(f && f->runtime) << name << " is not reflected run-time state";
        }
    }
}

// Unlike the component table, this compares complete lists in order. A member added to a save
// record, removed, renamed or moved fails here until the expected list is changed with it. The
// records come from static functions, so no save is loaded or written.
TEST(MemberTables, SaveRecordsAnswerEveryMember) {
    // The parameter is generic so that the same lambda serves both records; it needs only a range
    // called members whose elements have a name.
    auto names = [](const auto& record) {
        std::vector<std::string> out;
        // The names are collected in the order the record lists them, without sorting, which makes
        // the comparisons below sensitive to order.
        for (const auto& m : record.members) {
            out.push_back(m.name);
        }
        return out;
    };
    // Vector equality needs the same length and the same name at each place, here 15 of them. The
    // parentheses around the expected vector are needed: the preprocessor does not group by
    // braces, so the commas between the names would otherwise split the macro's arguments.
    EXPECT_EQ(names(GeneralGameData::StaticRecord()),
              (std::vector<std::string>{
                  "TotalBestDistance", "TotalScore", "TotalCoins", "UnlockedCharactersSeqNumbers",
                  "UnlockedCharactersID", "CharacterFeaturesList", "SelectedCharacterSeqNumber",
                  "SelectedCharacterID", "ScoreFromInstallGame", "CoinsFromInstallGame",
                  "RewardCoinsFromInstallGame", "DistanceFromInstallGame",
                  "TimeInSecondsOnLevelFromInstallGame", "NotNeedTraining",
                  "CountPlayedGamesFromInstallGame"}));
    // MaximumGames and MinutesToAddGame also occur in the CharacterParameters row above, as
    // configured content there and as members of a save record here. The two tests are separate,
    // so renaming one of them in a single place fails only the test for that place.
    EXPECT_EQ(names(CharacterFeaturesToPlay::StaticRecord()),
              (std::vector<std::string>{"CharacterID", "GamesLeft", "MaximumGames",
                                        "MinutesToAddGame", "TimePlayToAddGame", "TimeLastGame"}));
}

}  // namespace
}  // namespace vm
