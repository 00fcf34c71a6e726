/*
 * Forwards each SoundChain call to the DSP manager window or the equalizer window. QPointer
 * becomes null once a window is destroyed; a call then does nothing, and the two queries answer
 * false.
 */
#include "sound/PlayerSoundChain.h"

#include "sound/DspManager.h"
#include "sound/EqualizerForm.h"

namespace orvel {

void PlayerSoundChain::ApplyToStream(OA_CHANNEL stream) {
    if (dsp_)
        dsp_->ApplyToStream(stream);
}

void PlayerSoundChain::AttachWinampHook(OA_CHANNEL stream) {
    if (dsp_)
        dsp_->AttachWinampHook(stream);
}

bool PlayerSoundChain::SwapChannel() const {
    // This answers false when the DSP manager window no longer exists.
    return dsp_ && dsp_->SwapChannel();
}

void PlayerSoundChain::ResetRate(int minimum, int maximum, int pageSize, int position) {
    if (dsp_)
        dsp_->ResetRate(minimum, maximum, pageSize, position);
}

void PlayerSoundChain::FollowBalance(int balance) {
    if (dsp_)
        dsp_->FollowBalance(balance);
}

bool PlayerSoundChain::EqualizerOn() const {
    return equalizer_ && equalizer_->EqualizerOn();
}

void PlayerSoundChain::AttachEqualizer(OA_CHANNEL stream) {
    if (equalizer_)
        equalizer_->AttachEqualizer(stream);
}

} // namespace orvel
