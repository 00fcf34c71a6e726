// Plays FILE on the "No sound" device in real time for SECONDS and prints the process's CPU time
// as a share of one core: what real-time playback costs (decoding ahead, mixing, the clock).
#include "orvel/audio.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

namespace {
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvel-audio-playcpu FILE [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    if (!OA_Init(OA_DEVICE_NOSOUND, 44100, 0, nullptr, nullptr))
        return 1;
    OA_SetConfig(OA_CONFIG_BUFFER, 1000); // as the player sets it
    const OA_CHANNEL h = OA_StreamCreateFile(0, argv[1], 0, 0, 0);
    if (!h) {
        std::fprintf(stderr, "cannot open %s (error %d)\n", argv[1], OA_ErrorGetCode());
        return 1;
    }
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    OA_ChannelPlay(h, 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    const double played = OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE));
    OA_Free();
    std::printf("played %.2f s in %.2f s; CPU %.3f s = %.2f %% of one core\n", played, wall, cpu,
                100.0 * cpu / wall);
    return 0;
}
