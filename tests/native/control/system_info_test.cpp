// The System Info page's facts: platform and processor names, numbers, rows
// and the clipboard text.
#include "control/system_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Product = OsVersionFacts::ProductType;

// Fills in known version facts. The product type and the personal flag default to Unknown and
// false and only change the NT names below.
OsVersionFacts os(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build,
                  Product product = Product::Unknown, bool personal = false) {
    OsVersionFacts v;
    v.known = true;
    v.platform = platform;
    v.major = major;
    v.minor = minor;
    v.build = build;
    v.productType = product;
    v.personal = personal;
    return v;
}

TEST(SystemInfoPlatform, NamesEachKnownSystem) {
    // Short names for the two platform ids most cases use.
    constexpr uint32_t k9x = OsVersionFacts::kWindows, kNt = OsVersionFacts::kNt;
    struct Case {
        OsVersionFacts v;
        const char* name;
    };
    // For the 9x platform the build picks the name, and its high word is ignored. 0x040003B7 names
    // like build 951 (0x03B7) and 0x040A07CF like build 1999 (0x07CF). Version 4.10 with build
    // 1000 still names as 95 SP1, so the build rather than the minor number chooses among these,
    // and build 100 is below every named range. On NT, 5.2 and 5.3 workstations name as XP
    // Professional. Version 10.0 workstations switch names at build 22000, and servers by build:
    // 17762 and below, 17763, 20348 and 26100. Version 6.4, 10.1 and 11.0, NT numbers on the 9x
    // platform, and Win32s give no name.
    const Case cases[] = {
        {os(OsVersionFacts::kCe, 3, 0, 0), "Windows CE"},
        {os(k9x, 4, 0, 950), "Windows 95"},
        // Windows 95/98/ME put the version into the build's high word.
        {os(k9x, 4, 0, 0x040003B7), "Windows 95 SP1"},
        {os(k9x, 4, 0, 1080), "Windows 95 SP1"},
        {os(k9x, 4, 3, 1212), "Windows 95 OSR2"},
        {os(k9x, 4, 10, 1998), "Windows 98"},
        {os(k9x, 4, 10, 0x040A07CF), "Windows 98 SP1"},
        {os(k9x, 4, 10, 2182), "Windows 98 SP1"},
        {os(k9x, 4, 10, 2222), "Windows 98 SE"},
        {os(k9x, 4, 90, 3000), "Windows Me"},
        {os(k9x, 4, 10, 1000), "Windows 95 SP1"},
        {os(k9x, 4, 0, 100), ""},
        {os(kNt, 3, 10, 528), "Windows NT 3.1"},
        {os(kNt, 3, 50, 807), "Windows NT 3.5"},
        {os(kNt, 3, 51, 1057), "Windows NT 3.51"},
        {os(kNt, 4, 0, 1381), "Windows NT 4"},
        {os(kNt, 5, 0, 2195), "Windows 2000"},
        {os(kNt, 5, 1, 2600, Product::Workstation, true), "Windows XP Home"},
        {os(kNt, 5, 1, 2600, Product::Workstation), "Windows XP Professional"},
        {os(kNt, 5, 2, 3790, Product::Workstation), "Windows XP Professional"},
        {os(kNt, 5, 2, 3790, Product::Server), "Windows Server 2003"},
        {os(kNt, 5, 2, 3790, Product::DomainController), "Windows Server 2003"},
        {os(kNt, 5, 3, 3790, Product::Workstation), "Windows XP Professional"},
        {os(kNt, 6, 0, 6002, Product::Workstation), "Windows Vista"},
        {os(kNt, 6, 0, 6002, Product::Server), "Windows Server 2008"},
        {os(kNt, 6, 1, 7601, Product::Workstation), "Windows 7"},
        {os(kNt, 6, 1, 7601, Product::DomainController), "Windows Server 2008 R2"},
        {os(kNt, 6, 2, 9200, Product::Workstation), "Windows 8"},
        {os(kNt, 6, 2, 9200, Product::Server), "Windows Server 2012"},
        {os(kNt, 6, 3, 9600, Product::Workstation), "Windows 8.1"},
        {os(kNt, 6, 3, 9600, Product::Server), "Windows Server 2012 R2"},
        {os(kNt, 6, 4, 9841, Product::Workstation), ""},
        {os(kNt, 10, 0, 10240, Product::Workstation), "Windows 10"},
        {os(kNt, 10, 0, 19045, Product::Workstation), "Windows 10"},
        {os(kNt, 10, 0, 21999, Product::Workstation), "Windows 10"},
        {os(kNt, 10, 0, 22000, Product::Workstation), "Windows 11"},
        {os(kNt, 10, 0, 26100, Product::Workstation), "Windows 11"},
        {os(kNt, 10, 0, 14393, Product::Server), "Windows Server 2016"},
        {os(kNt, 10, 0, 17762, Product::Server), "Windows Server 2016"},
        {os(kNt, 10, 0, 17763, Product::Server), "Windows Server 2019"},
        {os(kNt, 10, 0, 20348, Product::DomainController), "Windows Server 2022"},
        {os(kNt, 10, 0, 26100, Product::Server), "Windows Server 2025"},
        {os(kNt, 10, 1, 30000, Product::Workstation), ""},
        {os(kNt, 11, 0, 30000, Product::Workstation), ""},
        {os(k9x, 6, 1, 7601, Product::Workstation), ""},
        {os(OsVersionFacts::kWin32s, 3, 10, 0), ""},
    };
    // The failure message shows platform and dotted version, because one case list covers every
    // platform.
    for (const Case& c : cases)
        EXPECT_EQ(platformName(c.v), c.name)
            << c.v.platform << " " << c.v.major << "." << c.v.minor << "." << c.v.build;
    // With `known` cleared, numbers that would otherwise name Windows 2000 give no name.
    OsVersionFacts unknown = os(kNt, 5, 0, 2195);
    unknown.known = false;
    EXPECT_EQ(platformName(unknown), "");
}

