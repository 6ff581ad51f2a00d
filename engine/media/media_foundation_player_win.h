#pragma once
// The video control's second engine: Media Foundation's simple player, for
// the files (MP4 with H.264 and AAC among them) that DirectShow cannot render
// here. The player library is loaded when a file needs it, so systems without
// Media Foundation still run; there opening simply fails.
//
// The player draws the video into a window of the caller's. Its events come
// as messages on the thread that opened the file and reach the listener: the
// video's size became known, the file came to its end, or it failed; whether
// it has started is asked with started().
#include <windows.h>

#include <memory>
#include <string>

struct IMFPMediaPlayer;

class MediaFoundationListener {
public:
    virtual ~MediaFoundationListener() = default;
    virtual void mediaEnded() = 0;
    virtual void mediaFailed() = 0;
    // The video's size became known.
    virtual void mediaSized() = 0;
};

class MediaFoundationPlayer {
public:
    // Opens file, drawing into window, and starts it; null when Media
    // Foundation is missing or cannot open the file.
    static std::unique_ptr<MediaFoundationPlayer> open(const std::wstring& file, HWND window,
                                                       MediaFoundationListener* listener);
    ~MediaFoundationPlayer();
    MediaFoundationPlayer(const MediaFoundationPlayer&) = delete;
    MediaFoundationPlayer& operator=(const MediaFoundationPlayer&) = delete;

    bool started() const { return started_; }
    // False while the size is not known.
    bool nativeSize(long& width, long& height) const;
    void setRate(double rate);
    void setMute(bool mute);
    // The part of the frame drawn over the whole window, as fractions.
    void showPart(float left, float top, float right, float bottom);
    void repaint();
    // Polled while the file plays, for players that miss the end of a file
    // (seen under Wine: the clock runs on past the end, or goes back to the
    // start, and no end comes): true once for a play whose position has gone
    // past the end or backwards. The end then counts as if it had been
    // reported, and a late report of it is ignored.
    bool playedThrough();
    // Plays again from the start.
    bool restart();
    void stop();

private:
    class Callback;
    MediaFoundationPlayer() = default;
    void onEvent(int type, HRESULT result);

    std::unique_ptr<Callback> callback_;
    IMFPMediaPlayer* player_ = nullptr;
    MediaFoundationListener* listener_ = nullptr;
    bool started_ = false;
    bool ended_ = false;         // this play's end has been reported
    long long lastPosition_ = 0; // in 100 ns
    // How far past its duration a play may run before it counts as ended,
    // so that the player's own end normally comes first; in 100 ns.
    static constexpr long long kEndSlack = 5'000'000;
};
