// Reachability: forced values (tests, the host's --reachability flag) and
// the mobile-data interface names.
#include "runtime/Reachability.h"

#include <gtest/gtest.h>

namespace {

TEST(ReachabilityTest, ForcedValuesAndCarrierNames) {
    rt::Reachability::Force(rt::Reachability::Parse("carrier"));
    EXPECT_EQ(rt::Reachability::Current(), rt::NetworkReachability::ReachableViaCarrierDataNetwork);
    rt::Reachability::Force(rt::Reachability::Parse("none"));
    EXPECT_EQ(rt::Reachability::Current(), rt::NetworkReachability::NotReachable);
    // An empty optional lifts the forced value, so Current() follows the interfaces again. Without
    // it "none" would stay in force, as the setting belongs to no object that this test destroys.
    rt::Reachability::Force(std::nullopt);
    EXPECT_EQ(rt::Reachability::Current(), rt::Reachability::FromInterfaces());
    // Force takes the optional that Parse returns, so an unknown word passed on unchecked would
    // lift the forced value.
    EXPECT_FALSE(rt::Reachability::Parse("wifi").has_value());
    EXPECT_TRUE(rt::Reachability::IsCarrierInterface("rmnet_data0"));
    EXPECT_TRUE(rt::Reachability::IsCarrierInterface("wwan0"));
    EXPECT_FALSE(rt::Reachability::IsCarrierInterface("eth0"));
    EXPECT_FALSE(rt::Reachability::IsCarrierInterface("wlan0"));
}

}  // namespace