// Leaf 1's EAX from family, model and extended family.
uint32_t signature(uint32_t family, uint32_t model, uint32_t extendedFamily = 0) {
    // Leaf 1 layout with a zero stepping: model in bits 4 to 7, family in bits 8 to 11, extended
    // family from bit 20. For example, family 15 and model 2 give 0xF20.
    return (extendedFamily << 20) | (family << 8) | (model << 4);
}

// Builds available processor facts for one vendor string, family and model. The highest extended
// leaf and the brand default to none.
CpuidFacts cpu(const char* vendor, uint32_t family, uint32_t model, uint32_t maxExtended = 0,
               const std::string& brand = "", uint32_t extendedFamily = 0) {
    CpuidFacts c;
    c.available = true;
    c.vendor = vendor;
    c.leaf1Eax = signature(family, model, extendedFamily);
    c.maxExtendedLeaf = maxExtended;
    c.brand = brand;
    // The brand is padded with NULs to the 48 bytes that the three brand-string leaves return
    // together, so the name code always sees a full field.
    c.brand.resize(48, '\0');
    return c;
}

TEST(SystemInfoProcessor, VendorStringsGiveTheVendor) {
    EXPECT_EQ(cpuVendor("GenuineIntel"), CpuVendor::Intel);
    EXPECT_EQ(cpuVendor("AMD ISBETTER"), CpuVendor::Amd);
    EXPECT_EQ(cpuVendor("GenuineTMx86"), CpuVendor::Transmeta);
    EXPECT_EQ(cpuVendor("UMC UMC UMC "), CpuVendor::Umc);
    // Vendor strings match exactly and with case, so a lower-case form or an unlisted vendor gives
    // Other.
    EXPECT_EQ(cpuVendor("genuineintel"), CpuVendor::Other);
    EXPECT_EQ(cpuVendor("HygonGenuine"), CpuVendor::Other);
}

