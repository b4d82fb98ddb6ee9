#pragma once
// What a rewarded advertisement pays, whichever network showed it: the coins once more on the
// account, saved, the next interstitial pushed back, and the analytics event.

namespace vm {

// Pays multiplier x coins (saturating).
void PayOutRewardedAd(int multiplier, int coins);

}  // namespace vm
