/*
 * Converts the save record to one line of JSON and back, taking member names from the name tables
 * of the binary format. Writing fills an ordered JSON object in table order. Reading parses the
 * text into a tree, which Reader walks with a small checker per kind of value; a checker stores
 * the value and returns true, or sets `error` and returns false. The first failure ends the walk,
 * and the caller gets a record only when the whole tree has passed. Both directions address the
 * tables by index, so an index must mean the same field in both.
 */
#include "save/SaveJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/number_text.h"
#include "save/NrbfFormat.h"
#include "save/NrbfReader.h"

namespace vm {
namespace {

using Json = nlohmann::ordered_json;

// Formats the float itself instead of widening it first: 0.1f widened to a double would print as
// 0.10000000149011612, while its shortest text, read as a double, prints as 0.1.
Json FloatJson(float f) {
    if (std::isnan(f)) {
        return "NaN";
    }
    if (std::isinf(f)) {
        return f > 0 ? "Infinity" : "-Infinity";
    }
    // The shortest decimal that reads back as this float; as a double it prints the same way.
    std::array<char, 32> buf{};
    auto res = NumberText::ToChars(buf.data(), buf.data() + buf.size(), f);
    const std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    // Whole numbers print without a fraction ("0", not "0.0"), as other tools print them.
    int64_t whole = 0;
    // Counts as whole only when the digits use up the entire text: "12" becomes the integer 12,
    // while "0.5" stops at the point and goes on as a double. Negative zero is kept out because an
    // integer 0 would lose its sign.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec == std::errc() && end == text.data() + text.size() && !(f == 0 && std::signbit(f))) {
        return whole;
    }
    return std::strtod(std::string(text).c_str(), nullptr);
}

Json StringJson(const std::optional<std::string>& s) {
    return s ? Json(*s) : Json(nullptr);
}

class Reader {
  public:
    std::string error;

    // Takes integers as well as fractions, because FloatJson writes whole values without a
    // fraction, and the three strings it uses for values that are not finite.
    bool Float(const Json& j, std::string_view key, float& out) {
        if (j.is_string()) {
            const auto& s = j.get_ref<const std::string&>();
            if (s == "NaN") {
                out = std::numeric_limits<float>::quiet_NaN();
            } else if (s == "Infinity") {
                out = std::numeric_limits<float>::infinity();
            } else if (s == "-Infinity") {
                out = -std::numeric_limits<float>::infinity();
            } else {
                return Fail(key, "is not a number");
            }
            return true;
        }
        if (!j.is_number()) {
            return Fail(key, "is not a number");
        }
        const double d = j.get<double>();
        // Beyond this a double rounds to infinity as a float.
        constexpr double kLimit = 3.4028235677973366e38;
        // Written as a negated less-than so that a NaN would be refused too.
        if (!(std::fabs(d) < kLimit)) {
            return Fail(key, "is out of the range of a 32-bit float");
        }
        constexpr double kMax = std::numeric_limits<float>::max();
        // The shortest text of the largest float, 3.4028235e38, lies slightly above that float
        // once read as a double. The clamp brings it back to the maximum, since converting a
        // double outside the float range is undefined.
        out = static_cast<float>(std::clamp(d, -kMax, kMax));
        return true;
    }