TEST(SystemInfoProcessor, NamesFromTheBrandStringOrTheFamilyTable) {
    // The highest extended leaf must reach this value for the brand string to be used. With
    // 0x80000003, one leaf short, the table name is used instead.
    constexpr uint32_t kExt = 0x80000004;
    struct Case {
        CpuidFacts c;
        std::string name;
    };
    // The cases show that leading spaces and NULs are trimmed from a brand, that family 15 with
    // extended family 1 has a table name while extended family 2 has none, and that each vendor
    // falls back to its own "Unknown" text for an unlisted family or model. In the case with
    // highest leaf 0x00000004, the top bit is masked before the comparison, so 4 meets the
    // 0x80000004 threshold and "Odd" is used.
    const Case cases[] = {
        // Intel family 6 never uses its brand string.
        {cpu("GenuineIntel", 6, 15, kExt, "Intel(R) Core(TM)2 CPU"), "Unknown P6 family"},
        {cpu("GenuineIntel", 6, 8), "Pentium\xAE III (0.18 \xB5m) With 256 KB On-Die L2 Cache "},
        {cpu("GenuineIntel", 15, 2, kExt, "   Intel(R) Pentium(R) 4 CPU 2.40GHz"),
         "Intel(R) Pentium(R) 4 CPU 2.40GHz"},
        {cpu("GenuineIntel", 15, 2, kExt, std::string("\0\0  Intel(R) Xeon(TM)", 21)),
         "Intel(R) Xeon(TM)"},
        {cpu("GenuineIntel", 15, 2), "Pentium\xAE IV (0.13 \xB5m)"},
        {cpu("GenuineIntel", 15, 1), "Pentium\xAE IV (0.18 \xB5m)"},
        {cpu("GenuineIntel", 15, 3), "Unknown Pentium 4 family"},
        {cpu("GenuineIntel", 15, 0, 0, "", 1), "Intel McKinley (IA-64)"},
        {cpu("GenuineIntel", 15, 0, 0, "", 2), ""},
        {cpu("GenuineIntel", 5, 7), "P54C"},
        {cpu("GenuineIntel", 5, 9), "Unknown Pentium\xAE family"},
        {cpu("GenuineIntel", 4, 6), "Unknown 80486 family"},
        {cpu("GenuineIntel", 3, 0), "Newer i80386 family"},
        {cpu("GenuineIntel", 7, 0), "Intel Merced (IA-64)"},
        {cpu("GenuineIntel", 2, 0), "Unknown Intel family"},
        // AMD K6-2: the brand string only when the extended leaves are there.
        {cpu("AuthenticAMD", 5, 8, kExt, "AMD-K6(tm) 3D processor"), "AMD-K6(tm) 3D processor"},
        {cpu("AuthenticAMD", 5, 8), "K6-2"},
        {cpu("AuthenticAMD", 5, 8, 0x80000003, "AMD-K6(tm) 3D processor"), "K6-2"},
        {cpu("AuthenticAMD", 5, 5, kExt, "ignored"), "Unknown 80586 family"},
        {cpu("AuthenticAMD", 6, 8), "Athlon\x99 XP (Thoroughbred core)"},
        {cpu("AuthenticAMD", 6, 9), "Unknown K7 family"},
        {cpu("AuthenticAMD", 6, 4), "Athlon\x99 (Thunderbird core)"},
        {cpu("AuthenticAMD", 4, 15), "5x86WB"},
        {cpu("AuthenticAMD", 3, 0), "Unknown AMD family"},
        {cpu("CyrixInstead", 6, 7), "WinChip C5B\\C5C Core"},
        {cpu("CyrixInstead", 5, 2), "Cx6x86"},
        {cpu("CyrixInstead", 6, 4), "Unknown 6x86MX\\Cyrix III family"},
        {cpu("CyrixInstead", 5, 4, kExt, "Cyrix MediaGX"), "Cyrix MediaGX"},
        {cpu("CentaurHauls", 6, 6), "VIA Cyrix III - Samuel"},
        {cpu("CentaurHauls", 5, 4), "C6"},
        {cpu("CentaurHauls", 5, 7, kExt, "ignored"), "Unknown IDT\\Centaur family"},
        {cpu("CentaurHauls", 7, 1), "Unknown IDT\\Centaur family"},
        {cpu("NexGenDriven", 5, 0), "Nx586 or Nx586FPU"},
        {cpu("RiseRiseRise", 5, 2), "mP6 (0.18 \xB5m)"},
        {cpu("GenuineTMx86", 5, 4), "Crusoe TM3x00 and TM5x00"},
        {cpu("GenuineTMx86", 6, 4), "Unknown Transmeta family"},
        {cpu("UMC UMC UMC ", 4, 2), "U5S"},
        {cpu("Geode By NSC", 5, 9), "Cx486SLC \\ DLC \\ Cx486S A-Step"},
        {cpu("SomeOtherCPU", 6, 0), "Unknown family"},
        // Other vendors take the brand string whenever the leaves are there.
        {cpu("HygonGenuine", 15, 1, kExt, "Hygon C86 3185"), "Hygon C86 3185"},
        // The top bit of the highest extended leaf is not compared.
        {cpu("SomeOtherCPU", 6, 0, 0x00000004, "Odd"), "Odd"},
    };
    // Shifting out the model shows family and extended family together in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(processorName(c.c), c.name) << c.c.vendor << " " << (c.c.leaf1Eax >> 8);

    CpuidFacts mp = cpu("AuthenticAMD", 6, 8);
    // With bit 19 of the extended features' EDX set, the same family 6, model 8 name reads "MP"
    // where it read "XP".
    mp.extendedFeaturesEdx = 1u << 19;
    EXPECT_EQ(processorName(mp), "Athlon\x99 MP (Thoroughbred core)");

    CpuidFacts none = cpu("GenuineIntel", 6, 8);
    // With `available` cleared, no name is given even though the vendor and signature have one.
    none.available = false;
    EXPECT_EQ(processorName(none), "");
}

