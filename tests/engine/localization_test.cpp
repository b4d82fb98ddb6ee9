/*
 * Checks locale loading and choice, string lookup with its fallbacks, labels bound to table
 * entries, and upper-casing of UTF-8 text. Localization, Culture and Log hold process-wide state,
 * so the fixture puts a known language and content folder in place before a test and restores the
 * defaults after it. Tests read either the shipped tables or a small content folder written to the
 * temporary directory. A selected locale travels from Localization through its change event to the
 * enabled bindings, which write the looked-up text into their target component.
 */
#include "platform/localization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content_loader.h"
#include "platform/culture.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace vm {

namespace {

// A label with a text field, as a text widget offers one.
class TestLabel : public Behaviour {
    VM_COMPONENT(TestLabel, Behaviour)
  public:
    std::string text;
};

}  // namespace

// The binding writes to its target by member name, and most tests leave that name at its default,
// so text has to be registered here for a label to receive anything.
VM_REFLECT(TestLabel) {
    b.Field("text", &Self::text);
}

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

class LocalizationTest : public testing::Test {
  protected:
    // The culture is set before the directory because the first choice of locale depends on it.
    // The log is cleared last, so a test's Log::Contains sees lines from its own run.
    void SetUp() override {
        Culture::Set("en");
        Localization::SetContentDirectory(VM_SOURCE_DIR "/content");
        Log::Clear();
    }
    // Localization is pointed back at the shipped content before the temporary folder goes, so it
    // is not left with a directory that no longer exists. The error_code overload keeps a failed
    // removal from throwing out of TearDown.
    void TearDown() override {
        Culture::ConfigureFromEnvironment();
        Localization::SetContentDirectory(VM_SOURCE_DIR "/content");
        if (!tempRoot_.empty()) {
            std::error_code ec;
            fs::remove_all(tempRoot_, ec);
        }
    }

