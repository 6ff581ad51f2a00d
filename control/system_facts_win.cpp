/*
 * Gathers facts about the running system into a SystemFacts: version, directories, display,
 * memory, free disk, processor, and browser and program versions. Each reader fills only what its
 * calls deliver and otherwise leaves the SystemFacts defaults. Functions that older systems lack
 * are looked up at run time, so the program still runs there. readOsVersion refines
 * GetVersionExA's answer through the registry and then the kernel's own query.
 */
#include "control/system_facts_win.h"

#include "framework/system_path.h"

#include <windows.h>

#include <shlwapi.h>

#include <cpuid.h>
#include <cstring>
#include <vector>

namespace {

std::string directory(UINT(WINAPI* get)(LPSTR, UINT)) {
    char dir[MAX_PATH] = {};
    const UINT n = get(dir, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(dir, n) : std::string();
}

std::string tempDirectory() {
    char dir[MAX_PATH] = {};
    // GetTempPathA takes the size first, unlike the directory functions, so it cannot go through
    // directory().
    const DWORD n = ::GetTempPathA(MAX_PATH, dir);
    return n > 0 && n < MAX_PATH ? std::string(dir, n) : std::string();
}

// Systems whose version structure has no product type keep it in the registry.
void readProductOptions(OsVersionFacts& os) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ProductOptions", 0,
                        KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char type[64] = {};
    // One byte is held back so type stays terminated even when the stored value fills the buffer
    // without its own terminator.
    DWORD size = sizeof type - 1;
    if (::RegQueryValueExA(key, "ProductType", nullptr, nullptr, reinterpret_cast<BYTE*>(type),
                           &size) == ERROR_SUCCESS) {
        // Both older domain-controller spellings map to the same type; an unrecognised text leaves
        // productType as it was.
        if (::lstrcmpiA(type, "WinNT") == 0)
            os.productType = OsVersionFacts::ProductType::Workstation;
        else if (::lstrcmpiA(type, "SERVERNT") == 0)
            os.productType = OsVersionFacts::ProductType::Server;
        else if (::lstrcmpiA(type, "LANMANNT") == 0 || ::lstrcmpiA(type, "LANSECNT") == 0)
            os.productType = OsVersionFacts::ProductType::DomainController;
    }
    char suite[1024] = {};
    size = sizeof suite - 2; // room for the list's two terminators
    if (::RegQueryValueExA(key, "ProductSuite", nullptr, nullptr, reinterpret_cast<BYTE*>(suite),
                           &size) == ERROR_SUCCESS) {
        // ProductSuite is a list of strings, each ended by a zero, with the list ended by an empty
        // string. The two spare zero bytes end the walk even when the stored list lacks its final
        // terminator.
        for (const char* s = suite; *s; s += std::strlen(s) + 1)
            if (std::strcmp(s, "Personal") == 0)
                os.personal = true;
    }
    ::RegCloseKey(key);
}

DisplayFacts readDisplay() {
    DisplayFacts d;
    if (HDC ic = ::CreateICA("DISPLAY", nullptr, nullptr, nullptr)) {
        d.width = ::GetDeviceCaps(ic, HORZRES);
        d.height = ::GetDeviceCaps(ic, VERTRES);
        // Colour depth is planes times bits per plane: one plane of 32 bits gives 32.
        d.bits = ::GetDeviceCaps(ic, PLANES) * ::GetDeviceCaps(ic, BITSPIXEL);
        ::DeleteDC(ic);
    }
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    unsigned long long largest = 0;
    // Mode indices 0, 1, 2, … are asked for until the call returns FALSE. The largest mode is
    // chosen by 64-bit area, so 1920x1080 (2073600) beats 1600x1200 (1920000), and its width and
    // height stay together. maxBits is the greatest depth of any mode.
    for (DWORD i = 0; ::EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        const unsigned long long area =
            static_cast<unsigned long long>(mode.dmPelsWidth) * mode.dmPelsHeight;
        if (area > largest) {
            largest = area;
            d.maxWidth = static_cast<int>(mode.dmPelsWidth);
            d.maxHeight = static_cast<int>(mode.dmPelsHeight);
        }
        if (static_cast<int>(mode.dmBitsPerPel) > d.maxBits)
            d.maxBits = static_cast<int>(mode.dmBitsPerPel);
    }
    return d;
}

void readFreeDisk(SystemFacts& f) {
    using FreeSpaceEx = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    auto freeSpaceEx = reinterpret_cast<FreeSpaceEx>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA")));
    ULARGE_INTEGER user{}, total{}, free{};
    // With a null path, both functions ask about the drive of the current directory. freeDisk is
    // all free space; freeDiskUser is what the calling user may use.
    if (freeSpaceEx && freeSpaceEx(nullptr, &user, &total, &free)) {
        f.freeDisk = free.QuadPart;
        f.freeDiskUser = user.QuadPart;
        return;
    }
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    // The older call reports only clusters and sectors, and freeDiskUser stays unset. When this
    // call fails too, freeDisk keeps its default.
    if (::GetDiskFreeSpaceA(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        f.freeDisk = static_cast<uint32_t>(sectorsPerCluster * bytesPerSector * freeClusters);
}

// The browser's version from its shell library, loaded from the System
// directory only.
std::string browserVersion() {
    HMODULE lib = loadSystemLibrary("shdocvw.dll");
    if (!lib)
        return "";
    std::string version;
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(::GetProcAddress(lib, "DllGetVersion")));
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (getVersion && SUCCEEDED(getVersion(&info))) {
        char text[64];
        wsprintfA(text, "%ld.%ld.%ld", static_cast<long>(info.dwMajorVersion),
                  static_cast<long>(info.dwMinorVersion), static_cast<long>(info.dwBuildNumber));
        version = text;
    }
    ::FreeLibrary(lib);
    return version;
}

// Maps the version structure's product type to the enumeration, with any other value becoming
// Unknown, and takes personal from the suite mask.
void setProductType(OsVersionFacts& os, BYTE productType, WORD suiteMask) {
    switch (productType) {
    case VER_NT_WORKSTATION:
        os.productType = OsVersionFacts::ProductType::Workstation;
        break;
    case VER_NT_SERVER:
        os.productType = OsVersionFacts::ProductType::Server;
        break;
    case VER_NT_DOMAIN_CONTROLLER:
        os.productType = OsVersionFacts::ProductType::DomainController;
        break;
    default:
        os.productType = OsVersionFacts::ProductType::Unknown;
        break;
    }
    os.personal = (suiteMask & VER_SUITE_PERSONAL) != 0;
}

// GetVersionEx reports systems after Windows 8 as Windows 8 to programs that
// do not declare them; the kernel's own query tells the truth. Older systems
// lack it. The service-pack text stays the one GetVersionEx gave.
void readTrueNtVersion(OsVersionFacts& os) {
    // When ntdll or RtlGetVersion is missing, or the call fails, the values from GetVersionExA
    // stay.
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (!ntdll)
        return;
    using RtlGetVersionProc = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionProc>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    if (!rtlGetVersion)
        return;
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (rtlGetVersion(&v) != 0) // not STATUS_SUCCESS
        return;
    os.major = v.dwMajorVersion;
    os.minor = v.dwMinorVersion;
    os.build = v.dwBuildNumber;
    setProductType(os, v.wProductType, v.wSuiteMask);
}

} // namespace

OsVersionFacts readOsVersion() {
    OsVersionFacts os;
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    // Tries the extended structure first. A system that rejects its size gets a second call with
    // the plain OSVERSIONINFOA size, and then the structure carries no product type or suite.
    bool extended = ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)) != FALSE;
    if (!extended) {
        ex = OSVERSIONINFOEXA{};
        ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)))
            return os;
    }
    os.known = true;
    os.platform = ex.dwPlatformId;
    os.major = ex.dwMajorVersion;
    os.minor = ex.dwMinorVersion;
    os.build = ex.dwBuildNumber;
    os.servicePack = ex.szCSDVersion;
    if (extended)
        setProductType(os, ex.wProductType, ex.wSuiteMask);
    else if (os.platform == OsVersionFacts::kNt)
        readProductOptions(os);
    // The product type comes from the extended structure, or on NT without it from the registry;
    // the 9x platform gets neither. On NT the kernel's answer may then replace major, minor, build
    // and product type, while platform and service pack stay.
    if (os.platform == OsVersionFacts::kNt)
        readTrueNtVersion(os);
    return os;
}