    // The unsigned case comes first because the parser stores non-negative integers as unsigned
    // and is_number_integer is true for them as well; a value above the int64_t maximum would turn
    // negative in the signed branch. With a 32-bit T, 3000000000 fails against the maximum of
    // 2147483647. 5.0 is a floating-point number to the parser, so it is refused.
    template <typename T>
    bool Integer(const Json& j, std::string_view key, T& out) {
        if (j.is_number_unsigned()) {
            const auto v = j.get<uint64_t>();
            if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                return Fail(key, "is out of range");
            }
            out = static_cast<T>(v);
            return true;
        }
        if (j.is_number_integer()) {
            const auto v = j.get<int64_t>();
            if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
                return Fail(key, "is out of range");
            }
            out = static_cast<T>(v);
            return true;
        }
        return Fail(key, "is not an integer");
    }

    bool Bool(const Json& j, std::string_view key, bool& out) {
        if (!j.is_boolean()) {
            return Fail(key, "is not true or false");
        }
        out = j.get<bool>();
        return true;
    }

    // Null and "" stay distinct: null empties the optional, "" stores an empty string.
    bool String(const Json& j, std::string_view key, std::optional<std::string>& out) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        if (!j.is_string()) {
            return Fail(key, "is not a string or null");
        }
        out = j.get<std::string>();
        return true;
    }

    // Looks up each key, whatever the order in the text, and leaves a pointer to its value in
    // `out` at the key's index. The pointers lead into `j`, so they hold only while it lives
    // unchanged.
    template <size_t N>
    bool Object(const Json& j, std::string_view what, const std::array<std::string_view, N>& keys,
                std::array<const Json*, N>& out) {
        if (!j.is_object()) {
            return Fail(what, "is not an object");
        }
        for (size_t i = 0; i < N; ++i) {
            auto it = j.find(std::string(keys[i]));
            if (it == j.end()) {
                return Fail(what, "lacks the member " + std::string(keys[i]));
            }
            out[i] = &*it;
        }
        // The N keys have been found by now, so an equal count rules out extras. The search below
        // only serves to name the unknown member in the message.
        if (j.size() != N) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) {
                    return Fail(what, "has an unknown member " + it.key());
                }
            }
        }
        return true;
    }

    // The indexes follow the order of kCharacterFeaturesMembers. The chain stops at the first
    // failure, so `error` names that member, while the fields before it are already written to
    // `c`.
    bool Features(const Json& j, std::string_view what, CharacterFeaturesToPlay& c) {
        std::array<const Json*, 6> m{};
        const auto& k = nrbf::kCharacterFeaturesMembers;
        return Object(j, what, k, m) && String(*m[0], k[0], c.CharacterID) &&
               Integer(*m[1], k[1], c.GamesLeft) && Integer(*m[2], k[2], c.MaximumGames) &&
               Integer(*m[3], k[3], c.MinutesToAddGame) &&
               Integer(*m[4], k[4], c.TimePlayToAddGame) && Integer(*m[5], k[5], c.TimeLastGame);
    }

    // Fills `d` as it goes, so a failure leaves it partly filled and the caller must pass a
    // scratch record. Two of the lists are appended to without being cleared, so `d` must start
    // with them empty.
    bool Record(const Json& j, GeneralGameData& d) {
        std::array<const Json*, 15> m{};
        const auto& k = nrbf::kGeneralGameDataMembers;
        if (!Object(j, "the record", k, m)) {
            return false;
        }
        if (!Float(*m[0], k[0], d.TotalBestDistance) || !Integer(*m[1], k[1], d.TotalScore) ||
            !Integer(*m[2], k[2], d.TotalCoins)) {
            return false;
        }
        // Null leaves the optional without a value, while [] gives it an empty vector; the writer
        // prints the two differently as well.
        if (m[3]->is_null()) {
            d.UnlockedCharactersSeqNumbers.reset();
        } else if (m[3]->is_array()) {
            d.UnlockedCharactersSeqNumbers.emplace();
            for (const Json& e : *m[3]) {
                int32_t v = 0;
                if (!Integer(e, k[3], v)) {
                    return false;
                }
                d.UnlockedCharactersSeqNumbers->push_back(v);
            }
        } else {
            return Fail(k[3], "is not an array or null");
        }
        if (!List(*m[4], k[4], d.UnlockedCharactersIDIsNull)) {
            return false;
        }
        for (const Json& e : *m[4]) {
            std::optional<std::string> s;
            if (!String(e, k[4], s)) {
                return false;
            }
            d.UnlockedCharactersID.push_back(std::move(s));
        }
        if (!List(*m[5], k[5], d.CharacterFeaturesListIsNull)) {
            return false;
        }
        for (const Json& e : *m[5]) {
            CharacterFeaturesToPlay c;
            if (!Features(e, k[5], c)) {
                return false;
            }
            d.CharacterFeaturesList.push_back(std::move(c));
        }
        return Integer(*m[6], k[6], d.SelectedCharacterSeqNumber) &&
               String(*m[7], k[7], d.SelectedCharacterID) &&
               Integer(*m[8], k[8], d.ScoreFromInstallGame) &&
               Integer(*m[9], k[9], d.CoinsFromInstallGame) &&
               Integer(*m[10], k[10], d.RewardCoinsFromInstallGame) &&
               Integer(*m[11], k[11], d.DistanceFromInstallGame) &&
               Float(*m[12], k[12], d.TimeInSecondsOnLevelFromInstallGame) &&
               Bool(*m[13], k[13], d.NotNeedTraining) &&
               Integer(*m[14], k[14], d.CountPlayedGamesFromInstallGame);
    }

  private:
    // An array, or null for a list the file records as a null reference. Iterating a null
    // value visits nothing, so the caller reads both alike.
    bool List(const Json& j, std::string_view key, bool& isNull) {
        // A null has size 0, so it passes the bound below and only the flag tells it from an empty
        // array.
        isNull = j.is_null();
        if (!isNull && !j.is_array()) {
            return Fail(key, "is not an array or null");
        }
        // The same bound the file's reader keeps: what this writes, the game must read.
        if (j.size() > static_cast<size_t>(kMaxNrbfListItems)) {
            return Fail(key, "has " + std::to_string(j.size()) + " items, more than a save " +
                                 "record can hold (" + std::to_string(kMaxNrbfListItems) + ")");
        }
        return true;
    }

    // Returns false so that a checker can report and leave in one statement. Key and text join
    // into one message, such as "the record is not an object".
    bool Fail(std::string_view key, const std::string& what) {
        error = std::string(key) + " " + what;
        return false;
    }
};

}  // namespace

