#pragma once
// The local stand-ins behind the service interfaces, for services.cpp to build.

#include <memory>

#include "platform/services.h"

namespace vm::detail {

std::unique_ptr<PrimaryAdNetwork> MakeLocalPrimaryAds();
std::unique_ptr<FallbackAdNetwork> MakeLocalFallbackAds();
std::unique_ptr<AnalyticsService> MakeLocalAnalytics();
std::unique_ptr<GameServicesPlatform> MakeLocalGameServices();
std::unique_ptr<ShareSheet> MakeLocalShareSheet();
void ClearServiceQueue();

}  // namespace vm::detail