CpuidFacts readCpuid() {
    CpuidFacts cpu;
    // Zero when the processor has no identification instruction at all.
    if (__get_cpuid_max(0, nullptr) == 0)
        return cpu;
    cpu.available = true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    // The vendor text is spread over EBX, EDX and ECX in that order, four bytes each: twelve bytes
    // with no terminator.
    char vendor[12];
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    cpu.vendor.assign(vendor, 12);
    __cpuid(1, a, b, c, d);
    cpu.leaf1Eax = a;
    __cpuid(0x80000000u, a, b, c, d);
    cpu.maxExtendedLeaf = a;
    __cpuid(0x80000001u, a, b, c, d);
    cpu.extendedFeaturesEdx = d;
    char brand[48];
    // The brand string takes leaves 0x80000002 to 0x80000004, 16 bytes each from EAX, EBX, ECX and
    // EDX. All 48 bytes are kept, padding and zeros included.
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        __cpuid(0x80000002u + leaf, a, b, c, d);
        const unsigned regs[4] = {a, b, c, d};
        std::memcpy(brand + leaf * 16, regs, 16);
    }
    cpu.brand.assign(brand, 48);
    return cpu;
}

std::string programVersion() {
    char path[MAX_PATH] = {};
    if (::GetModuleFileNameA(nullptr, path, MAX_PATH) == 0)
        return "";
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return "";
    std::vector<char> info(size);
    if (!::GetFileVersionInfoA(path, 0, size, info.data()))
        return "";
    void* translation = nullptr;
    UINT length = 0;
    // A translation table is required even though only the fixed part is used; version data
    // without one gives "".
    if (!::VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &translation, &length) ||
        length == 0)
        return "";
    void* fixed = nullptr;
    if (!::VerQueryValueA(info.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return "";
    const auto* v = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // The product version comes as two 32-bit halves, the upper parts in MS and the lower in LS;
    // productVersionString turns them into text.
    return productVersionString(v->dwProductVersionMS, v->dwProductVersionLS);
}

SystemFacts gatherSystemFacts() {
    SystemFacts f;
    f.os = readOsVersion();
    f.windowsDirectory = directory(::GetWindowsDirectoryA);
    f.systemDirectory = directory(::GetSystemDirectoryA);
    f.tempDirectory = tempDirectory();
    f.display = readDisplay();
    MEMORYSTATUS memory{};
    memory.dwLength = sizeof memory;
    ::GlobalMemoryStatus(&memory);
    f.physical = {memory.dwTotalPhys, memory.dwAvailPhys};
    f.pageFile = {memory.dwTotalPageFile, memory.dwAvailPageFile};
    f.virtualMemory = {memory.dwTotalVirtual, memory.dwAvailVirtual};
    readFreeDisk(f);
    f.processor = processorName(readCpuid());
    f.browserVersion = browserVersion();
    f.programVersion = programVersion();
    return f;
}
