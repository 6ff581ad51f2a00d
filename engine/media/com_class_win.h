#pragma once
// Whether this system can make an in-process object of a class: the object
// is created and released at once.
#include <objbase.h>

inline bool canCreateInProcess(const CLSID& clsid, const IID& iid) {
    IUnknown* object = nullptr;
    const HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                                          reinterpret_cast<void**>(&object));
    if (FAILED(hr) || object == nullptr)
        return false;
    object->Release();
    return true;
}
