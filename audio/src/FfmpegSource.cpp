// Decoding through FFmpeg: a container read through our own byte inputs (files, memory, the
// network buffer), the best audio stream decoded and converted to interleaved 16-bit or float
// samples at the stream's own rate and channel count.
#include "Source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace orvel::audio {

// Every FFmpeg object of one source; the destructor frees them all.
struct FfmpegSource::Impl {
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Index of the decoded stream, or the negative error from av_find_best_stream.
    int stream = -1;
    AVRational timeBase{1, 1};
    int64_t startTime = 0; // stream start in time-base units
    // The input format swr was set up for.
    int inRate = 0;
    // Together with a null swr, this makes the first frame set up the converter.
    int inFormat = -1;
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
    std::vector<uint8_t> pending; // converted frames not yet handed out
    size_t pendingAt = 0;         // bytes of `pending` already handed out
    int64_t skipFrames = 0;       // frames still to drop after an accurate seek
    int64_t nextFrame = 0;        // position (in output frames) of the next decoded frame
    // Set once the demuxer has nothing more and a null packet has asked the decoder to flush.
    bool draining = false;
    // No more frames come until a seek clears this.
    bool finished = false;
    // The caller's function, not owned here; it is passed as the interrupt callback's opaque.
    const std::function<bool()>* interrupt = nullptr;

    ~Impl() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        if (fmt)
            avformat_close_input(&fmt);
        // With custom I/O the AVIO buffer is freed here, since avio_context_free leaves it; FFmpeg
        // may have replaced it since allocation, hence io->buffer.
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
    }
};

namespace {

int readPacket(void* opaque, uint8_t* buf, int size) {
    auto* in = static_cast<ByteInput*>(opaque);
    // Zero bytes becomes AVERROR_EOF and a negative count EIO; consumed tracks the byte position
    // for OA_FILEPOS_CURRENT.
    const int n = in->read(buf, size);
    if (n == 0)
        return AVERROR_EOF;
    if (n < 0)
        return AVERROR(EIO);
    in->consumed += n;
    return n;
}

int64_t seekPacket(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<ByteInput*>(opaque);
    // AVSEEK_FORCE is dropped before the input sees whence. AVSEEK_SIZE only reports the size, so
    // consumed is not moved for it.
    const int64_t r = in->seek(offset, whence & ~AVSEEK_FORCE);
    if (r >= 0 && (whence & ~AVSEEK_FORCE) != AVSEEK_SIZE)
        in->consumed = r;
    return r;
}

int interruptCallback(void* opaque) {
    const auto* f = static_cast<const std::function<bool()>*>(opaque);
    // Non-zero aborts a blocking FFmpeg call; a null or empty function never aborts.
    return (f && *f && (*f)()) ? 1 : 0;
}

bool isRealVideo(const AVStream* s) {
    // Cover art stored as an attached picture does not count as video.
    return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

} // namespace

std::unique_ptr<FfmpegSource> FfmpegSource::open(std::unique_ptr<ByteInput> input,
                                                 const std::string& nameHint, bool wantFloat,
                                                 int& error, ProbeResult* probe,
                                                 const std::function<bool()>* interrupt,
                                                 bool quickProbe) {
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<FfmpegSource> src(new FfmpegSource());
    src->d_ = std::make_unique<Impl>();
    src->input_ = std::move(input);
    Impl& d = *src->d_;
    d.interrupt = interrupt;
    // Preset so that any failure without its own code reports an unreadable format.
    error = OA_ERROR_FILEFORM;

    constexpr int kIoBuffer = 32768;
    // av_malloc, because FFmpeg may free or replace the AVIO buffer.
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) {
        error = OA_ERROR_MEM;
        return nullptr;
    }
    ByteInput* in = src->input_.get();
    d.io = avio_alloc_context(buffer, kIoBuffer, 0, in, readPacket, nullptr,
                              in->seekable() ? seekPacket : nullptr);
    if (!d.io) {
        // The context was not made, so the buffer still has to be freed here.
        av_free(buffer);
        error = OA_ERROR_MEM;
        return nullptr;
    }
    d.io->seekable = in->seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    d.fmt = avformat_alloc_context();
    if (!d.fmt) {
        error = OA_ERROR_MEM;
        return nullptr;
    }
    d.fmt->pb = d.io;
    // Tells avformat_close_input not to free the AVIO context, which the destructor frees.
    d.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (interrupt) {
        d.fmt->interrupt_callback.callback = interruptCallback;
        d.fmt->interrupt_callback.opaque = const_cast<std::function<bool()>*>(interrupt);
    }
    AVDictionary* opts = nullptr;
    if (quickProbe) {
        // Quick probing limits the demuxer to 65536 bytes and 0.5 s (500000 µs) of analysis.
        av_dict_set(&opts, "probesize", "65536", 0);
        av_dict_set(&opts, "analyzeduration", "500000", 0);
    }
    // nameHint serves only as the file name hint; the data come through the custom I/O.
    if (avformat_open_input(&d.fmt, nameHint.c_str(), nullptr, &opts) < 0) {
        av_dict_free(&opts);
        d.fmt = nullptr; // freed by avformat_open_input on failure
        return nullptr;
    }
    av_dict_free(&opts);
    if (avformat_find_stream_info(d.fmt, nullptr) < 0)
        return nullptr;

