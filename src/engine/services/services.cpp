/*
 * Hands out one process-wide set of local service objects behind the platform interfaces. The
 * accessors go through Current(), which builds the whole set on first use and keeps it until
 * ResetForTesting swaps in a new one. References taken before such a reset dangle afterwards, so
 * callers should fetch the service again.
 */
#include "platform/services.h"

#include "engine/services/local_services.h"
#include "engine/services/stand_ins.h"

namespace vm {

namespace {

struct StandIns {
    std::unique_ptr<PrimaryAdNetwork> primary = detail::MakeLocalPrimaryAds();
    std::unique_ptr<FallbackAdNetwork> fallback = detail::MakeLocalFallbackAds();
    std::unique_ptr<AnalyticsService> analytics = detail::MakeLocalAnalytics();
    std::unique_ptr<GameServicesPlatform> gameServices = detail::MakeLocalGameServices();
    std::unique_ptr<ShareSheet> share = detail::MakeLocalShareSheet();
};

std::unique_ptr<StandIns>& Current() {
    static std::unique_ptr<StandIns> current;
    if (!current) {
        current = std::make_unique<StandIns>();
    }
    return current;
}

}  // namespace

PrimaryAdNetwork& Services::PrimaryAds() {
    return *Current()->primary;
}
FallbackAdNetwork& Services::FallbackAds() {
    return *Current()->fallback;
}
AnalyticsService& Services::Analytics() {
    return *Current()->analytics;
}
GameServicesPlatform& Services::GameServices() {
    return *Current()->gameServices;
}
ShareSheet& Services::Share() {
    return *Current()->share;
}

void Services::ResetForTesting() {
    // The queue first: its callbacks may point into the stand-ins.
    detail::ClearServiceQueue();
    // The new set is complete before the old one is destroyed by the assignment.
    Current() = std::make_unique<StandIns>();
    LocalServices::ResetDefaultsForTesting();
}

const char* ToString(ShareResult result) {
    switch (result) {
        case ShareResult::Shared:
            return "Shared";
        case ShareResult::NotShared:
            return "NotShared";
        case ShareResult::Failed:
            return "Failed";
        // Leaves the switch, so a value outside the enumerators also reads "Unknown" instead of
        // running off the end.
        case ShareResult::Unknown:
            break;
    }
    return "Unknown";
}

const char* ToString(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success:
            return "Success";
        case SignInStatus::Canceled:
            return "Canceled";
        // Shares the final return with values outside the enumerators.
        case SignInStatus::InternalError:
            break;
    }
    return "InternalError";
}

}  // namespace vm
