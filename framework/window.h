#pragma once
// Window: one C++ object per window handle.
//
// How a message reaches its handler: every window we create or subclass has
// Window::staticProc as its procedure. staticProc looks the handle up in the
// handle-to-object map and calls the object's virtual windowProc(); a class
// overrides windowProc with a plain switch over the messages it handles and
// passes the rest to defaultProc(), which calls the procedure the window had
// before (for a subclassed control) or DefWindowProc.
//
// Windows created by other code can be wrapped without being owned (attach /
// detach) or taken over (subclass).
#include <windows.h>

#include <functional>
#include <string>

class Window {
public:
    // Creation parameters as data: set the fields, then call create().
    struct CreateParams {
        DWORD exStyle = 0;
        std::string className; // empty: a class registered for this object's kind
        std::string title;
        DWORD style = WS_OVERLAPPEDWINDOW;
        int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
        HWND parent = nullptr;
        UINT_PTR menuOrId = 0; // menu handle for top-level windows, control id for children

        // A child window: at rect in parent's client area, with control id.
        void place(HWND child_parent, const RECT& rect, UINT id) {
            x = rect.left;
            y = rect.top;
            width = rect.right - rect.left;
            height = rect.bottom - rect.top;
            parent = child_parent;
            menuOrId = id;
        }
    };

    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND hwnd() const { return hwnd_; }
    explicit operator bool() const { return hwnd_ != nullptr; }

    // Creates the window; className must name a class whose procedure is
    // staticProc (see registerClass). False when CreateWindowEx fails.
    bool create(const CreateParams& params);

    // Registers (once per distinct combination) a class with staticProc as its
    // procedure and returns its generated name, like a framework's on-the-fly
    // classes: "Kestrel:<style>:<cursor>:<brush>:<icon>".
    static std::string registerClass(UINT classStyle = 0, HCURSOR cursor = nullptr,
                                     HBRUSH background = nullptr, HICON icon = nullptr);

    // The creation parameters of a window that takes a parent's whole client
    // area (the preview windows, the notice over the show): a visible black
    // child with clipped children at (0, 0) in the parent's client size,
    // identifier 0.
    static CreateParams coveringChildParams(HWND parent);

    // Wraps a window created elsewhere without owning it: messages are not
    // routed, and the window is never destroyed by this object.
    bool attach(HWND hwnd);
    HWND detach();

    // Takes over a child window's procedure so that its messages reach
    // windowProc; defaultProc then calls the original procedure.
    bool subclass(HWND hwnd);

    void destroy();

    UINT_PTR setTimer(UINT_PTR id, UINT milliseconds) {
        return ::SetTimer(hwnd_, id, milliseconds, nullptr);
    }
    void killTimer(UINT_PTR id) { ::KillTimer(hwnd_, id); }

    // The object routing messages for a handle, or null.
    static Window* fromHandle(HWND hwnd);

    static LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

protected:
    virtual LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp);

    // Answers WM_PAINT for a window that paints its whole client area:
    // paint(dc, client) between BeginPaint and EndPaint. Off screen, the
    // drawing goes to a bitmap of the client's size and reaches the window in
    // one copy, so nothing flickers; an empty client area then paints nothing.
    void paintClient(const std::function<void(HDC, const RECT&)>& paint, bool offScreen = false);
    LRESULT defaultProc(UINT msg, WPARAM wp, LPARAM lp);

    // Called after the last message (WM_NCDESTROY), once the handle is gone
    // from the map; an object that owns itself may delete itself here.
    virtual void onFinalDestroy() {}

    // Enter and leave the handle-to-object map (used by dialogs, whose
    // messages come through the dialog procedure instead of staticProc).
    void bind(HWND hwnd);
    void unbind();

private:
    HWND hwnd_ = nullptr;
    WNDPROC previousProc_ = nullptr; // set while subclassed
    bool routed_ = false;            // true when messages reach windowProc
};
