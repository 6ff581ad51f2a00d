#include "engine/show/dpi_context_win.h"

namespace {

// Declared here: older SDK headers and systems do not have them.
using DpiContext = HANDLE;
using SetDpiContextFn = DpiContext(WINAPI*)(DpiContext);
using GetWindowDpiContextFn = DpiContext(WINAPI*)(HWND);
const DpiContext kPerMonitorAwareV2 = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-4));
const DpiContext kPerMonitorAware = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-3));

template <class Function> Function user32Function(const char* name) {
    HMODULE user32 = ::GetModuleHandleA("user32.dll");
    return user32 != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)))
               : nullptr;
}

} // namespace

bool usePerMonitorDpiOnThisThread() {
    const auto set = user32Function<SetDpiContextFn>("SetThreadDpiAwarenessContext");
    // Version 1 where version 2 is refused (Windows 10 before 1703): the
    // show's windows have no frame or dialogs that version 2 would scale.
    return set != nullptr &&
           (set(kPerMonitorAwareV2) != nullptr || set(kPerMonitorAware) != nullptr);
}

void matchThreadDpiToWindow(HWND window) {
    const auto set = user32Function<SetDpiContextFn>("SetThreadDpiAwarenessContext");
    const auto get = user32Function<GetWindowDpiContextFn>("GetWindowDpiAwarenessContext");
    if (set == nullptr || get == nullptr || window == nullptr)
        return;
    if (const DpiContext context = get(window))
        set(context);
}
