// Ownership of COM objects: one interface pointer, and one thread's membership
// of COM.
#pragma once

#include <windows.h>

#include <objbase.h>

// Owns one COM interface pointer.
template <class T> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p_ != nullptr)
            p_->Release();
    }
    // Where a call that hands out an interface puts it (the ref is empty).
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Joins COM for the life of the object when the thread has not joined it yet;
// a thread already in COM (of either kind) is left as it is.
class ComScope {
public:
    explicit ComScope(DWORD model = COINIT_MULTITHREADED)
        : result_(::CoInitializeEx(nullptr, model)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result_))
            ::CoUninitialize();
    }
    // False only when COM cannot be used on this thread at all.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};
