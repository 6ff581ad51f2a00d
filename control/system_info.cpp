/*
 * Turns raw system facts into the strings of the System Info page. The platform name comes from a
 * first-match table of older versions, then a fixed branch for NT 5.x beyond 5.0, then a table of
 * newer NT versions split by product type. The processor name comes either from the brand string
 * or from a vendor, family and model table with fallbacks. systemInfoRows builds the labelled rows
 * from a SystemFacts, and systemInfoText joins them into CR LF text; groupThousands and percentOf
 * format the memory and disk rows.
 */
#include "control/system_info.h"

#include <cstdarg>
#include <cstdio>

namespace {

// ---- Platform ----

struct PlatformRule {
    // One row of the older-platform table; platform must equal OsVersionFacts::platform exactly,
    // and a field holding -1 drops that test.
    uint32_t platform;
    int major;          // -1: any
    int minor;          // -1: any; otherwise exact
    int minorBelow;     // -1: no limit; otherwise minor < minorBelow
    uint32_t buildFrom; // low 16 bits of the build, inclusive
    uint32_t buildTo;   // inclusive
    const char* name;
};

// After matches() keeps only the low 16 bits of the build, 0xFFFF is the largest possible value,
// so as buildTo it sets no upper limit.
constexpr uint32_t kAnyBuild = 0xFFFF;
constexpr uint32_t k9x = OsVersionFacts::kWindows;
constexpr uint32_t kNt = OsVersionFacts::kNt;

// First matching line wins.
constexpr PlatformRule kPlatformRules[] = {
    {k9x, 4, 0, -1, 950, 950, "Windows 95"},
    {k9x, 4, -1, -1, 951, 1080, "Windows 95 SP1"},
    {k9x, 4, -1, 10, 1081, kAnyBuild, "Windows 95 OSR2"},
    {k9x, 4, 10, -1, 1998, 1998, "Windows 98"},
    {k9x, 4, 10, -1, 1999, 2182, "Windows 98 SP1"},
    {k9x, 4, 10, -1, 2183, kAnyBuild, "Windows 98 SE"},
    {k9x, 4, 90, -1, 0, kAnyBuild, "Windows Me"},
    {kNt, 3, 10, -1, 0, kAnyBuild, "Windows NT 3.1"},
    {kNt, 3, 50, -1, 0, kAnyBuild, "Windows NT 3.5"},
    {kNt, 3, 51, -1, 0, kAnyBuild, "Windows NT 3.51"},
    {kNt, 4, -1, -1, 0, kAnyBuild, "Windows NT 4"},
    {kNt, 5, 0, -1, 0, kAnyBuild, "Windows 2000"},
};

// Every test must pass. For example, platform 1, version 4.10 and build 0x040A08AE masks to 2222.
// That fails the 95 rows (minor 0, build 951–1080, minor below 10) and the first two 4.10 build
// ranges, and lands on the 2183-and-up row, "Windows 98 SE".
bool matches(const PlatformRule& r, const OsVersionFacts& os) {
    const uint32_t build = os.build & 0xFFFF;
    return r.platform == os.platform &&
           (r.major < 0 || os.major == static_cast<uint32_t>(r.major)) &&
           (r.minor < 0 || os.minor == static_cast<uint32_t>(r.minor)) &&
           (r.minorBelow < 0 || os.minor < static_cast<uint32_t>(r.minorBelow)) &&
           build >= r.buildFrom && build <= r.buildTo;
}

// Systems after Windows Server 2003: a client and a server edition share
// each version; Windows 10 and 11, and the servers since 2016, also share
// version 10.0 and differ by build.
struct NewerNtRule {
    uint32_t major;
    uint32_t minor;
    uint32_t buildFrom; // low 16 bits of the build, inclusive
    const char* client;
    const char* server;
};

// The later build of a version first.
constexpr NewerNtRule kNewerNtRules[] = {
    {6, 0, 0, "Windows Vista", "Windows Server 2008"},
    {6, 1, 0, "Windows 7", "Windows Server 2008 R2"},
    {6, 2, 0, "Windows 8", "Windows Server 2012"},
    {6, 3, 0, "Windows 8.1", "Windows Server 2012 R2"},
    {10, 0, 26100, "Windows 11", "Windows Server 2025"},
    {10, 0, 22000, "Windows 11", "Windows Server 2022"},
    {10, 0, 20348, "Windows 10", "Windows Server 2022"},
    {10, 0, 17763, "Windows 10", "Windows Server 2019"},
    {10, 0, 0, "Windows 10", "Windows Server 2016"},
};

// Returns the first row with the same major and minor whose buildFrom the masked build reaches.
// For example, 10.0 build 22631 skips the 26100 row and takes the 22000 row: "Windows 11" for a
// workstation, and "Windows Server 2022" for any other product type, Unknown included. A version
// with no row gives an empty string.
std::string newerNtName(const OsVersionFacts& os) {
    const uint32_t build = os.build & 0xFFFF;
    for (const NewerNtRule& r : kNewerNtRules)
        if (os.major == r.major && os.minor == r.minor && build >= r.buildFrom)
            return os.productType == OsVersionFacts::ProductType::Workstation ? r.client : r.server;
    return "";
}

// ---- Processor ----

struct VendorName {
    const char* text;
    CpuVendor vendor;
};

// cpuVendor compares the whole vendor string against these texts; some vendors have two texts, and
// a string matching none gives CpuVendor::Other.
constexpr VendorName kVendors[] = {
    {"GenuineIntel", CpuVendor::Intel},     {"AuthenticAMD", CpuVendor::Amd},
    {"AMD ISBETTER", CpuVendor::Amd},       {"CyrixInstead", CpuVendor::Cyrix},
    {"NexGenDriven", CpuVendor::NexGen},    {"CentaurHauls", CpuVendor::Centaur},
    {"RiseRiseRise", CpuVendor::Rise},      {"GenuineTMx86", CpuVendor::Transmeta},
    {"TransmetaCPU", CpuVendor::Transmeta}, {"UMC UMC UMC ", CpuVendor::Umc},
    {"Geode By NSC", CpuVendor::Geode},
};

// Marks a wildcard family or model in kCpuNames.
constexpr int kAny = -1;

// Names by vendor, family and model. A model of kAny is the family's name
// for other models; a family of kAny is the vendor's name for other families.
struct CpuName {
    CpuVendor vendor;
    int family;
    int model;
    const char* name;
};

// Windows-1252: \xAE is the registered sign, \x99 the trade mark sign and
// \xB5 the micro sign.
constexpr CpuName kCpuNames[] = {
    {CpuVendor::Intel, 3, kAny, "Newer i80386 family"},
    {CpuVendor::Intel, 4, 0, "i80486DX-25/33"},
    {CpuVendor::Intel, 4, 1, "i80486DX-50"},
    {CpuVendor::Intel, 4, 2, "i80486SX"},
    {CpuVendor::Intel, 4, 3, "i80486DX2"},
    {CpuVendor::Intel, 4, 4, "i80486SL"},
    {CpuVendor::Intel, 4, 5, "i80486SX2"},
    {CpuVendor::Intel, 4, 7, "i80486DX2 WriteBack"},
    {CpuVendor::Intel, 4, 8, "i80486DX4"},
    {CpuVendor::Intel, 4, 9, "i80486DX4 WriteBack"},
    {CpuVendor::Intel, 4, kAny, "Unknown 80486 family"},
    {CpuVendor::Intel, 5, 0, "P5 A-Step"},
    {CpuVendor::Intel, 5, 1, "P5"},
    {CpuVendor::Intel, 5, 2, "P54C"},
    {CpuVendor::Intel, 5, 7, "P54C"},
    {CpuVendor::Intel, 5, 3, "P24T OverDrive"},
    {CpuVendor::Intel, 5, 4, "P55C"},
    {CpuVendor::Intel, 5, 8, "P55C (0.25\xB5m)"},
    {CpuVendor::Intel, 5, kAny, "Unknown Pentium\xAE family"},
    {CpuVendor::Intel, 6, 0, "P6 A-Step"},
    {CpuVendor::Intel, 6, 1, "P6"},
    {CpuVendor::Intel, 6, 3, "Pentium\xAE II (0.28 \xB5m)"},
    {CpuVendor::Intel, 6, 5, "Pentium\xAE II (0.25 \xB5m)"},
    {CpuVendor::Intel, 6, 6, "Pentium\xAE II With On-Die L2 Cache"},
    {CpuVendor::Intel, 6, 7, "Pentium\xAE III (0.25 \xB5m)"},
    {CpuVendor::Intel, 6, 8, "Pentium\xAE III (0.18 \xB5m) With 256 KB On-Die L2 Cache "},
    {CpuVendor::Intel, 6, 10, "Pentium\xAE III (0.18 \xB5m) With 1 Or 2 MB On-Die L2 Cache "},
    {CpuVendor::Intel, 6, 11, "Pentium\xAE III (0.13 \xB5m) With 256 Or 512 KB On-Die L2 Cache "},
    {CpuVendor::Intel, 6, kAny, "Unknown P6 family"},
    {CpuVendor::Intel, 7, kAny, "Intel Merced (IA-64)"},
    // Family 15 depends on the extended family: see intelFamily15().
    {CpuVendor::Intel, kAny, kAny, "Unknown Intel family"},

    {CpuVendor::Amd, 4, 3, "80486DX2"},
    {CpuVendor::Amd, 4, 7, "80486DX2 WriteBack"},
    {CpuVendor::Amd, 4, 8, "80486DX4"},
    {CpuVendor::Amd, 4, 9, "80486DX4 WriteBack"},
    {CpuVendor::Amd, 4, 14, "5x86"},
    {CpuVendor::Amd, 4, 15, "5x86WB"},
    {CpuVendor::Amd, 4, kAny, "Unknown 80486 family"},
    {CpuVendor::Amd, 5, 0, "SSA5 (PR75, PR90, PR100)"},
    {CpuVendor::Amd, 5, 1, "5k86 (PR120, PR133)"},
    {CpuVendor::Amd, 5, 2, "5k86 (PR166)"},
    {CpuVendor::Amd, 5, 3, "5k86 (PR200)"},
    {CpuVendor::Amd, 5, 6, "K6 (0.30 \xB5m)"},
    {CpuVendor::Amd, 5, 7, "K6 (0.25 \xB5m)"},
    {CpuVendor::Amd, 5, 8, "K6-2"},
    {CpuVendor::Amd, 5, 9, "K6-III"},
    {CpuVendor::Amd, 5, 13, "K6-2+ or K6-III+ (0.18 \xB5m)"},
    {CpuVendor::Amd, 5, kAny, "Unknown 80586 family"},
    {CpuVendor::Amd, 6, 1, "Athlon\x99 (0.25 \xB5m)"},
    {CpuVendor::Amd, 6, 2, "Athlon\x99 (0.18 \xB5m)"},
    {CpuVendor::Amd, 6, 3, "Duron\x99 (SF core)"},
    {CpuVendor::Amd, 6, 4, "Athlon\x99 (Thunderbird core)"},
    {CpuVendor::Amd, 6, 6, "Athlon\x99 (Palomino core)"},
    {CpuVendor::Amd, 6, 7, "Duron\x99 (Morgan core)"},
    // Model 8 depends on the multiprocessor bit: see processorName().
    {CpuVendor::Amd, 6, kAny, "Unknown K7 family"},
    {CpuVendor::Amd, kAny, kAny, "Unknown AMD family"},

    {CpuVendor::Cyrix, 4, 4, "MediaGX GX, GXm"},
    {CpuVendor::Cyrix, 4, 9, "5x86"},
    {CpuVendor::Cyrix, 4, kAny, "Unknown Cx5x86 family"},
    {CpuVendor::Cyrix, 5, 2, "Cx6x86"},
    {CpuVendor::Cyrix, 5, 4, "MediaGX GXm"},
    {CpuVendor::Cyrix, 5, kAny, "Unknown Cx6x86 family"},
    {CpuVendor::Cyrix, 6, 0, "6x86MX"},
    {CpuVendor::Cyrix, 6, 5, "Cyrix M2 Core"},
    {CpuVendor::Cyrix, 6, 6, "WinChip C5A Core"},
    {CpuVendor::Cyrix, 6, 7, "WinChip C5B\\C5C Core"},
    {CpuVendor::Cyrix, 6, 8, "WinChip C5C-T Core"},
    {CpuVendor::Cyrix, 6, kAny, "Unknown 6x86MX\\Cyrix III family"},
    {CpuVendor::Cyrix, kAny, kAny, "Unknown Cyrix family"},

    {CpuVendor::Centaur, 5, 4, "C6"},
    {CpuVendor::Centaur, 5, 8, "C2"},
    {CpuVendor::Centaur, 5, 9, "C3"},
    {CpuVendor::Centaur, 6, 6, "VIA Cyrix III - Samuel"},
    {CpuVendor::Centaur, kAny, kAny, "Unknown IDT\\Centaur family"},

    {CpuVendor::NexGen, 5, 0, "Nx586 or Nx586FPU"},
    {CpuVendor::NexGen, kAny, kAny, "Unknown NexGen family"},

    {CpuVendor::Rise, 5, 0, "mP6 (0.25 \xB5m)"},
    {CpuVendor::Rise, 5, 2, "mP6 (0.18 \xB5m)"},
    {CpuVendor::Rise, kAny, kAny, "Unknown Rise family"},

    {CpuVendor::Transmeta, 5, 4, "Crusoe TM3x00 and TM5x00"},
    {CpuVendor::Transmeta, 5, kAny, "Unknown Crusoe family"},
    {CpuVendor::Transmeta, kAny, kAny, "Unknown Transmeta family"},

    {CpuVendor::Umc, 4, 1, "U5D"},
    {CpuVendor::Umc, 4, 2, "U5S"},
    {CpuVendor::Umc, kAny, kAny, "Unknown UMC family"},

    {CpuVendor::Geode, kAny, kAny, "Cx486SLC \\ DLC \\ Cx486S A-Step"},
    {CpuVendor::Other, kAny, kAny, "Unknown family"},
};

// The most specific row: exact family and model, then the family's
// fallback, then the vendor's.
std::string tableName(CpuVendor vendor, int family, int model) {
    // Scans all rows of the vendor once. It returns at the first exact family and model match and
    // otherwise remembers only the first family wildcard and the first vendor wildcard. For
    // example, Intel family 4 model 6 has no exact row, so "Unknown 80486 family" is returned. An
    // empty string results only for a vendor with no rows.
    const CpuName* familyFallback = nullptr;
    const CpuName* vendorFallback = nullptr;
    for (const CpuName& n : kCpuNames) {
        if (n.vendor != vendor)
            continue;
        if (n.family == family && n.model == model)
            return n.name;
        if (n.family == family && n.model == kAny && !familyFallback)
            familyFallback = &n;
        if (n.family == kAny && !vendorFallback)
            vendorFallback = &n;
    }
    if (familyFallback)
        return familyFallback->name;
    return vendorFallback ? vendorFallback->name : "";
}

// Reached only for Intel family 15 when the brand string is not used. Extended family 0 is split
// by model, 1 gives one fixed name, and any other extended family gives an empty name.
std::string intelFamily15(int extendedFamily, int model) {
    if (extendedFamily == 0) {
        if (model == 0 || model == 1)
            return "Pentium\xAE IV (0.18 \xB5m)";
        if (model == 2)
            return "Pentium\xAE IV (0.13 \xB5m)";
        return "Unknown Pentium 4 family";
    }
    return extendedFamily == 1 ? "Intel McKinley (IA-64)" : "";
}

// Whether the vendor's processors of this family and model report a
// meaningful brand string.
bool brandQualifies(CpuVendor vendor, int family, int model) {
    // Returns false only for older families and models of the listed vendors. Any other vendor,
    // Other included, always qualifies, so its name comes from the brand string whenever the
    // extended leaves reach the brand range.
    switch (vendor) {
    case CpuVendor::Amd:
        return family > 5 || (family == 5 && model >= 6);
    case CpuVendor::Intel:
        return family == 15;
    case CpuVendor::Cyrix:
        return (family == 5 && model >= 4) || (family == 6 && model >= 5) || family >= 7;
    case CpuVendor::Centaur:
        return family > 5 || (family == 5 && model >= 8);
    case CpuVendor::Transmeta:
        return family >= 5;
    default:
        return true;
    }
}

std::string brandName(CpuVendor vendor, const std::string& brand) {
    // Capped at the 48 bytes of the three brand leaves. For the Intel vendor only, leading spaces
    // and NULs are removed; then everything from the first NUL on is cut, so "  Name\0\0" becomes
    // "Name".
    std::string b = brand.substr(0, 48);
    if (vendor == CpuVendor::Intel) {
        size_t skip = 0;
        while (skip < b.size() && (b[skip] == ' ' || b[skip] == '\0'))
            ++skip;
        b.erase(0, skip);
    }
    const size_t end = b.find('\0');
    if (end != std::string::npos)
        b.erase(end);
    return b;
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    // vsnprintf cuts output longer than 255 characters and always terminates buf; the attribute
    // lets the compiler check the arguments against the format.
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// For example, total 2147483648 and available 536870912 give "2,147,483,648 bytes (25% free)".
std::string bytesWithFree(const MemoryFacts& m) {
    return groupThousands(m.total) + " bytes (" + std::to_string(percentOf(m.available, m.total)) +
           "% free)";
}

} // namespace

std::string platformName(const OsVersionFacts& os) {
    // An unread version gives an empty name before any table is consulted.
    if (!os.known)
        return "";
    if (os.platform == OsVersionFacts::kCe)
        return "Windows CE";
    // CE is checked first because no table row has that platform; Win32s matches no row either and
    // falls to the empty return below.
    for (const PlatformRule& r : kPlatformRules)
        if (matches(r, os))
            return r.name;
    if (os.platform != OsVersionFacts::kNt)
        return "";
    // NT 5.x other than 5.0 is named here, because neither table has such a row. The personal flag
    // wins over the product type, and any non-workstation type counts as the server.
    if (os.major == 5 && os.minor != 0) {
        if (os.personal)
            return "Windows XP Home";
        if (os.productType == OsVersionFacts::ProductType::Workstation)
            return "Windows XP Professional";
        return "Windows Server 2003";
    }
    // Versions 6.0 to 6.3 and 10.0 are named by the newer table; any other NT version gives an
    // empty string.
    return newerNtName(os);
}

CpuVendor cpuVendor(const std::string& vendorString) {
    for (const VendorName& v : kVendors)
        if (vendorString == v.text)
            return v.vendor;
    return CpuVendor::Other;
}

std::string processorName(const CpuidFacts& cpu) {
    if (!cpu.available)
        return "";
    const CpuVendor vendor = cpuVendor(cpu.vendor);
    // For example, leaf1Eax 0x00000F24 gives family 15, model 2 and extended family 0; the
    // extended model bits are not read.
    const int family = static_cast<int>((cpu.leaf1Eax >> 8) & 0xF);
    const int model = static_cast<int>((cpu.leaf1Eax >> 4) & 0xF);
    const int extendedFamily = static_cast<int>((cpu.leaf1Eax >> 20) & 0xFF);

    // The top bit is masked off on both sides, so the test asks whether the highest extended leaf
    // reaches index 4. A maximum of 0x80000008 passes, and one of 0x80000001 does not.
    const uint32_t highest = cpu.maxExtendedLeaf & 0x7FFFFFFF;
    const bool brandLeaves = highest >= (0x80000004u & 0x7FFFFFFF);
    if (brandQualifies(vendor, family, model) && brandLeaves)
        return brandName(vendor, cpu.brand);

    if (vendor == CpuVendor::Intel && family == 15)
        return intelFamily15(extendedFamily, model);
    // Checked before the table, which has no row for this model. Bit 19 of the extended feature
    // EDX picks between the two names.
    if (vendor == CpuVendor::Amd && family == 6 && model == 8)
        return (cpu.extendedFeaturesEdx & (1u << 19)) ? "Athlon\x99 MP (Thoroughbred core)"
                                                      : "Athlon\x99 XP (Thoroughbred core)";
    return tableName(vendor, family, model);
}

std::string groupThousands(uint64_t value) {
    // A comma goes before each digit that has a multiple of three digits after it, never before
    // the first. For example, 123456 gets one comma at i = 3: "123,456".
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

uint64_t percentOf(uint64_t part, uint64_t whole) {
    // Integer division truncates, so percentOf(3, 8) is 37.
    return whole ? part * 100 / whole : 0;
}

std::string productVersionString(uint32_t versionMs, uint32_t versionLs) {
    return formatted("%u.%u.%u.%u", versionMs >> 16, versionMs & 0xFFFF, versionLs >> 16,
                     versionLs & 0xFFFF);
}

std::string fillVersion(const std::string& text, const std::string& version) {
    // The next search starts after the inserted version, so a version containing the marker is not
    // replaced again and the loop ends. For example, "v@VERSION@ (@VERSION@)" with "2.1" becomes
    // "v2.1 (2.1)".
    static const std::string kMarker = "@VERSION@";
    std::string out = text;
    for (size_t at = out.find(kMarker); at != std::string::npos;
         at = out.find(kMarker, at + version.size()))
        out.replace(at, kMarker.size(), version);
    return out;
}

std::vector<SystemInfoRow> systemInfoRows(const SystemFacts& f) {
    const OsVersionFacts& os = f.os;
    const DisplayFacts& d = f.display;
    // These rows always appear, in this order; the version row shows only the low 16 bits of the
    // build.
    std::vector<SystemInfoRow> rows = {
        {"Windows Platform", platformName(os)},
        {"Windows Version", formatted("%u.%u.%u", os.major, os.minor, os.build & 0xFFFF)},
        {"Additional Platform Info", os.servicePack},
        {"Windows Directory", f.windowsDirectory},
        {"System Directory", f.systemDirectory},
        {"Temp Directory", f.tempDirectory},
        {"Display Resolution",
         formatted("%d x %d (%d x %d max)", d.width, d.height, d.maxWidth, d.maxHeight)},
        {"Display Depth", formatted("%d bits (%d bits max)", d.bits, d.maxBits)},
        {"Physical RAM", bytesWithFree(f.physical)},
        {"Page File Size", bytesWithFree(f.pageFile)},
        {"Virtual Memory", bytesWithFree(f.virtualMemory)},
        {"Free Disk Space", groupThousands(f.freeDisk) + " bytes"},
    };
    // The test is whether the optional holds a value, so a value of 0 still gets a row.
    if (f.freeDiskUser)
        rows.push_back({"Free Disk Space (User)", groupThousands(*f.freeDiskUser) + " bytes"});
    rows.push_back({"Processor", f.processor});
    rows.push_back({"Internet Explorer Version", f.browserVersion});
    // The program version row is left out when that text is empty.
    if (!f.programVersion.empty())
        rows.push_back({"Rerori Rudar Azorire Version", f.programVersion});
    return rows;
}

std::string systemInfoText(const std::vector<SystemInfoRow>& rows) {
    // Every line, the last included, ends in CR LF; an empty row list gives only the heading and
    // the rule.
    std::string text = "SYSTEM INFORMATION\r\n==================\r\n";
    for (const SystemInfoRow& r : rows)
        text += r.label + ": " + r.value + "\r\n";
    return text;
}
