// The frame rate on battery, for every host: whether the machine runs on
// battery, read from the kernel's power supply folder, and the animation
// interval that follows from it. The folder is /sys/class/power_supply, or
// the one KESTRUNE_POWER_SUPPLY_DIR names (tests point it at a folder of
// their own).
#pragma once

#include <string>

// True when the supplies in the folder say the machine draws on its battery:
// no mains, USB or wireless charger is online, and either a system battery
// is discharging or an offline charger sits beside a system battery. A
// folder without supplies (a desktop, a virtual machine) is mains power.
bool OnBatteryPower(const std::string& folder);

class CBatteryPolicy
{
public:
    // The folder from KESTRUNE_POWER_SUPPLY_DIR, else the kernel's.
    CBatteryPolicy();
    explicit CBatteryPolicy(const std::string& folder) : m_Folder(folder) {}

    // The interval to tick at, given the views' own interval and the frame
    // rate allowed on battery: on mains the views' interval, on battery the
    // longer of it and 1/batteryFps (a rate only lowers, never raises). The
    // supplies are read at the first call and then at most every
    // kCheckSeconds, now being seconds of a monotonic clock. A change
    // between mains and battery is told with ReportPowerChange.
    double Interval(double viewInterval, int batteryFps, double now);
    bool OnBattery() const { return m_bOnBattery; }

    static constexpr double kCheckSeconds = 5.0;

private:
    std::string m_Folder;
    bool m_bOnBattery = false;
    bool m_bChecked = false;
    double m_dNextCheck = 0;
};