    ProbeResult found;
    for (unsigned i = 0; i < d.fmt->nb_streams; ++i) {
        // Any real video stream is reported, even though only audio is decoded.
        if (isRealVideo(d.fmt->streams[i]))
            found.hasVideo = true;
    }
    const AVCodec* decoder = nullptr;
    d.stream = av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    found.hasAudio = d.stream >= 0 && decoder;
    // The probe result is written even when there is no audio, before the failure return.
    if (probe)
        *probe = found;
    if (!found.hasAudio) {
        // AVERROR_DECODER_NOT_FOUND means an audio stream exists but no decoder for it.
        error = d.stream == AVERROR_DECODER_NOT_FOUND ? OA_ERROR_CODEC : OA_ERROR_FILEFORM;
        return nullptr;
    }
    AVStream* st = d.fmt->streams[d.stream];
    for (unsigned i = 0; i < d.fmt->nb_streams; ++i) {
        // Other streams are discarded, so the demuxer drops their packets early.
        if (static_cast<int>(i) != d.stream)
            d.fmt->streams[i]->discard = AVDISCARD_ALL;
    }
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, st->codecpar) < 0)
        return nullptr;
    d.codec->pkt_timebase = st->time_base;
    if (avcodec_open2(d.codec, decoder, nullptr) < 0) {
        error = OA_ERROR_CODEC;
        return nullptr;
    }
    const int rate = d.codec->sample_rate;
    const int chans = d.codec->ch_layout.nb_channels;
    // A rate outside kMinRate..kMaxRate, or no channels, is refused as an unsupported format.
    if (rate < static_cast<int>(kMinRate) || rate > static_cast<int>(kMaxRate) || chans <= 0) {
        error = OA_ERROR_FORMAT;
        return nullptr;
    }
    src->format_.freq = static_cast<uint32_t>(rate);
    // More channels than kMaxChannels are mixed to stereo by the converter, whose output is a
    // default layout of format_.chans.
    src->format_.chans = chans > static_cast<int>(kMaxChannels) ? 2u : static_cast<uint32_t>(chans);
    src->format_.isFloat = wantFloat;
    d.outFormat = wantFloat ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&d.outLayout, static_cast<int>(src->format_.chans));
    // Raw bit depth when the container gives it, otherwise the decoder's sample size: 16 for s16,
    // 32 for float.
    src->bits_ = static_cast<uint32_t>(st->codecpar->bits_per_raw_sample
                                           ? st->codecpar->bits_per_raw_sample
                                           : av_get_bytes_per_sample(d.codec->sample_fmt) * 8);
    d.timeBase = st->time_base;
    d.startTime = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Length in frames from the stream duration, or else from the container's duration in
    // microseconds; 10 s at 44100 Hz gives 441000. With neither known, length_ keeps its value.
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE) {
        src->length_ = av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
    } else if (d.fmt->duration > 0 && d.fmt->duration != AV_NOPTS_VALUE) {
        src->length_ =
            av_rescale_q(d.fmt->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate});
    }
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame) {
        error = OA_ERROR_MEM;
        return nullptr;
    }
    error = OA_OK;
    return src;
}

FfmpegSource::~FfmpegSource() = default;

