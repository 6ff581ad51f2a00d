/*
 * Hosts one in-process control on a window. open() creates the object and requires IDispatch; when
 * the object has an OLE side, open() sets this site as its client site, gives it a fresh
 * persistent state and activates it in place over the host's client rectangle. The site is its own
 * reference-counted COM object serving the client site, in-place site and in-place frame
 * interfaces, and deletes itself when the last reference goes. Its other methods answer the
 * control's calls with fixed results: no moniker, container, menus, border space or accelerators.
 */
#include "engine/media/control_site_win.h"

#include "framework/com_ref.h"

ControlSite* ControlSite::open(const CLSID& clsid, HWND host) {
    IUnknown* control = nullptr;
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&control))) ||
        control == nullptr)
        return nullptr;
    // Without IDispatch the control is released and no site is made.
    IDispatch* dispatch = nullptr;
    if (FAILED(control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
        dispatch == nullptr) {
        control->Release();
        return nullptr;
    }
    // The site starts with the one reference open() returns and takes over the references to
    // control and dispatch.
    auto* site = new ControlSite(host);
    site->control_ = control;
    site->dispatch_ = dispatch;

    IOleObject* object = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object))) &&
        object != nullptr) {
        site->object_ = object;
        object->SetClientSite(site);
        {
            // A control that keeps its state in a stream wants a fresh one.
            ComRef<IPersistStreamInit> init;
            if (SUCCEEDED(control->QueryInterface(IID_IPersistStreamInit,
                                                  reinterpret_cast<void**>(init.out()))) &&
                init.get() != nullptr)
                init->InitNew();
        }
        RECT rect{};
        ::GetClientRect(host, &rect);
        // close() releases what the site holds, and the Release drops the caller's reference,
        // deleting the site.
        if (FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, host, &rect))) {
            site->close();
            site->Release();
            return nullptr;
        }
    }
    return site;
}

HWND ControlSite::controlWindow() const {
    if (control_ == nullptr)
        return nullptr;
    ComRef<IOleInPlaceObject> inPlace;
    HWND window = nullptr;
    // A control without IOleInPlaceObject, or one whose GetWindow fails, gives a null window.
    if (SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject,
                                           reinterpret_cast<void**>(inPlace.out()))) &&
        inPlace.get() != nullptr && FAILED(inPlace->GetWindow(&window)))
        window = nullptr;
    return window;
}

void ControlSite::resize(const RECT& rect) {
    if (control_ == nullptr)
        return;
    ComRef<IOleInPlaceObject> inPlace;
    // The same rectangle serves as position and clip: the control fills the given area and is
    // clipped to exactly it.
    if (SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject,
                                           reinterpret_cast<void**>(inPlace.out()))) &&
        inPlace.get() != nullptr)
        inPlace->SetObjectRects(&rect, &rect);
}

void ControlSite::close() {
    if (object_ != nullptr) {
        {
            ComRef<IOleInPlaceObject> inPlace;
            // The in-place side is deactivated before Close, and the client site cleared after it,
            // so the control drops its pointer to this site before the site's own references are
            // released.
            if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject,
                                                  reinterpret_cast<void**>(inPlace.out()))) &&
                inPlace.get() != nullptr)
                inPlace->InPlaceDeactivate();
        }
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_->Release();
        object_ = nullptr;
    }
    if (dispatch_ != nullptr)
        dispatch_->Release();
    dispatch_ = nullptr;
    if (control_ != nullptr)
        control_->Release();
    control_ = nullptr;
}

STDMETHODIMP ControlSite::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    // IUnknown is answered through IOleClientSite, so every request for IUnknown returns the same
    // pointer.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
        *out = static_cast<IOleInPlaceFrame*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A successful query hands out a new reference, which the caller releases.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ControlSite::AddRef() {
    return static_cast<ULONG>(::InterlockedIncrement(&refs_));
}

STDMETHODIMP_(ULONG) ControlSite::Release() {
    const LONG left = ::InterlockedDecrement(&refs_);
    // The destructor is private, so a site is only ever deleted here.
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP ControlSite::SaveObject() {
    return S_OK;
}

STDMETHODIMP ControlSite::GetMoniker(DWORD, DWORD, IMoniker** out) {
    if (out != nullptr)
        *out = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP ControlSite::GetContainer(IOleContainer** out) {
    if (out != nullptr)
        *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP ControlSite::ShowObject() {
    return S_OK;
}

STDMETHODIMP ControlSite::OnShowWindow(BOOL) {
    return S_OK;
}

STDMETHODIMP ControlSite::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

STDMETHODIMP ControlSite::GetWindow(HWND* out) {
    if (out == nullptr)
        return E_POINTER;
    *out = host_;
    return S_OK;
}

STDMETHODIMP ControlSite::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

STDMETHODIMP ControlSite::CanInPlaceActivate() {
    return S_OK;
}

STDMETHODIMP ControlSite::OnInPlaceActivate() {
    return S_OK;
}

STDMETHODIMP ControlSite::OnUIActivate() {
    return S_OK;
}

STDMETHODIMP ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                           LPRECT position, LPRECT clip,
                                           LPOLEINPLACEFRAMEINFO info) {
    if (frame == nullptr || doc == nullptr || position == nullptr || clip == nullptr ||
        info == nullptr)
        return E_POINTER;
    *frame = this;
    // The frame pointer handed out carries its own reference, which the control releases.
    AddRef();
    *doc = nullptr;
    ::GetClientRect(host_, position);
    *clip = *position;
    // Position and clip are both the host's whole client area; there is no separate document
    // window and no accelerator table.
    info->fMDIApp = FALSE;
    info->hwndFrame = host_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP ControlSite::Scroll(SIZE) {
    return E_NOTIMPL;
}

STDMETHODIMP ControlSite::OnUIDeactivate(BOOL) {
    return S_OK;
}

STDMETHODIMP ControlSite::OnInPlaceDeactivate() {
    return S_OK;
}

STDMETHODIMP ControlSite::DiscardUndoState() {
    return S_OK;
}

STDMETHODIMP ControlSite::DeactivateAndUndo() {
    return S_OK;
}

STDMETHODIMP ControlSite::OnPosRectChange(LPCRECT rect) {
    // A control that asks for a new rectangle gets it at once through resize().
    if (rect != nullptr)
        resize(*rect);
    return S_OK;
}

STDMETHODIMP ControlSite::GetBorder(LPRECT) {
    // No space is offered for toolbars or borders.
    return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP ControlSite::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP ControlSite::SetBorderSpace(LPCBORDERWIDTHS) {
    return OLE_E_INVALIDRECT;
}

STDMETHODIMP ControlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) {
    return S_OK;
}

STDMETHODIMP ControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return S_OK;
}

STDMETHODIMP ControlSite::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}

STDMETHODIMP ControlSite::RemoveMenus(HMENU) {
    return S_OK;
}

STDMETHODIMP ControlSite::SetStatusText(LPCOLESTR) {
    return S_OK;
}

STDMETHODIMP ControlSite::EnableModeless(BOOL) {
    return S_OK;
}

STDMETHODIMP ControlSite::TranslateAccelerator(LPMSG, WORD) {
    // S_FALSE tells the control this frame did not handle the keystroke.
    return S_FALSE;
}