TEST(SystemInfoNumbers, GroupsThousandsAndComputesPercentages) {
    // The largest uint64_t value shows the grouping holds across the full range without overflow.
    const std::pair<uint64_t, const char*> groups[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {2147483648ull, "2,147,483,648"},
        {18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (const auto& [value, text] : groups)
        EXPECT_EQ(groupThousands(value), text);
    // Percentages truncate, so 2 of 3 is 66 and not 67. A zero total gives 0 rather than a
    // division by zero. 512 MiB of 2048 MiB is 25.
    EXPECT_EQ(percentOf(512ull << 20, 2048ull << 20), 25u);
    EXPECT_EQ(percentOf(2, 3), 66u);
    EXPECT_EQ(percentOf(5, 0), 0u);
}

TEST(SystemInfoVersion, FormatsTheProductVersionAndFillsTheTemplate) {
    // Each 32-bit word gives two dotted parts, its high and low 16 bits, so 0x0001000A is "1.10"
    // and 0xFFFF0001 is "65535.1".
    EXPECT_EQ(productVersionString(0x00030000, 0x00000042), "3.0.0.66");
    EXPECT_EQ(productVersionString(0x0001000A, 0xFFFF0001), "1.10.65535.1");
    EXPECT_EQ(fillVersion("Product 2003\nVersion @VERSION@\nFor Windows", "3.0.0.66"),
              "Product 2003\nVersion 3.0.0.66\nFor Windows");
    // Every marker is replaced, and the inserted text is not searched again, so a marker inside
    // the version stays literal.
    EXPECT_EQ(fillVersion("@VERSION@/@VERSION@", "@VERSION@x"), "@VERSION@x/@VERSION@x");
    EXPECT_EQ(fillVersion("no marker", "1.0"), "no marker");
}

// The numbers are chosen so each percentage is easy to check: 536,870,912 of 2,147,483,648 is 25,
// 1,000 of 4,000 is 25, and 2,000,000,000 of 2,147,352,576 is 93.1, which truncates to 93.
SystemFacts sampleFacts() {
    SystemFacts f;
    f.os = os(OsVersionFacts::kNt, 5, 1, 2600, Product::Workstation);
    f.os.servicePack = "Service Pack 2";
    f.windowsDirectory = "C:\\WINDOWS";
    f.systemDirectory = "C:\\WINDOWS\\system32";
    // The trailing backslash shows directories are displayed exactly as given.
    f.tempDirectory = "C:\\TEMP\\";
    f.display = {1024, 768, 1600, 1200, 32, 32};
    f.physical = {2147483648ull, 536870912ull};
    f.pageFile = {4000, 1000};
    f.virtualMemory = {2147352576ull, 2000000000ull};
    f.freeDisk = 1234567890123ull;
    f.freeDiskUser = 1000;
    f.processor = "Intel(R) Pentium(R) 4 CPU 2.40GHz";
    f.browserVersion = "6.0.2900";
    f.programVersion = "1.0.0.0";
    return f;
}

TEST(SystemInfoRows, ListsTheFactsInOrder) {
    // Row order is fixed. The version row is major.minor.build, and each memory row is the total
    // followed by the free share.
    const std::vector<SystemInfoRow> expected = {
        {"Windows Platform", "Windows XP Professional"},
        {"Windows Version", "5.1.2600"},
        {"Additional Platform Info", "Service Pack 2"},
        {"Windows Directory", "C:\\WINDOWS"},
        {"System Directory", "C:\\WINDOWS\\system32"},
        {"Temp Directory", "C:\\TEMP\\"},
        {"Display Resolution", "1024 x 768 (1600 x 1200 max)"},
        {"Display Depth", "32 bits (32 bits max)"},
        {"Physical RAM", "2,147,483,648 bytes (25% free)"},
        {"Page File Size", "4,000 bytes (25% free)"},
        {"Virtual Memory", "2,147,352,576 bytes (93% free)"},
        {"Free Disk Space", "1,234,567,890,123 bytes"},
        {"Free Disk Space (User)", "1,000 bytes"},
        {"Processor", "Intel(R) Pentium(R) 4 CPU 2.40GHz"},
        {"Internet Explorer Version", "6.0.2900"},
        {"Rerori Rudar Azorire Version", "1.0.0.0"},
    };
    const std::vector<SystemInfoRow> rows = systemInfoRows(sampleFacts());
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, expected[i].label) << i;
        EXPECT_EQ(rows[i].value, expected[i].value) << i;
    }
}

