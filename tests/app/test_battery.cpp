// The frame rate on battery: what folders laid out as the kernel's power
// supply class say about the machine, and the interval the policy picks.
#include "platform/common/BatteryPolicy.h"

#include "support/PowerSupplies.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// File name and content pairs for one supply; WriteSupply lays them out as a folder.
typedef TSupplyAttributes TAttributes;

const TAttributes kAcOnline = {{"type", "Mains"}, {"online", "1"}};
const TAttributes kAcOffline = {{"type", "Mains"}, {"online", "0"}};
const TAttributes kUsbCharger = {{"type", "USB"}, {"online", "1"}};
// The scope "Device" marks the battery of a peripheral, which must not count as the machine's own.
TAttributes Battery(const char* status, const char* scope = "System")
{
    return {{"type", "Battery"}, {"status", status}, {"scope", scope}};
}
}  // namespace

// A charger that is online wins over whatever the battery reports. With chargers present but
// offline, the battery counts as in use even if its status is "Not charging"; without any charger,
// only "Discharging" counts.
TEST(Battery, TheSuppliesSayWhetherTheMachineRunsOnItsBattery)
{
    struct
    {
        const char* m_pName;
        std::vector<std::pair<std::string, TAttributes>> m_Supplies;
        bool m_bOnBattery;
    } cases[] = {
        {"a desktop without supplies", {}, false},
        {"plugged in, charging", {{"AC", kAcOnline}, {"BAT0", Battery("Charging")}}, false},
        {"unplugged", {{"AC", kAcOffline}, {"BAT0", Battery("Discharging")}}, true},
        {"unplugged, battery reports no discharge", {{"AC", kAcOffline}, {"BAT0", Battery("Not charging")}}, true},
        {"only a battery, discharging", {{"BAT1", Battery("Discharging")}}, true},
        {"only a battery, full", {{"BAT1", Battery("Full")}}, false},
        {"a USB-C charger online", {{"AC", kAcOffline}, {"ucsi", kUsbCharger}, {"BAT0", Battery("Discharging")}},
         false},
        {"only a mouse's battery", {{"hid-mouse", Battery("Discharging", "Device")}}, false},
        {"a mouse's battery on a plugged-in laptop", {{"AC", kAcOnline}, {"hid", Battery("Discharging", "Device")}},
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // A new folder for each case, so that supplies written for one are not seen by the next.
        CTempDir folder;
        for (const auto& supply : c.m_Supplies)
            WriteSupply(folder.Path(), supply.first, supply.second);
        EXPECT_EQ(OnBatteryPower(folder.Path()), c.m_bOnBattery);
    }
    // A folder that does not exist reads like a machine without supplies.
    EXPECT_FALSE(OnBatteryPower("/nonexistent/power_supply"));
}

TEST(Battery, ThePolicyOnlyLowersTheRateAndReadsTheSuppliesNowAndThen)
{
    CTempDir folder;
    WriteLaptopSupplies(folder.Path(), false);
    CBatteryPolicy policy(folder.Path());
    // The longer of the two intervals wins: 1/15 against the 1/30 asked for. This first call also
    // reads the supplies, at time 100.0.
    EXPECT_DOUBLE_EQ(policy.Interval(1 / 30.0, 15, 100.0), 1 / 15.0);
    EXPECT_TRUE(policy.OnBattery());
    EXPECT_DOUBLE_EQ(policy.Interval(1 / 30.0, 60, 100.1), 1 / 30.0);  // never faster than the views
    EXPECT_DOUBLE_EQ(policy.Interval(0.2, 15, 100.2), 0.2);             // -delay already slower

    // Plugged in: seen at the next reading, not at every frame.
    WriteLaptopSupplies(folder.Path(), true);
    // Only one second after the reading, so the old answer still holds.
    EXPECT_DOUBLE_EQ(policy.Interval(1 / 30.0, 15, 101.0), 1 / 15.0);
    // Exactly kCheckSeconds after the first reading the supplies are read again; the limit is
    // inclusive.
    EXPECT_DOUBLE_EQ(policy.Interval(1 / 30.0, 15, 100.0 + CBatteryPolicy::kCheckSeconds), 1 / 30.0);
    EXPECT_FALSE(policy.OnBattery());
}
