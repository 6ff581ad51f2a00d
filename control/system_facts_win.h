#pragma once
// Reads the facts of the System Info page from the running system.
#include "control/system_info.h"

OsVersionFacts readOsVersion();
CpuidFacts readCpuid();
// The product version of this program's version resource ("1.0.0.0"), or ""
// when it has none (or no translation entry).
std::string programVersion();
SystemFacts gatherSystemFacts();
