#pragma once
// The facts of the About sheet's System Info page: the names of the Windows
// platform and of the processor from the raw values the system reports, the
// rows of the list, and the text copied to the clipboard. Portable: no
// <windows.h>; system_facts_win.cpp gathers the raw values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What GetVersionEx and the product options report.
struct OsVersionFacts {
    // The platform identifiers of the version structure.
    enum : uint32_t { kWin32s = 0, kWindows = 1, kNt = 2, kCe = 3 };
    enum class ProductType { Unknown, Workstation, Server, DomainController };

    bool known = false; // false when the version could not be read
    uint32_t platform = kNt;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0; // as reported; only its low 16 bits count
    std::string servicePack;
    ProductType productType = ProductType::Unknown;
    bool personal = false; // the personal (home) edition
};

// "Windows 98 SE", "Windows XP Professional", ... "Windows 11", "Windows
// Server 2022"; empty for systems the table does not know or when the
// version is unknown. Systems after Windows Server 2003 are named by version,
// build and product type (workstation: the client edition).
std::string platformName(const OsVersionFacts& os);

// What the processor identification instruction reports.
struct CpuidFacts {
    bool available = false;           // false when the instruction is missing
    std::string vendor;               // the 12 characters of leaf 0
    uint32_t leaf1Eax = 0;            // family, model and extended family
    uint32_t maxExtendedLeaf = 0;     // EAX of leaf 80000000h
    uint32_t extendedFeaturesEdx = 0; // EDX of leaf 80000001h
    std::string brand;                // the 48 bytes of leaves 80000002h to 80000004h
};

enum class CpuVendor { Intel, Amd, Cyrix, NexGen, Centaur, Rise, Transmeta, Umc, Geode, Other };
CpuVendor cpuVendor(const std::string& vendorString);

// The processor's name: its brand string where the vendor and family are
// known to report a meaningful one, otherwise a name from the family and
// model. Texts are in Windows-1252.
std::string processorName(const CpuidFacts& cpu);

// 1234567 -> "1,234,567"
std::string groupThousands(uint64_t value);
// part * 100 / whole in integers; 0 when whole is 0.
uint64_t percentOf(uint64_t part, uint64_t whole);

// The product version from the two version double words: "3.0.0.66".
std::string productVersionString(uint32_t versionMs, uint32_t versionLs);
// The General page's text with every "@VERSION@" replaced by version.
std::string fillVersion(const std::string& text, const std::string& version);

struct MemoryFacts {
    uint64_t total = 0;
    uint64_t available = 0;
};

struct DisplayFacts {
    int width = 0, height = 0;       // the screen now
    int maxWidth = 0, maxHeight = 0; // the display mode with the most pixels
    int bits = 0, maxBits = 0;
};

// Everything the System Info page lists, gathered from the system.
struct SystemFacts {
    OsVersionFacts os;
    std::string windowsDirectory;
    std::string systemDirectory;
    std::string tempDirectory;
    DisplayFacts display;
    MemoryFacts physical, pageFile, virtualMemory;
    uint64_t freeDisk = 0;
    std::optional<uint64_t> freeDiskUser; // only from the extended free-space query
    std::string processor;
    std::string browserVersion; // "major.minor.build", or empty
    std::string programVersion; // empty when the program has no version resource
};

struct SystemInfoRow {
    std::string label;
    std::string value;
};

// The list's rows in order; "Free Disk Space (User)" and the program's
// version appear only when known.
std::vector<SystemInfoRow> systemInfoRows(const SystemFacts& facts);

// "SYSTEM INFORMATION", a rule, then "label: value" per row, CR LF after each.
std::string systemInfoText(const std::vector<SystemInfoRow>& rows);