    // A content folder of our own: locales.json plus one file per language.
    void UseContent(const std::string& list,
                    const std::vector<std::pair<std::string, std::string>>& files) {
        // mkdtemp overwrites the trailing X's in place, which is why the pattern is a mutable
        // string and becomes the folder's path afterwards. A failed ASSERT here leaves this helper
        // only, not the calling test.
        std::string pattern = (fs::temp_directory_path() / "vm-locales-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        tempRoot_ = pattern;
        fs::create_directories(tempRoot_ / "locales");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(tempRoot_ / "locales" / "locales.json") << list;
        for (const auto& [name, text] : files) {
            std::ofstream(tempRoot_ / "locales" / name) << text;
        }
        // Done last, when the list and the language files are all on disk.
        Localization::SetContentDirectory(tempRoot_);
    }

    Scene scene;
    // Empty until UseContent runs; TearDown takes an empty path to mean there is nothing to
    // remove.
    fs::path tempRoot_;
};

TEST_F(LocalizationTest, ShippedLocalesAndAnInitializationThatEndsOnTheNextFrame) {
    // Held by reference so that the same operation can be asked again after the frame has run.
    const LocalizationInitialization& init = Localization::InitializationOperation();
    EXPECT_FALSE(init.isDone());
    std::vector<std::string> names;
    for (const Locale& l : Localization::AvailableLocales()) {
        names.push_back(l.displayName);
    }
    // A display name is the listed name followed by the code in brackets, and the order matters in
    // this comparison.
    EXPECT_EQ(names, (std::vector<std::string>{"English (en)", "Russian (ru)"}));
    EXPECT_EQ(Localization::SelectedLocale().code, "en");
    scene.RunFrame(kFrame);
    EXPECT_TRUE(init.isDone());
    EXPECT_FALSE(Log::Contains("Localization:")) << "the shipped tables load without complaint";
}

TEST_F(LocalizationTest, TheDevicesLanguageIsTheFirstChoice) {
    struct Case {
        const char* culture;
        const char* expected;
    };
    // Only the language part counts: ru_RU.UTF-8 gives ru and en_GB gives en. German is not among
    // the shipped locales, so de_DE ends on en.
    for (const Case& c : {Case{"ru_RU.UTF-8", "ru"}, Case{"en_GB", "en"}, Case{"de_DE", "en"}}) {
        Culture::Set(c.culture);
        // Setting the directory again starts the selection over. Without it the second round would
        // still see the locale chosen for the first culture.
        Localization::SetContentDirectory(VM_SOURCE_DIR "/content");
        Localization::InitializationOperation();
        EXPECT_EQ(Localization::SelectedLocale().code, c.expected) << c.culture;
    }
}

TEST_F(LocalizationTest, LookupsFallBackToEnglishThenToTheKey) {
    UseContent(
        R"({"locales": [{"code": "en", "name": "English"}, {"code": "ru", "name": "Russian"}]})",
        {{"en.json", R"({"T": {"both": "both en", "enOnly": "only en"}})"},
         {"ru.json", R"({"T": {"both": "оба"}, "RuTable": {"k": "только ру"}})"}});
    // With Russian selected a lookup tries Russian, then English, then gives back the key. T.both
    // is found at once, T.enOnly comes from English, and T.nowhere and NoTable.k come back as
    // their keys. RuTable shows that a table needs no English counterpart.
    ASSERT_TRUE(Localization::SetSelectedLocale(*Localization::FindLocaleByCode("ru")));
    struct Case {
        const char* table;
        const char* key;
        const char* expected;
    };
    for (const Case& c :
         {Case{"T", "both", "оба"}, Case{"T", "enOnly", "only en"}, Case{"T", "nowhere", "nowhere"},
          Case{"NoTable", "k", "k"}, Case{"RuTable", "k", "только ру"}}) {
        EXPECT_EQ(Localization::GetLocalizedString(c.table, c.key), c.expected)
            << c.table << "." << c.key;
    }
    // A whole table is merged by the same rule: the Russian text wins for both, and English fills
    // in enOnly.
    const StringTable t = Localization::GetStringTable("T");
    EXPECT_EQ(t, (StringTable{{"both", "оба"}, {"enOnly", "only en"}}));
}

TEST_F(LocalizationTest, ShippedTablesHoldWhatTheGameLooksUp) {
    struct Case {
        const char* table;
        const char* key;
        const char* en;
        const char* ru;
    };
    const Case cases[] = {
        {"LocationNames", "Key_Basic", "City", "Город"},
        {"LocationNames", "Key_Christmas", "Christmas", "Рождество"},
        {"CharacterNames", "ID_ChristmasDeer", "Christmas Deer", "Рождественский олень"},
        {"UI", "Key_TapToStart", "Tap to start", "Нажмите, чтобы начать"},
    };
    for (const char* code : {"en", "ru"}) {
        Localization::SetSelectedLocale(*Localization::FindLocaleByCode(code));
        for (const Case& c : cases) {
            EXPECT_EQ(Localization::GetLocalizedString(c.table, c.key),
                      std::string(code) == "en" ? c.en : c.ru);
        }
        for (int i = 1; i <= 4; ++i) {
            EXPECT_TRUE(
                Localization::HasEntry("NewsPaperPhrase", "Key_Phrase" + std::to_string(i)));
        }
    }
    // Every Russian entry exists in English too, so no label can fall back to a bare key.
    const std::vector<std::string> tables = {"LocationNames", "CharacterNames", "NewsPaperPhrase",
                                             "UI", "Settings"};
    // The Russian table comes back with English already filled in, so a missing translation does
    // not show as a missing key. It shows as a text equal to the English one, which the EXPECT_NE
    // below catches.
    for (const std::string& table : tables) {
        Localization::SetSelectedLocale(*Localization::FindLocaleByCode("ru"));
        const StringTable ru = Localization::GetStringTable(table);
        Localization::SetSelectedLocale(*Localization::FindLocaleByCode("en"));
        const StringTable en = Localization::GetStringTable(table);
        EXPECT_FALSE(en.empty()) << table;
        for (const auto& [key, text] : en) {
            EXPECT_TRUE(ru.contains(key)) << table << "." << key;
            EXPECT_NE(ru.at(key), text) << table << "." << key << " is not translated";
        }
        // Since the merged Russian table holds the English keys as well, a larger count means a
        // Russian entry without an English one.
        EXPECT_EQ(ru.size(), en.size()) << table;
    }
}

TEST_F(LocalizationTest, SelectionRaisesOneEventPerRealChangeAndRefusesUnknownLocales) {
    // Initialization runs before the subscription, so seen can hold only changes made after it.
    Localization::InitializationOperation();
    std::vector<std::string> seen;
    // The handler captures a local vector by reference while the event outlives the test, hence
    // the Unsubscribe with the same owner before seen goes out of scope.
    Localization::SelectedLocaleChanged().Subscribe(
        this, [&](const Locale& l) { seen.push_back(l.displayName); });
    const Locale ru = *Localization::FindLocaleByDisplayName("Russian (ru)");
    EXPECT_TRUE(Localization::SetSelectedLocale(ru));
    // Selecting the current locale again succeeds but raises no event, so seen ends with one
    // entry, not two.
    EXPECT_TRUE(Localization::SetSelectedLocale(ru));
    EXPECT_FALSE(Localization::SetSelectedLocale(Locale{"tlh", "Klingon (tlh)"}));
    Localization::SelectedLocaleChanged().Unsubscribe(this);
    EXPECT_EQ(seen, (std::vector<std::string>{"Russian (ru)"}));
    EXPECT_EQ(Localization::SelectedLocale(), ru);
    // The lookup wants the full display name with its code; the bare name finds nothing and gives
    // null.
    EXPECT_EQ(Localization::FindLocaleByDisplayName("Russian"), nullptr);
}

TEST_F(LocalizationTest, BadLocaleListsAndTablesAreLoggedNotFatal) {
    UseContent(R"({"locales": [{"code": "../../etc/passwd", "name": "Evil"},
                               {"code": "en", "name": "English"}, {"code": "fr"}]})",
               {{"en.json", R"({"T": {"ok": "fine", "bad": 3}, "Flat": "x"})"}});
    // Of the three entries only English survives: the first has a code with path separators, and
    // the last has no name.
    ASSERT_EQ(Localization::AvailableLocales().size(), 1u);
    EXPECT_EQ(Localization::GetLocalizedString("T", "ok"), "fine");
    // The value 3 is not a string, so the entry is dropped and the lookup falls through to the
    // key, while its neighbour ok still loads.
    EXPECT_EQ(Localization::GetLocalizedString("T", "bad"), "bad");
    EXPECT_TRUE(Log::Contains("refused locale code"));
    EXPECT_TRUE(Log::Contains("T.bad must be a string"));
    EXPECT_TRUE(Log::Contains("table Flat must be an object"));

    UseContent(R"({"locales": [{"code": "en", "name": "English"}]})", {{"en.json", "{oops"}});
    // The locale list is valid but its only table file is not, so there are no entries and the key
    // comes back.
    EXPECT_EQ(Localization::GetLocalizedString("T", "ok"), "ok");
    EXPECT_TRUE(Log::Contains("is not valid JSON"));
}

