#pragma once
// The sound processing the engine gives every new stream: the DSP manager's plug-in and effects
// and the equalizer, behind the engine's SoundChain. All on the user-interface thread.
#include "engine/EngineView.h"

#include <QPointer>

namespace orvel {

class TDspMan;
class TEqualizerForm;

class PlayerSoundChain final : public SoundChain {
public:
    PlayerSoundChain(TDspMan* dsp, TEqualizerForm* equalizer) : dsp_(dsp), equalizer_(equalizer) {}

    void ApplyToStream(OA_CHANNEL stream) override;
    void AttachWinampHook(OA_CHANNEL stream) override;
    bool SwapChannel() const override;
    void ResetRate(int minimum, int maximum, int pageSize, int position) override;
    void FollowBalance(int balance) override;
    bool EqualizerOn() const override;
    void AttachEqualizer(OA_CHANNEL stream) override;

private:
    // Either window may be gone at shutdown; the chain then does nothing.
    QPointer<TDspMan> dsp_;
    QPointer<TEqualizerForm> equalizer_;
};

} // namespace orvel
