#pragma once
// Reads the facts of the System Info page from the running system.
#include "control/system_info.h"

OsVersionFacts readOsVersion();
CpuidFacts readCpuid();
SystemFacts gatherSystemFacts();
