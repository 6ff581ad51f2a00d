/*
 * Runs the program's single application object. Its constructor stores it in a static pointer,
 * which WinMain reads in order to call main. main saves the instance handle and command line, runs
 * the message loop only if initInstance succeeds, and always returns exitInstance's code.
 */
#include "framework/application.h"

#include <cassert>

Application* Application::instance_ = nullptr;

Application::Application() {
    assert(!instance_ && "one application object per program");
    instance_ = this;
}

Application::~Application() { instance_ = nullptr; }

int Application::run() {
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

int Application::main(HINSTANCE instance, const char* commandLine) {
    instanceHandle_ = instance;
    commandLine_ = commandLine ? commandLine : "";
    if (initInstance())
        run();
    return exitInstance();
}

// The program's entry point: hands over to the application object.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    Application* app = Application::instance();
    return app ? app->main(instance, commandLine) : 1;
}
