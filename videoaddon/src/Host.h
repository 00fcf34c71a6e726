#pragma once
// The audio library's add-on host table. The library hands it over when it loads this add-on
// (OA_AddonQuery); a program that calls the VEXOM_ functions before loading the add-on gets it
// loaded here, by this library's own path, so channels can always be made.
#include "orvel/audio.h"

namespace orvel::vexom {

// Called by OA_AddonQuery; false when the audio library is not of the contract level (0x0204)
// this add-on is built for.
bool acceptHost(const OA_ADDON_HOST* host);
// The host table, loading this library as an add-on first when needed; NULL when that fails.
const OA_ADDON_HOST* host();

// The library's own count of bytes heard on `channel` (OA_ChannelGetPosition answers with the
// add-on's position instead); -1 on failure. Any thread.
int64_t rawPosition(OA_CHANNEL channel);
// Used by the position entry of the function block to hand the raw count to rawPosition.
void noteRawPosition(int64_t bytes);

} // namespace orvel::vexom