// Appends at most one decoded frame's samples to pending. True while decoding can go on, even if
// nothing was added; false once finished.
bool FfmpegSource::decodeMore() {
    Impl& d = *d_;
    if (d.finished)
        return false;
    for (;;) {
        // Receive before sending: EAGAIN asks for another packet, and any other error ends the
        // stream.
        const int r = avcodec_receive_frame(d.codec, d.frame);
        if (r == 0)
            break;
        if (r == AVERROR_EOF) {
            d.finished = true;
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            d.finished = true;
            return false;
        }
        // EAGAIN after the flush packet means the decoder has nothing left.
        if (d.draining) {
            d.finished = true;
            return false;
        }
        const int rr = av_read_frame(d.fmt, d.packet);
        // End of input or a read error: send the flush packet and keep receiving the buffered
        // frames.
        if (rr < 0) {
            d.draining = true;
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (d.packet->stream_index == d.stream) {
            // A broken packet is skipped; the decoder carries on with the next one.
            avcodec_send_packet(d.codec, d.packet);
        }
        // Every packet is unreferenced, including those of other streams.
        av_packet_unref(d.packet);
    }

    AVFrame* f = d.frame;
    // Empty or malformed frames are dropped without ending decoding.
    if (f->nb_samples <= 0 || f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0) {
        av_frame_unref(f);
        return true;
    }
    // (Re)configure the converter when the decoded format changes mid-stream.
    if (!d.swr || f->sample_rate != d.inRate || f->format != d.inFormat ||
        av_channel_layout_compare(&f->ch_layout, &d.inLayout) != 0) {
        swr_free(&d.swr);
        // Output is at format_.freq with the fixed output layout and format, so a rate or layout
        // change in mid-stream is converted back to the opened format.
        if (swr_alloc_set_opts2(&d.swr, &d.outLayout, d.outFormat, static_cast<int>(format_.freq),
                                &f->ch_layout, static_cast<AVSampleFormat>(f->format),
                                f->sample_rate, 0, nullptr) < 0 ||
            swr_init(d.swr) < 0) {
            av_frame_unref(f);
            d.finished = true;
            return false;
        }
        d.inRate = f->sample_rate;
        d.inFormat = f->format;
        av_channel_layout_uninit(&d.inLayout);
        av_channel_layout_copy(&d.inLayout, &f->ch_layout);
    }
    // Position of this frame, for accurate seeking.
    const int64_t pts = f->best_effort_timestamp;
    // Upper bound that includes samples the converter holds back.
    const int outCount = swr_get_out_samples(d.swr, f->nb_samples);
    if (outCount <= 0) {
        av_frame_unref(f);
        return true;
    }
    const uint32_t fb = format_.frameBytes();
    // Drop what was handed out; keep the rest.
    if (d.pendingAt > 0) {
        d.pending.erase(d.pending.begin(), d.pending.begin() + static_cast<ptrdiff_t>(d.pendingAt));
        d.pendingAt = 0;
    }
    const size_t old = d.pending.size();
    d.pending.resize(old + static_cast<size_t>(outCount) * fb);
    uint8_t* outPtr = d.pending.data() + old;
    const int got = swr_convert(d.swr, &outPtr, outCount,
                                const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    av_frame_unref(f);
    if (got < 0) {
        // A failed conversion drops only this frame.
        d.pending.resize(old);
        return true;
    }
    d.pending.resize(old + static_cast<size_t>(got) * fb);
    if (d.skipFrames > 0 && pts != AV_NOPTS_VALUE) {
        // After a seek: frames before the target are dropped using the frame's own time.
        const int64_t framePos = av_rescale_q(pts - d.startTime, d.timeBase,
                                              AVRational{1, static_cast<int>(format_.freq)});
        // nextFrame is 0 during a seek, so target is the requested frame. E.g. target 44100 and a
        // frame at 43000 with 1152 samples: 1100 are dropped and 52 kept, and since 43000 + 1152 ≥
        // 44100, skipping stops.
        const int64_t target = d.nextFrame + d.skipFrames;
        int64_t drop = target - framePos;
        if (drop < 0)
            drop = 0; // landed past the target: keep everything
        drop = std::min<int64_t>(drop, got);
        d.pending.erase(d.pending.begin() + static_cast<ptrdiff_t>(old),
                        d.pending.begin() +
                            static_cast<ptrdiff_t>(old + static_cast<size_t>(drop) * fb));
        // A frame ending before the target leaves skipping on for the next one.
        if (framePos + got >= target)
            d.skipFrames = 0;
    } else {
        // Without a timestamp nothing is dropped and skipping ends: the seek position is trusted.
        d.skipFrames = 0;
    }
    return true;
}

// Copies from pending and decodes more whenever it runs dry; ended is set only when decoding has
// finished and pending is empty.
size_t FfmpegSource::read(void* out, size_t frames, bool& ended) {
    Impl& d = *d_;
    const uint32_t fb = format_.frameBytes();
    auto* o = static_cast<uint8_t*>(out);
    size_t done = 0;
    ended = false;
    while (done < frames) {
        const size_t have = (d.pending.size() - d.pendingAt) / fb;
        if (have == 0) {
            if (!decodeMore()) {
                ended = (d.pending.size() - d.pendingAt) / fb == 0;
                if (ended)
                    break;
            }
            // Retries: a true return may have added nothing.
            continue;
        }
        const size_t n = std::min(have, frames - done);
        std::memcpy(o + done * fb, d.pending.data() + d.pendingAt, n * fb);
        d.pendingAt += n * fb;
        done += n;
    }
    // nextFrame counts the frames handed out on top of the last seek's position.
    d.nextFrame += static_cast<int64_t>(done);
    return done;
}

bool FfmpegSource::seek(int64_t frame) {
    Impl& d = *d_;
    // Refused beyond a known length; a negative length_ skips that check.
    if (frame < 0 || (length_ >= 0 && frame > length_))
        return false;
    if (!input_->seekable())
        return false;
    // Start a little early: lossy decoders need the frames before the target to warm up
    // (overlapping transforms, bit reservoirs); those frames are decoded and dropped.
    const int64_t preroll = static_cast<int64_t>(format_.freq) / 10 + d.codec->delay;
    // At 44100 Hz the preroll is 4410 frames plus the decoder's delay; from is clamped at 0.
    const int64_t from = std::max<int64_t>(0, frame - preroll);
    // Frames to the stream's time base, offset by its start time.
    const int64_t ts =
        av_rescale_q(from, AVRational{1, static_cast<int>(format_.freq)}, d.timeBase) + d.startTime;
    // BACKWARD lands on a keyframe at or before ts. If that fails, only a seek to 0 is retried, as
    // a byte seek to the start.
    if (av_seek_frame(d.fmt, d.stream, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        if (frame != 0 || avformat_seek_file(d.fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) < 0)
            return false;
    }
    // Decoder and converter buffers would otherwise hand out samples from before the seek.
    avcodec_flush_buffers(d.codec);
    if (d.swr)
        swr_init(d.swr); // drops buffered samples
    d.pending.clear();
    d.pendingAt = 0;
    d.draining = false;
    d.finished = false;
    d.nextFrame = 0;
    d.skipFrames = frame; // dropped by decodeMore using the frames' own times
    // When the container has no timestamps, trust the seek.
    bool ended = false;
    // The kept samples stay in pending for the next read; reaching the end of the stream here is
    // not an error.
    if (frame > 0) {
        // Decode up to the target now so the first read starts exactly there.
        while (d.skipFrames > 0 && decodeMore()) {
        }
        (void)ended;
    }
    // Clearing skipFrames ends any dropping, and nextFrame takes the requested position so later
    // reads count from it.
    d.skipFrames = 0;
    d.nextFrame = frame;
    return true;
}

int64_t FfmpegSource::filePosition(uint32_t mode) {
    // CURRENT is the byte position kept by readPacket and seekPacket; DOWNLOAD and END both report
    // the input's size through AVSEEK_SIZE. Other modes set OA_ERROR_ILLTYPE and return -1.
    switch (mode) {
    case OA_FILEPOS_CURRENT:
        return input_->consumed;
    case OA_FILEPOS_DOWNLOAD:
    case OA_FILEPOS_END: {
        const int64_t size = input_->seek(0, AVSEEK_SIZE);
        return size;
    }
    default:
        setError(OA_ERROR_ILLTYPE);
        return -1;
    }
}

} // namespace orvel::audio
