#pragma once
// AudioPlayer: plays one background-audio track at a time on the window's
// thread. The track's bytes stay in memory while it plays; a decoder reads
// them (audio/) and a feeding thread of the player hands the samples to the
// waveOut device. The window polls isPlaying(): the position (frames the
// device has played) is compared with the track's length (frames, found when
// the track opened). Without a sound device a track still takes its time: a
// silent clock counts its frames, so the show's music goes on in order.
#include "audio/audio_decoder.h"
#include "engine/media/message_block.h"

#include <windows.h>

#include <cstdint>
#include <memory>

class TrackOutput;

class AudioPlayer {
public:
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Looks for a sound device; false when there is none (tracks then run on
    // the silent clock). Nothing depends on the result.
    bool initialise();
    // Closes the current track and keeps `data` (size bytes) as the new one;
    // true when a decoder reads it. The bytes stay with the player until the
    // next open, close or shutdown.
    bool open(MessageBlock data, uint32_t size);
    // Starts the open track from its beginning (stopping it first when it
    // plays). False when no track is open.
    bool play();
    // A track is open, was started and has not reached its end.
    bool isPlaying() const;
    void stop();
    // Stops and forgets the track and its bytes.
    void close();
    // close(), and the player is done.
    void shutdown();

    // Frames played of the current track and its length in frames.
    uint64_t position() const;
    uint64_t length() const;
    // The open track's format (zero when none is open).
    PcmFormat format() const;
    // Whether the current (or last) track went to a sound device.
    bool playsOnDevice() const;

private:
    MessageBlock data_;
    uint32_t size_ = 0;
    std::unique_ptr<AudioDecoder> decoder_;
    std::unique_ptr<TrackOutput> output_;
    bool decoderUsed_ = false; // the decoder has been read from: play() needs a fresh one
    bool playing_ = false;
    bool hasDevice_ = false;
    int32_t channel_ = -1;
};
