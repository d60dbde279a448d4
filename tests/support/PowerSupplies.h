// Folders laid out as the kernel's power supply class
// (/sys/class/power_supply), for the tests of the frame rate on battery.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

typedef std::map<std::string, std::string> TSupplyAttributes;

// One supply: a folder with one file per attribute.
inline void WriteSupply(const std::string& folder, const std::string& name, const TSupplyAttributes& attributes)
{
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/" + name).c_str(), 0755);
    for (const auto& a : attributes)
        std::ofstream(folder + "/" + name + "/" + a.first) << a.second << "\n";
}

// A laptop's supplies: the mains adapter online or not, the battery
// charging or discharging with it.
inline void WriteLaptopSupplies(const std::string& folder, bool pluggedIn)
{
    WriteSupply(folder, "AC", {{"type", "Mains"}, {"online", pluggedIn ? "1" : "0"}});
    WriteSupply(folder, "BAT0",
                {{"type", "Battery"}, {"status", pluggedIn ? "Charging" : "Discharging"}, {"scope", "System"}});
}
