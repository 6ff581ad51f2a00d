/*
 * Routes window messages to C++ objects through one procedure, staticProc, and a handle-to-object
 * map. create and subclass bind an object to its handle; create does it through a thread-local
 * slot that the first message takes. Every later message is dispatched to the object's windowProc.
 * WM_NCDESTROY unbinds the object, ends the message loop if the window is the application's main
 * window, and then calls onFinalDestroy. attach wraps a handle without entering the map, so its
 * messages are not routed.
 */
#include "framework/window.h"

#include "framework/application.h"

#include <cstdio>
#include <map>

namespace {

// The handle-to-object map. Windows belong to the thread that created them,
// and our programs have one user-interface thread, so no lock is needed.
// The map is never destroyed: the application object is a static that is
// constructed before the map's first use, so it is destroyed after the map
// would be, and its windows still unbind themselves then.
std::map<HWND, Window*>& handleMap() {
    static auto* map = new std::map<HWND, Window*>;
    return *map;
}

// The object whose window is being created on this thread: the first
// messages (WM_GETMINMAXINFO, WM_NCCREATE) arrive before CreateWindowEx returns.
thread_local Window* windowBeingCreated = nullptr;

} // namespace

Window::~Window() {
    if (routed_ && hwnd_ && ::IsWindow(hwnd_)) {
        // A routed window must not outlive its object.
        HWND h = hwnd_;
        // Unbound first, so the messages that DestroyWindow sends no longer reach this
        // half-destroyed object, and a subclassed control gets its own procedure back.
        unbind();
        ::DestroyWindow(h);
    } else if (hwnd_) {
        // An attached handle is only forgotten here, never destroyed.
        unbind();
    }
}

bool Window::create(const CreateParams& p) {
    std::string cls = p.className.empty() ? registerClass() : p.className;
    windowBeingCreated = this;
    HWND h = ::CreateWindowExA(p.exStyle, cls.c_str(), p.title.c_str(), p.style, p.x, p.y, p.width,
                               p.height, p.parent, reinterpret_cast<HMENU>(p.menuOrId),
                               ::GetModuleHandleA(nullptr), this);
    // Cleared here as well for the case where creation fails before any message arrives.
    windowBeingCreated = nullptr;
    return h != nullptr;
}

std::string Window::registerClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    char name[96];
    // Each distinct combination of arguments gives a distinct name, so equal requests share one
    // class.
    std::snprintf(name, sizeof name, "Kestrel:%x:%p:%p:%p", classStyle,
                  static_cast<void*>(cursor), static_cast<void*>(background),
                  static_cast<void*>(icon));
    HINSTANCE inst = ::GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    // The class is registered only when no class of that name exists yet in this module.
    if (!::GetClassInfoA(inst, name, &existing)) {
        WNDCLASSA wc{};
        wc.style = classStyle;
        wc.lpfnWndProc = staticProc;
        wc.hInstance = inst;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = name;
        ::RegisterClassA(&wc);
    }
    return name;
}

Window::CreateParams Window::coveringChildParams(HWND parent) {
    RECT client{};
    ::GetClientRect(parent, &client);
    CreateParams params;
    params.className =
        registerClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)), nullptr);
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    params.x = 0;
    params.y = 0;
    // A client rectangle starts at (0, 0), so its right and bottom are its width and height.
    params.width = client.right - client.left;
    params.height = client.bottom - client.top;
    params.parent = parent;
    return params;
}

bool Window::attach(HWND hwnd) {
    // Refuses a null handle or a second handle. routed_ stays false, so the destructor never
    // destroys an attached window.
    if (hwnd_ || !hwnd)
        return false;
    hwnd_ = hwnd;
    return true;
}

HWND Window::detach() {
    HWND h = hwnd_;
    if (routed_)
        unbind();
    hwnd_ = nullptr;
    return h;
}

bool Window::subclass(HWND hwnd) {
    if (hwnd_ || !hwnd || fromHandle(hwnd))
        return false;
    // Bound before the procedure is swapped, so the first message through staticProc already finds
    // this object.
    bind(hwnd);
    previousProc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(staticProc)));
    return previousProc_ != nullptr;
}

void Window::destroy() {
    if (hwnd_)
        ::DestroyWindow(hwnd_);
}

Window* Window::fromHandle(HWND hwnd) {
    auto& map = handleMap();
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second;
}

void Window::bind(HWND hwnd) {
    hwnd_ = hwnd;
    routed_ = true;
    handleMap()[hwnd] = this;
}

void Window::unbind() {
    // The original procedure is put back only while the window still exists.
    if (previousProc_ && ::IsWindow(hwnd_))
        ::SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    previousProc_ = nullptr;
    handleMap().erase(hwnd_);
    routed_ = false;
    hwnd_ = nullptr;
}

LRESULT CALLBACK Window::staticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* self = fromHandle(hwnd);
    if (!self && windowBeingCreated) {
        self = windowBeingCreated;
        windowBeingCreated = nullptr;
        self->bind(hwnd);
    }
    // Messages for handles with no object, such as those arriving after unbind, get the default
    // handling.
    if (!self)
        return ::DefWindowProcA(hwnd, msg, wp, lp);

    LRESULT result = self->windowProc(msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        // The window is gone: a main window ends the message loop.
        Application* app = Application::instance();
        if (app && app->mainWindow() == hwnd) {
            app->setMainWindow(nullptr);
            ::PostQuitMessage(0);
        }
        // Unbound before onFinalDestroy, so an object that deletes itself there leaves no entry in
        // the map.
        self->unbind();
        self->onFinalDestroy();
    }
    return result;
}

LRESULT Window::windowProc(UINT msg, WPARAM wp, LPARAM lp) { return defaultProc(msg, wp, lp); }

void Window::paintClient(const std::function<void(HDC, const RECT&)>& paint, bool offScreen) {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(hwnd_, &ps);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // Nothing is drawn when BeginPaint gives no device context, but EndPaint still runs.
    if (screen != nullptr && !offScreen) {
        paint(screen, client);
    } else if (screen != nullptr && client.right > 0 && client.bottom > 0) {
        HDC dc = ::CreateCompatibleDC(screen);
        // Sized by right and bottom, which are the client area's width and height.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
        paint(dc, client);
        ::BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        ::SelectObject(dc, oldBitmap);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    ::EndPaint(hwnd_, &ps);
}

LRESULT Window::defaultProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A subclassed control's messages go on to its original procedure through CallWindowProc.
    if (previousProc_)
        return ::CallWindowProcA(previousProc_, hwnd_, msg, wp, lp);
    return ::DefWindowProcA(hwnd_, msg, wp, lp);
}