TEST_F(LocalizationTest, LabelsFollowTheLanguageWhileEnabled) {
    GameObject& labelObject = scene.CreateObject("Label");
    auto* label = labelObject.AddComponent<TestLabel>();
    GameObject& holder = scene.CreateObject("Binding");
    // The holder stays inactive while the binding is filled in, so that its first update, on
    // activation, already has an entry and a target.
    holder.SetActive(false);
    auto* binding = holder.AddComponent<LocalizeStringEvent>();
    binding->stringReference = LocalizedString{"LocationNames", "Key_Christmas"};
    binding->target = label;
    std::vector<std::string> events;
    binding->OnUpdateString.Subscribe(this, [&](const std::string& s) { events.push_back(s); });

    holder.SetActive(true);
    EXPECT_EQ(label->text, "Christmas");
    Localization::SetSelectedLocale(*Localization::FindLocaleByCode("ru"));
    EXPECT_EQ(label->text, "Рождество");
    EXPECT_EQ(binding->currentText(), "Рождество");

    // Hidden labels do not follow; they catch up when shown again.
    holder.SetActive(false);
    // The change is made while the binding is inactive, so the label keeps its Russian text and no
    // update event is raised.
    Localization::SetSelectedLocale(*Localization::FindLocaleByCode("en"));
    EXPECT_EQ(label->text, "Рождество");
    holder.SetActive(true);
    EXPECT_EQ(label->text, "Christmas");

    // Re-pointing the binding shows the new entry at once.
    binding->SetEntry("Key_Basic");
    EXPECT_EQ(label->text, "City");
    // One event for each text shown: first activation, switch to Russian, second activation, new
    // entry. The switch made while hidden adds none.
    EXPECT_EQ(events, (std::vector<std::string>{"Christmas", "Рождество", "Christmas", "City"}));

    scene.Destroy(&holder);
    // Destroying the holder has to end the binding's subscription, since the event is shared and
    // would go on to call a component that is gone.
    EXPECT_EQ(Localization::SelectedLocaleChanged().subscriberCount(), 0u);
}