TEST(SystemInfoRows, OptionalRowsAreLeftOut) {
    SystemFacts f = sampleFacts();
    // Clearing the user free space and the program version drops those two rows, which leaves 14
    // of 16. The browser version is cleared too, but its row stays with an empty value.
    f.freeDiskUser.reset();
    f.programVersion.clear();
    f.browserVersion.clear();
    // The high word 0x0A28 is dropped, so the build shows as 1.
    f.os.build = 0x0A280001; // only the low 16 bits count
    const std::vector<SystemInfoRow> rows = systemInfoRows(f);
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[1].value, "5.1.1");
    EXPECT_EQ(rows[12].label, "Processor");
    EXPECT_EQ(rows[13].label, "Internet Explorer Version");
    EXPECT_EQ(rows[13].value, "");
}

TEST(SystemInfoText, IsAHeadingAndOneLinePerRow) {
    // The heading is underlined with one '=' for each of its 18 characters. Lines end in CRLF, and
    // an empty value still gets its label and ": ".
    EXPECT_EQ(systemInfoText({{"Windows Platform", "Windows 2000"}, {"Processor", ""}}),
              "SYSTEM INFORMATION\r\n==================\r\nWindows Platform: Windows 2000\r\n"
              "Processor: \r\n");
    EXPECT_EQ(systemInfoText({}), "SYSTEM INFORMATION\r\n==================\r\n");
}

} // namespace
