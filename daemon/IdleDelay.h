// How long the session must be idle before the daemon starts the saver: the
// stored "Start after" minutes, or --idle-after's duration for one run.
#pragma once

#include "core/Config.h"
#include "host/Settings.h"

const int kIdleSecondsMin = 1;
const int kIdleSecondsMax = 120 * 60;

// "90s", "5m" or plain minutes ("10"), kIdleSecondsMin to kIdleSecondsMax
// seconds; false for anything else.
bool ParseIdleDuration(const char* text, int& seconds);

// The run's delay in seconds: --idle-after when given, else the record's
// minutes.
int IdleDelaySeconds(const SCONFIG& config, const SSettingOverrides& overrides);