TEST_F(LocalizationTest, ATargetWithoutSuchMemberIsLogged) {
    GameObject& go = scene.CreateObject("Label");
    auto* label = go.AddComponent<TestLabel>();
    go.SetActive(false);
    auto* binding = go.AddComponent<LocalizeStringEvent>();
    binding->stringReference = {"UI", "Key_Combo"};
    binding->target = label;
    binding->targetMember = "caption";
    go.SetActive(true);
    EXPECT_TRUE(Log::Contains("TestLabel has no settable member caption"));
    // The text is still looked up and kept by the binding even though it cannot be delivered to
    // the target.
    EXPECT_EQ(binding->currentText(), "Combo");
}

// A label as content writes it, in the scene and in a template whose copies each keep their own
// label in the selected language.
TEST_F(LocalizationTest, LabelsFromContentAndTheirCopies) {
    // The target path starts at the template's root, not at the object carrying the binding:
    // ./Name is the root's child, and the part after the colon picks the component type. Being
    // relative, it leads each copy to its own label, whereas the scene's label below uses an
    // absolute path.
    const std::vector<ContentFile> templates = {{"content/templates/HeroCard.json", R"({
      "name": "HeroCard",
      "children": [{"name": "Name", "components": [
          {"type": "Text"},
          {"type": "LocalizeStringEvent", "fields": {
              "stringReference": {"table": "CharacterNames", "key": "ID_Cookie"},
              "target": "./Name:Text"}}]}]
    })"}};
    const ContentFile sceneFile = {"content/scene.json", R"({"objects": [
      {"name": "Canvas", "children": [{"name": "TapToStart", "components": [
          {"type": "Text", "fields": {"fontSize": 40}},
          {"type": "LocalizeStringEvent", "fields": {
              "stringReference": {"table": "UI", "key": "Key_TapToStart"},
              "target": "/Canvas/TapToStart:Text"}}]}]}]})"};
    std::string error;
    ASSERT_TRUE(ContentLoader::Load(scene, templates, sceneFile, error)) << error;
    Text* tap = scene.Find("/Canvas/TapToStart")->GetComponent<Text>();
    EXPECT_EQ(tap->text, "Tap to start");

    GameObject& a = scene.Instantiate(*scene.FindTemplate("HeroCard"));
    GameObject& b = scene.Instantiate(*scene.FindTemplate("HeroCard"));
    // Only the second copy is re-pointed. The first must still say Cookie, which shows that copies
    // do not share a string reference.
    b.transform().Find("Name")->gameObject().GetComponent<LocalizeStringEvent>()->SetEntry(
        "ID_ChristmasDeer");
    auto nameOf = [](GameObject& card) {
        return card.transform().Find("Name")->gameObject().GetComponent<Text>()->text;
    };
    EXPECT_EQ(nameOf(a), "Cookie");
    EXPECT_EQ(nameOf(b), "Christmas Deer");

    // One switch has to reach the scene's label and both copies, including the entry set after
    // instantiation.
    Localization::SetSelectedLocale(*Localization::FindLocaleByDisplayName("Russian (ru)"));
    EXPECT_EQ(tap->text, "Нажмите, чтобы начать");
    EXPECT_EQ(nameOf(a), "Печенька");
    EXPECT_EQ(ToUpperUtf8(nameOf(b)), "РОЖДЕСТВЕНСКИЙ ОЛЕНЬ");
}

TEST(UpperCaseTest, LatinAndCyrillicIncludingYo) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The rows cover different distances between cases: а to я lie 32 code points above their
    // capitals, ё lies 80 above, and ґ directly after its own. ÷ sits among the small Latin
    // letters yet has no case, ÿ has its capital outside that block, and ß stays as it is.
    // Malformed bytes pass through unchanged, including a lead byte that ends the string.
    const Case cases[] = {
        {"super puncher 3", "SUPER PUNCHER 3"},
        {"рождественский олень", "РОЖДЕСТВЕНСКИЙ ОЛЕНЬ"},
        {"ёлка и Ёжик", "ЁЛКА И ЁЖИК"},
        {"абвгдежзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
        {"ђѓєѕіїјљњћќѝўџ", "ЂЃЄЅІЇЈЉЊЋЌЍЎЏ"},
        {"ґ ӂ ӑ", "Ґ Ӂ Ӑ"},
        {"ПЕЧЕНЬКА", "ПЕЧЕНЬКА"},
        {"café déjà straße ÿ ÷", "CAFÉ DÉJÀ STRAßE Ÿ ÷"},
        {"mixed Кулак x3!", "MIXED КУЛАК X3!"},
        {"broken \xff\xd0 byte", "BROKEN \xff\xd0 BYTE"},
        {"\xd0", "\xd0"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUpperUtf8(c.in), c.out) << c.in;
    }
}

}  // namespace

}  // namespace vm
