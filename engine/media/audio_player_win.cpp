/*
 * Plays one decoded track at a time, either into the waveOut device or, with no device or when the
 * device will not open, against a silent millisecond clock. AudioPlayer keeps the track's bytes
 * and its decoder, and play() builds a TrackOutput for them. TrackOutput's feeding thread decodes
 * into a ring of buffers, queues them on the device and counts played and written frames in
 * atomics. The window thread reads position() and length() from those counters. stop(), or
 * destruction, joins the thread before the device is reset and closed.
 */
#include "engine/media/audio_player_win.h"

#include "engine/media/clock_win.h"

#include <mmsystem.h>

#include <atomic>
#include <vector>

namespace {

// The device takes this many buffers of a quarter second each: one second of
// sound queued, so that a busy window or a slow decode never lets it run dry.
constexpr int kBufferCount = 4;
// Each buffer holds sampleRate / 4 frames: at 44100 Hz that is 11025 frames, 44100 bytes of 16-bit
// stereo.
constexpr uint32_t kBuffersPerSecond = 4;
// The longest the feeding thread sleeps without a finished buffer or a stop, so it rechecks its
// buffers at least ten times a second.
constexpr DWORD kFeedWaitMs = 100;

} // namespace

// One track on its way out: to the waveOut device through a feeding thread,
// or on the silent clock when no device takes it.
class TrackOutput {
public:
    // A device that fails to open leaves the track on the silent clock, the same as having no
    // device.
    TrackOutput(AudioDecoder& decoder, bool useDevice) : decoder_(decoder) {
        length_ = decoder.lengthFrames();
        if (useDevice && openDevice())
            return;
        // The silent clock: the track's frames pass at its sample rate.
        started_ = clockMs();
    }
    ~TrackOutput() { stop(); }
    TrackOutput(const TrackOutput&) = delete;
    TrackOutput& operator=(const TrackOutput&) = delete;

    bool onDevice() const { return device_ != nullptr; }

    uint64_t position() const {
        if (device_ != nullptr || stopped_)
            return played_.load();
        // Elapsed milliseconds times the sample rate: 2000 ms at 22050 Hz is 44100 frames, held at
        // the track's length once it is reached.
        const uint64_t frames = (clockMs() - started_) * decoder_.format().sampleRate / 1000;
        return frames < length_ ? frames : length_;
    }

    // While the device plays, a decoder that yields more than it announced
    // keeps the track going; once the data is out, the frames written count.
    uint64_t length() const {
        if (device_ == nullptr)
            return length_;
        if (finished_.load())
            return written_.load();
        const uint64_t written = written_.load();
        // One frame more than was written keeps position() below length() while the device still
        // has data, even past the announced length: with 1000 announced and 1200 written the
        // length reads 1201 until the data ends, then 1200.
        return written + 1 > length_ ? written + 1 : length_;
    }

    void stop() {
        if (stopped_)
            return;
        if (device_ == nullptr) {
            // Stored before stopped_ is set, since position() reads the running clock only while
            // stopped_ is false.
            played_.store(position()); // the silent clock stands still
            stopped_ = true;
            return;
        }
        ::SetEvent(stopEvent_);
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
        // The feeding thread has ended by now, so no buffer can be queued while the device is
        // reset and each prepared header unprepared.
        thread_ = nullptr;
        // The device hands every queued buffer back before it closes.
        ::waveOutReset(device_);
        for (Buffer& b : buffers_)
            if (b.prepared)
                ::waveOutUnprepareHeader(device_, &b.header, sizeof(WAVEHDR));
        ::waveOutClose(device_);
        device_ = nullptr;
        stopped_ = true;
        closeHandle(stopEvent_);
        closeHandle(doneEvent_);
    }

private:
    struct Buffer {
        WAVEHDR header{};
        std::vector<int16_t> samples;
        uint32_t frames = 0;
        bool prepared = false;
        bool queued = false;
    };

    static void closeHandle(HANDLE& h) {
        if (h != nullptr)
            ::CloseHandle(h);
        h = nullptr;
    }

    bool openDevice() {
        const PcmFormat& f = decoder_.format();
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = static_cast<WORD>(f.channels);
        format.nSamplesPerSec = f.sampleRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<WORD>(f.bytesPerFrame());
        format.nAvgBytesPerSec = f.sampleRate * f.bytesPerFrame();
        // doneEvent_ auto-resets and is set by the device each time it finishes a buffer;
        // stopEvent_ is manual-reset, so once set it stays set for the thread's next wait.
        doneEvent_ = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        stopEvent_ = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (doneEvent_ == nullptr || stopEvent_ == nullptr)
            return fail();
        if (::waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(doneEvent_),
                          0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            device_ = nullptr;
            return fail();
        }
        const uint32_t frames = f.sampleRate / kBuffersPerSecond;
        for (Buffer& b : buffers_)
            b.samples.resize(size_t{frames} * f.channels);
        // The thread starts only after every buffer is sized, since feed() takes its frame count
        // from the first buffer.
        thread_ = ::CreateThread(nullptr, 0, feedMain, this, 0, nullptr);
        if (thread_ == nullptr) {
            ::waveOutClose(device_);
            device_ = nullptr;
            return fail();
        }
        return true;
    }

