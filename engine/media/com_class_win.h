#pragma once
// Whether this system can make an in-process object of a class: the object
// is created and released at once.
#include "framework/com_ref.h"

#include <objbase.h>

inline bool canCreateInProcess(const CLSID& clsid, const IID& iid) {
    ComRef<IUnknown> object;
    const HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                                          reinterpret_cast<void**>(object.out()));
    return SUCCEEDED(hr) && object.get() != nullptr;
}
