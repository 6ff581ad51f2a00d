#pragma once
// The show worker's decisions, apart from its I/O: which item comes next,
// which effect it gets, how long it is held, and when the opening item is
// over. The worker thread is a thin loop around this: once per step it asks
// next() what to do, does the I/O (read a record, decode, post a message, wait
// on an event) and reports the result.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/records/saver_settings.h"
#include "engine/records/transition_effect.h"
#include "engine/show/random_source.h"
#include "engine/show/shuffle_bag.h"

enum class ShowOrder : int32_t { Random = 0, Sequential = 1 };

enum class ShowPhase : int32_t { Opening, Main };
enum class OpeningState : int32_t { Start, HoldImage, WaitVideo, WaitAnimation };
enum class ShowState : int32_t {
    Init,
    Advance,
    Pick,
    WaitEffect,
    Hold,
    WaitVideo,
    WaitAnimation,
    Idle,
};

enum class ShowActionKind : int32_t {
    // Nothing to do in this step.
    Nothing,
    // Read the opening item's parameter and data records and post the item;
    // then reportOpening().
    PlayOpening,
    // The opening item is over: post WM_START_AUDIO. No report.
    PostStartAudio,
    // Read the number of items; then reportItemCount().
    ReadItemCount,
    // Read item `index` (its ItemInfo and data), decode a still image (taking
    // its effect from drawEffect()), post it; then reportItem().
    ShowItem,
    // Wait on the stop event and "EffectDoneEvent"; then reportWait(). Both
    // event waits may be without time limit, since they include the stop event.
    WaitEffectDone,
    // Wait on the stop event and "VideoPlayNextEvent"; then reportWait().
    WaitVideoDone,
    // Ask the animation control whether it still plays; then
    // reportAnimationStopped().
    PollAnimation,
    // Wait on the stop event alone for `waitMs`; then reportWait().
    Hold,
};

struct ShowAction {
    ShowActionKind kind = ShowActionKind::Nothing;
    int32_t index = 0;    // ShowItem: the item to read
    uint32_t waitMs = 0;  // Hold: how long
    bool playOnce = true; // ShowItem: the play-once flag posted with a video
    bool loop = false;    // ShowItem: the loop flag posted with an animation
};

enum class WaitResult : int32_t { Signalled, TimedOut, Stopped };

enum class ItemOutcome : int32_t {
    Skipped,  // a record could not be read or the image not decoded
    Image,    // WM_SHOW_IMAGE posted
    Video,    // WM_PLAY_VIDEO posted
    Animation // WM_PLAY_ANIMATION posted
};

enum class OpeningOutcome : int32_t {
    Absent, // no parameter record: there is no opening item
    Retry,  // the data could not be read or decoded: try again next step
    Image,  // WM_SHOW_IMAGE posted; held for the parameter record's delay
    Video,  // WM_PLAY_VIDEO posted
    Animation
};

struct ShowConfig {
    ShowOrder order = ShowOrder::Random;
    int32_t delay = 0;           // General "Delay between" value
    int32_t delayUnit = 0;       // 0 seconds, otherwise minutes
    bool clicksIgnored = false;  // Mouse "Button Clicks" is "Ignore (allow interactive)"
    bool hasStillImages = false; // the content holds still images
};

// The worker's view of the General and Mouse settings.
ShowConfig showConfig(const DisplaySettings& display, const MouseSettings& mouse,
                      bool hasStillImages);

// Delay value x 1000 ms (unit 0) or x 60000 ms (any other unit), plus 100 ms.
// Negative delays count as 0 and the result never reaches the infinite wait.
uint32_t holdMilliseconds(int32_t delay, int32_t unit);

class ShowSequencer {
public:
    // `effects` is the show's effect list; its enabled entries are copied when
    // the main sequence starts. `nextItemIndex` is the persisted position.
    ShowSequencer(const ShowConfig& config, std::span<const TransitionEffect> effects,
                  int32_t nextItemIndex, RandomSource& random);

    // One step: what the worker does now.
    ShowAction next();

    // `holdMs` is the opening image's hold time (holdMilliseconds of its
    // parameter record); only used with OpeningOutcome::Image.
    void reportOpening(OpeningOutcome outcome, uint32_t holdMs = 0);
    void reportItemCount(bool ok, int32_t count);
    // The items to show have changed (a folder show that fell back to the
    // store's own items): the main sequence reads the count again and goes on
    // from nextItemIndex.
    void recount(int32_t nextItemIndex);
    void reportItem(ItemOutcome outcome);
    void reportWait(WaitResult result);
    // `stopped`: the animation control exists and says it is not playing.
    void reportAnimationStopped(bool stopped);

    // The effect for the still image being posted: the next enabled entry from
    // the effect bag, or nullptr when no entry is enabled.
    const TransitionEffect* drawEffect();

    // The next item of the same sequence for another monitor's pane, so that
    // all monitors share one order: in random order the next draw from the
    // same bag (no item comes twice in a round across all monitors), in
    // sequential order the item after the last one dealt (the sequence is
    // dealt out in turn). -1 before the item count is known or without items.
    int32_t dealItem();

    int32_t nextItemIndex() const { return nextItemIndex_; }
    int32_t itemCount() const { return itemCount_; }
    ShowPhase phase() const { return phase_; }
    OpeningState openingState() const { return openingState_; }
    ShowState state() const { return state_; }
    std::span<const TransitionEffect> activeEffects() const { return activeEffects_; }

private:
    ShowAction openingStep();
    ShowAction mainStep();
    ShowAction pick();
    void finishOpening();

    ShowConfig config_;
    std::vector<TransitionEffect> effectList_;
    RandomSource& random_;
    ShuffleBag itemBag_;
    ShuffleBag effectBag_;
    std::vector<TransitionEffect> activeEffects_;
    ShowPhase phase_ = ShowPhase::Opening;
    OpeningState openingState_ = OpeningState::Start;
    ShowState state_ = ShowState::Init;
    bool startAudioDue_ = false;
    uint32_t openingHoldMs_ = 0;
    int32_t itemCount_ = 0;
    int32_t nextItemIndex_ = 0;
};