// The order of the assignments is the order of the members in the text, because ordered_json keeps
// insertion order. Each index must match the one Reader::Record uses for the same field.
std::string GeneralGameDataToJson(const GeneralGameData& d) {
    const auto& k = nrbf::kGeneralGameDataMembers;
    const auto& f = nrbf::kCharacterFeaturesMembers;
    Json j = Json::object();
    j[std::string(k[0])] = FloatJson(d.TotalBestDistance);
    j[std::string(k[1])] = d.TotalScore;
    j[std::string(k[2])] = d.TotalCoins;
    j[std::string(k[3])] =
        d.UnlockedCharactersSeqNumbers ? Json(*d.UnlockedCharactersSeqNumbers) : Json(nullptr);
    Json ids = Json::array();
    for (const auto& s : d.UnlockedCharactersID) {
        ids.push_back(StringJson(s));
    }
    // The null flag counts only while the list is empty. If there are items, they are written even
    // with the flag set, so none is dropped.
    const bool idsNull = d.UnlockedCharactersIDIsNull && d.UnlockedCharactersID.empty();
    j[std::string(k[4])] = idsNull ? Json(nullptr) : std::move(ids);
    Json features = Json::array();
    for (const CharacterFeaturesToPlay& c : d.CharacterFeaturesList) {
        Json e = Json::object();
        e[std::string(f[0])] = StringJson(c.CharacterID);
        e[std::string(f[1])] = c.GamesLeft;
        e[std::string(f[2])] = c.MaximumGames;
        e[std::string(f[3])] = c.MinutesToAddGame;
        e[std::string(f[4])] = c.TimePlayToAddGame;
        e[std::string(f[5])] = c.TimeLastGame;
        features.push_back(std::move(e));
    }
    const bool featuresNull = d.CharacterFeaturesListIsNull && d.CharacterFeaturesList.empty();
    j[std::string(k[5])] = featuresNull ? Json(nullptr) : std::move(features);
    j[std::string(k[6])] = d.SelectedCharacterSeqNumber;
    j[std::string(k[7])] = StringJson(d.SelectedCharacterID);
    j[std::string(k[8])] = d.ScoreFromInstallGame;
    j[std::string(k[9])] = d.CoinsFromInstallGame;
    j[std::string(k[10])] = d.RewardCoinsFromInstallGame;
    j[std::string(k[11])] = d.DistanceFromInstallGame;
    j[std::string(k[12])] = FloatJson(d.TimeInSecondsOnLevelFromInstallGame);
    j[std::string(k[13])] = d.NotNeedTraining;
    j[std::string(k[14])] = d.CountPlayedGamesFromInstallGame;
    // The reader checked every string for UTF-8, so dumping cannot meet an invalid one.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool GeneralGameDataFromJson(std::string_view text, GeneralGameData& out, std::string& error) {
    // With exceptions turned off, a syntax error comes back as a discarded value instead of a
    // throw.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    Reader reader;
    // Record may fail halfway, so it works on a local record and `out` changes only by the move at
    // the end.
    GeneralGameData d;
    if (!reader.Record(j, d)) {
        error = reader.error;
        return false;
    }
    out = std::move(d);
    return true;
}

}  // namespace vm
