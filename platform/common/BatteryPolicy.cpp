// Reading the power supplies and choosing the animation interval.
#include "platform/common/BatteryPolicy.h"

#include "platform/common/HostViews.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>

namespace
{
// The first line of a supply's attribute file, "" when there is none.
std::string Attribute(const std::string& supply, const char* name)
{
    std::ifstream file(supply + "/" + name);
    std::string line;
    std::getline(file, line);
    return line;
}

// Power from outside the machine: mains adapters, USB ports and chargers
// (the kernel's "USB", and "USB_C", "USB_PD" and the like on older kernels),
// wireless chargers and Apple's "BrickID".
bool IsCharger(const std::string& type)
{
    return type == "Mains" || type.compare(0, 3, "USB") == 0 || type == "Wireless" || type == "BrickID";
}
}  // namespace

bool OnBatteryPower(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool chargerOnline = false, chargerOffline = false, battery = false, discharging = false;
    while (const dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string supply = folder + "/" + entry->d_name;
        const std::string type = Attribute(supply, "type");
        if (IsCharger(type))
            (Attribute(supply, "online") == "1" ? chargerOnline : chargerOffline) = true;
        // A mouse's or a headset's battery ("scope" Device) powers nothing here.
        else if (type == "Battery" && Attribute(supply, "scope") != "Device")
        {
            battery = true;
            discharging = discharging || Attribute(supply, "status") == "Discharging";
        }
    }
    closedir(dir);
    return !chargerOnline && (discharging || (battery && chargerOffline));
}

CBatteryPolicy::CBatteryPolicy()
{
    const char* folder = std::getenv("KESTRUNE_POWER_SUPPLY_DIR");
    m_Folder = folder && *folder ? folder : "/sys/class/power_supply";
}

double CBatteryPolicy::Interval(double viewInterval, int batteryFps, double now)
{
    const bool wasOnBattery = m_bOnBattery;
    if (!m_bChecked || now >= m_dNextCheck)
    {
        m_bOnBattery = OnBatteryPower(m_Folder);
        m_bChecked = true;
        m_dNextCheck = now + kCheckSeconds;
    }
    double interval = viewInterval;
    if (m_bOnBattery && batteryFps > 0 && 1.0 / batteryFps > viewInterval)
        interval = 1.0 / batteryFps;
    if (m_bOnBattery != wasOnBattery)
        ReportPowerChange(m_bOnBattery, interval);
    return interval;
}
