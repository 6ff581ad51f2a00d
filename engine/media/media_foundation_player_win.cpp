// The player's declarations exist for Windows 7 and later; the program still
// starts on older systems because nothing of it is linked.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#undef WINVER
#define WINVER 0x0601

#include "engine/media/media_foundation_player_win.h"

#include "framework/com_ref.h"
#include "framework/system_path.h"

#include <mfplay.h>

namespace {

using CreatePlayer = HRESULT(WINAPI*)(LPCWSTR, BOOL, MFP_CREATION_OPTIONS, IMFPMediaPlayerCallback*,
                                      HWND, IMFPMediaPlayer**);

// Loaded once and kept for the life of the process: the player's own
// threads may still run code of it after the last player goes.
CreatePlayer playerFactory() {
    static const CreatePlayer factory = [] {
        HMODULE library = loadSystemLibrary("mfplay.dll");
        return library == nullptr ? CreatePlayer{}
                                  : reinterpret_cast<CreatePlayer>(reinterpret_cast<void*>(
                                        ::GetProcAddress(library, "MFPCreateMediaPlayer")));
    }();
    return factory;
}

} // namespace

// Hands the player's events to its owner; lives exactly as long as the owner,
// which shuts the player down before it goes. COM interfaces have no virtual
// destructor: this object is never deleted through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class MediaFoundationPlayer::Callback final : public IMFPMediaPlayerCallback {
public:
    explicit Callback(MediaFoundationPlayer& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (::IsEqualIID(riid, IID_IUnknown) ||
            ::IsEqualIID(riid, __uuidof(IMFPMediaPlayerCallback))) {
            *object = static_cast<IMFPMediaPlayerCallback*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE OnMediaPlayerEvent(MFP_EVENT_HEADER* header) override {
        if (header != nullptr)
            owner_.onEvent(static_cast<int>(header->eEventType), header->hrEvent);
    }

private:
    MediaFoundationPlayer& owner_;
};
#pragma GCC diagnostic pop

std::unique_ptr<MediaFoundationPlayer>
MediaFoundationPlayer::open(const std::wstring& file, HWND window,
                            MediaFoundationListener* listener) {
    const CreatePlayer create = playerFactory();
    if (create == nullptr || file.empty())
        return nullptr;
    std::unique_ptr<MediaFoundationPlayer> self(new MediaFoundationPlayer());
    self->callback_ = std::make_unique<Callback>(*self);
    self->listener_ = listener;
    if (FAILED(create(nullptr, FALSE, 0, self->callback_.get(), window, &self->player_)) ||
        self->player_ == nullptr)
        return nullptr;
    // Opening is synchronous, so a file that cannot be opened is refused
    // here rather than reported later.
    {
        ComRef<IMFPMediaItem> item;
        if (FAILED(self->player_->CreateMediaItemFromURL(file.c_str(), TRUE, 0, item.out())) ||
            item.get() == nullptr)
            return nullptr;
        BOOL hasVideo = FALSE, selected = FALSE;
        if (FAILED(item->HasVideo(&hasVideo, &selected)) || hasVideo == FALSE ||
            FAILED(self->player_->SetMediaItem(item.get())))
            return nullptr;
    }
    self->player_->SetAspectRatioMode(MFVideoARMode_None);
    if (FAILED(self->player_->Play()))
        return nullptr;
    return self;
}

MediaFoundationPlayer::~MediaFoundationPlayer() {
    if (player_ != nullptr) {
        player_->Shutdown();
        player_->Release();
    }
}

void MediaFoundationPlayer::onEvent(int type, HRESULT result) {
    if (listener_ == nullptr)
        return;
    switch (type) {
    case MFP_EVENT_TYPE_MEDIAITEM_SET:
        if (FAILED(result))
            listener_->mediaFailed();
        else
            listener_->mediaSized();
        break;
    case MFP_EVENT_TYPE_PLAY:
        if (FAILED(result))
            listener_->mediaFailed();
        else
            started_ = true; // polled through started()
        break;
    case MFP_EVENT_TYPE_PLAYBACK_ENDED:
        if (FAILED(result)) {
            listener_->mediaFailed();
        } else if (!ended_) {
            ended_ = true;
            listener_->mediaEnded();
        }
        break;
    case MFP_EVENT_TYPE_ERROR:
        listener_->mediaFailed();
        break;
    default:
        // A pause, stop, seek or rate change that the player refused (some
        // are refused once a play has ended) leaves the play as it was.
        break;
    }
}

bool MediaFoundationPlayer::nativeSize(long& width, long& height) const {
    SIZE video{}, ratio{};
    if (FAILED(player_->GetNativeVideoSize(&video, &ratio)) || video.cx <= 0 || video.cy <= 0)
        return false;
    width = video.cx;
    height = video.cy;
    return true;
}

void MediaFoundationPlayer::setRate(double rate) {
    // Setting the rate it already plays at is left out: it can stall a play.
    float current = 0.0f;
    if (rate > 0.0 && (FAILED(player_->GetRate(&current)) || current != static_cast<float>(rate)))
        player_->SetRate(static_cast<float>(rate));
}

void MediaFoundationPlayer::setMute(bool mute) {
    player_->SetMute(mute ? TRUE : FALSE);
}

void MediaFoundationPlayer::showPart(float left, float top, float right, float bottom) {
    MFVideoNormalizedRect part{left, top, right, bottom};
    player_->SetVideoSourceRect(&part);
}

void MediaFoundationPlayer::repaint() {
    player_->UpdateVideo();
}

bool MediaFoundationPlayer::playedThrough() {
    if (!started_ || ended_)
        return false;
    PROPVARIANT position, duration;
    ::PropVariantInit(&position);
    ::PropVariantInit(&duration);
    const GUID hundredNanoseconds{}; // the position type of times in 100 ns
    // Times come as 64-bit integers, signed or (from some players) unsigned.
    const auto isTime = [](const PROPVARIANT& value) {
        return value.vt == VT_I8 || value.vt == VT_UI8;
    };
    const bool known = SUCCEEDED(player_->GetPosition(hundredNanoseconds, &position)) &&
                       isTime(position) &&
                       SUCCEEDED(player_->GetDuration(hundredNanoseconds, &duration)) &&
                       isTime(duration) && duration.hVal.QuadPart > 0;
    if (!known)
        return false;
    const LONGLONG now = position.hVal.QuadPart;
    const bool over = now >= duration.hVal.QuadPart + kEndSlack || now < lastPosition_;
    lastPosition_ = now;
    ended_ = over;
    return over;
}

bool MediaFoundationPlayer::restart() {
    // A stop puts the play back at the start (not every player can seek),
    // whether or not the player noticed the end. Positions count again once
    // the new play has started.
    started_ = false;
    ended_ = false;
    lastPosition_ = 0;
    return SUCCEEDED(player_->Stop()) && SUCCEEDED(player_->Play());
}

void MediaFoundationPlayer::stop() {
    player_->Stop();
}