    bool fail() {
        closeHandle(stopEvent_);
        closeHandle(doneEvent_);
        return false;
    }

    static DWORD WINAPI feedMain(void* param) {
        static_cast<TrackOutput*>(param)->feed();
        return 0;
    }

    // The feeding thread: keeps every buffer queued until the decoder runs
    // out, then waits for the device to play what it has.
    void feed() {
        // Decoding for the device goes before the window's drawing.
        ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
        const size_t bufferFrames = buffers_[0].samples.size() / decoder_.format().channels;
        bool dataEnded = false;
        for (;;) {
            bool anyQueued = false;
            for (Buffer& b : buffers_) {
                // A buffer the device has finished counts as played and is free for refilling, so
                // played_ grows by whole buffers.
                if (b.queued && (b.header.dwFlags & WHDR_DONE) != 0) {
                    b.queued = false;
                    played_.fetch_add(b.frames);
                }
                if (!b.queued && !dataEnded) {
                    b.frames = static_cast<uint32_t>(decoder_.read(b.samples.data(), bufferFrames));
                    // A read of zero frames or a failed queue marks the data as ended: no further
                    // buffer is filled, and the loop only waits for those still queued.
                    if (b.frames == 0 || !queue(b))
                        dataEnded = true;
                    else
                        written_.fetch_add(b.frames);
                }
                anyQueued = anyQueued || b.queued;
            }
            // Only once every queued buffer is done does length() settle on the written count.
            if (dataEnded && !anyQueued) {
                finished_.store(true);
                return;
            }
            const HANDLE handles[2] = {stopEvent_, doneEvent_};
            // Index 0 is the stop event; a finished buffer or the timeout goes round the loop
            // again.
            if (::WaitForMultipleObjects(2, handles, FALSE, kFeedWaitMs) == WAIT_OBJECT_0)
                return;
        }
    }

    bool queue(Buffer& b) {
        // A header used before is unprepared before it is cleared and prepared again for the new
        // fill.
        if (b.prepared)
            ::waveOutUnprepareHeader(device_, &b.header, sizeof(WAVEHDR));
        b.header = WAVEHDR{};
        b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
        b.header.dwBufferLength = b.frames * decoder_.format().bytesPerFrame();
        b.prepared =
            ::waveOutPrepareHeader(device_, &b.header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
        if (!b.prepared)
            return false;
        b.queued = ::waveOutWrite(device_, &b.header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
        return b.queued;
    }

    AudioDecoder& decoder_;
    uint64_t length_ = 0;
    uint64_t started_ = 0;
    bool stopped_ = false;
    HWAVEOUT device_ = nullptr;
    HANDLE thread_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    HANDLE doneEvent_ = nullptr;
    Buffer buffers_[kBufferCount];
    std::atomic<uint64_t> played_{0};
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> finished_{false};
};

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() {
    shutdown();
}

bool AudioPlayer::initialise() {
    hasDevice_ = ::waveOutGetNumDevs() > 0;
    playing_ = false;
    return hasDevice_;
}

bool AudioPlayer::open(MessageBlock data, uint32_t size) {
    close();
    data_ = std::move(data);
    // An empty block gives a size of zero whatever size says.
    size_ = data_ ? size : 0;
    decoder_ = openAudioDecoder(data_.get(), size_);
    decoderUsed_ = false;
    playing_ = false;
    return decoder_ != nullptr;
}

bool AudioPlayer::play() {
    if (playing_)
        stop();
    if (decoder_ && decoderUsed_)
        decoder_ = openAudioDecoder(data_.get(), size_); // from the beginning again
    if (!decoder_)
        return false;
    // The old output, with its thread and device, goes before the new one opens a device.
    output_.reset();
    output_ = std::make_unique<TrackOutput>(*decoder_, hasDevice_);
    decoderUsed_ = true;
    channel_ = 0;
    playing_ = true;
    return true;
}

bool AudioPlayer::isPlaying() const {
    // With 44100 frames in the track this turns false once position() reaches 44100, though
    // playing_ stays true until stop() or close().
    return decoder_ && output_ && playing_ && output_->position() < output_->length();
}

void AudioPlayer::stop() {
    if (output_)
        output_->stop();
    playing_ = false;
}

void AudioPlayer::close() {
    if (playing_)
        stop();
    output_.reset(); // before the decoder it reads from
    decoder_.reset();
    data_.reset();
    size_ = 0;
    channel_ = -1;
    playing_ = false;
}

void AudioPlayer::shutdown() {
    close();
    hasDevice_ = false;
}

uint64_t AudioPlayer::position() const {
    return output_ ? output_->position() : 0;
}

uint64_t AudioPlayer::length() const {
    if (output_)
        return output_->length();
    // Before the first play, the decoder's announced length.
    return decoder_ ? decoder_->lengthFrames() : 0;
}

PcmFormat AudioPlayer::format() const {
    return decoder_ ? decoder_->format() : PcmFormat{};
}

bool AudioPlayer::playsOnDevice() const {
    return output_ && output_->onDevice();
}
