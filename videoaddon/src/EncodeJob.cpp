/*
 * Decodes one or two inputs, reshapes each chosen stream through a libavfilter chain, re-encodes
 * it and interleaves the packets into one output file written under a temporary name. A job is
 * built by transcode() or record() and may get encoders from setEncoder(); then start() runs
 * setUp(), which picks at most one video and one audio stream across all inputs, builds a
 * StreamPipe for each and writes the header, and starts one run() thread per Input. Each packet
 * then flows through decodeInto, filterOut and encodeAndWrite. The pipes are owned by Output,
 * while each Input keeps raw pointers to its own pipes. stop() sets stop_, joins the threads and
 * calls finish(), which drains every pipe, writes the trailer and renames the temporary file over
 * the target.
 */
#include "EncodeJob.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace orvel::vexom {

// Defined outside this file; openInput calls it only when a named input format is asked for and
// treats false as failure.
bool loadDevices(); // Devices.cpp

// One stream's path from decoder through filter graph to encoder and output stream. Its timestamp
// state is changed by the reading thread of its input, then by finish() once the threads are
// joined.
struct StreamPipe {
    // pipeFor matches packets to this pipe by this index.
    int index = -1; // in the input
    bool video = false;
    AVCodecContext* dec = nullptr;
    AVCodecContext* enc = nullptr;
    // Belongs to the output AVFormatContext, so the destructor leaves it alone.
    AVStream* out = nullptr;
    // The graph owns src and sink; freeing it frees both.
    AVFilterGraph* graph = nullptr;
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    // Time base of the input stream; it is used for packets, decoded frames and the buffer source
    // alike.
    AVRational inTb{1, 1};
    // For files, setUp sets it from the container's start_time. For live inputs, run() sets it
    // from the first packet. Otherwise decodeInto takes the first decoded timestamp. Subtracting
    // it makes the output start near zero.
    int64_t origin = AV_NOPTS_VALUE; // time stamp of the output's start, in inTb
    // Last pts handed to the encoder, in the encoder's time base; filterOut drops frames that do
    // not rise above it.
    int64_t lastPts = AV_NOPTS_VALUE;
    // Both run() and finish() call drain(); this flag makes the flush happen once.
    bool drained = false;
    ~StreamPipe() {
        avfilter_graph_free(&graph);
        avcodec_free_context(&dec);
        avcodec_free_context(&enc);
    }
};

// One opened source and the pipes that read its streams; the pipes are owned by Output, so they
// must outlive this.
struct EncodeJob::Input {
    AVFormatContext* fmt = nullptr;
    bool live = false;
    std::vector<StreamPipe*> pipes;
    // Set to the job's stop_ in openInput.
    std::atomic<bool>* stop = nullptr;
    ~Input() { avformat_close_input(&fmt); }
    // Returns nullptr for streams that setUp did not choose, which makes run() skip their packets.
    StreamPipe* pipeFor(int index) {
        for (auto* p : pipes)
            if (p->index == index)
                return p;
        return nullptr;
    }
};

// Owns the output context and every pipe. headerWritten tells finish() whether a trailer may be
// written.
struct EncodeJob::Output {
    AVFormatContext* fmt = nullptr;
    std::vector<std::unique_ptr<StreamPipe>> pipes;
    bool headerWritten = false;
    // avformat_free_context does not close the AVIO handle, so it is closed first.
    ~Output() {
        if (fmt) {
            if (fmt->pb)
                avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }
};

namespace {

// libavformat polls this during blocking I/O; a nonzero result makes the read return early, so
// stop() need not wait on a stalled device.
int stopRequested(void* opaque) {
    return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

// Allocates the named filter in the graph, sets each option (also searching child objects) and
// initialises it. An unknown name, a rejected option or a failed init gives nullptr. Anything
// allocated stays in the graph and is freed with it.
AVFilterContext* filter(AVFilterGraph* g, const char* name, const char* label,
                        const std::vector<std::pair<std::string, std::string>>& options) {
    const AVFilter* f = avfilter_get_by_name(name);
    AVFilterContext* ctx = f ? avfilter_graph_alloc_filter(g, f, label) : nullptr;
    if (!ctx)
        return nullptr;
    for (const auto& [k, v] : options)
        if (av_opt_set(ctx, k.c_str(), v.c_str(), AV_OPT_SEARCH_CHILDREN) < 0)
            return nullptr;
    return avfilter_init_str(ctx, nullptr) < 0 ? nullptr : ctx;
}

// Links output pad 0 of each filter to input pad 0 of the next, in the order given. A nullptr
// anywhere fails, so callers can pass filter() results unchecked. For example, {src, scale,
// format, sink} makes three links.
bool chain(std::initializer_list<AVFilterContext*> filters) {
    AVFilterContext* last = nullptr;
    for (AVFilterContext* f : filters) {
        if (!f || (last && avfilter_link(last, 0, f, 0) < 0))
            return false;
        last = f;
    }
    return true;
}

// Uses the index into encoderNames when it is in range. An index of -1, or one out of range, falls
// back to the container's default codec. AV_CODEC_ID_NONE gives nullptr, and setUp skips that kind
// of stream.
const AVCodec* chooseEncoder(int index, bool video, AVCodecID fallback) {
    const auto& names = encoderNames(video);
    if (index >= 0 && static_cast<size_t>(index) < names.size())
        return avcodec_find_encoder_by_name(names[static_cast<size_t>(index)].c_str());
    return fallback == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(fallback);
}

// Needs p.dec opened and p.inTb set. Sets up and opens the encoder, then builds buffer, scale,
// format and buffersink, so frames reach the encoder at its size and pixel format.
bool openVideoPipe(StreamPipe& p, const AVStream* st, const AVCodec* codec,
                   const AVOutputFormat* of) {
    p.enc = avcodec_alloc_context3(codec);
    if (!p.enc)
        return false;
    AVRational rate = av_guess_frame_rate(nullptr, const_cast<AVStream*>(st), nullptr);
    // An unknown rate, or one above 240 fps, becomes 25 fps. The encoder's time base is 1/rate;
    // for example, 30000/1001 gives 1001/30000.
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240)
        rate = {25, 1};
    // Sizes are rounded down to even numbers, at least 2: 1281x721 becomes 1280x720, and the scale
    // filter resizes to that.
    p.enc->width = std::max(2, p.dec->width & ~1);
    p.enc->height = std::max(2, p.dec->height & ~1);
    p.enc->sample_aspect_ratio = p.dec->sample_aspect_ratio;
    p.enc->time_base = av_inv_q(rate);
    p.enc->framerate = rate;
    // Uses yuv420p when the encoder lists it, otherwise the encoder's first listed format; an
    // encoder with no list gets yuv420p.
    p.enc->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    if (codec->pix_fmts) {
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            if (*f == AV_PIX_FMT_YUV420P)
                p.enc->pix_fmt = AV_PIX_FMT_YUV420P;
    }
    p.enc->bit_rate = 2000000;
    if (std::string(codec->name) == "libx264")
        av_opt_set(p.enc->priv_data, "preset", "veryfast", 0);
    // Containers that want global headers get the codec extradata from the encoder, not in the
    // stream.
    if (of->flags & AVFMT_GLOBALHEADER)
        p.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(p.enc, codec, nullptr) < 0)
        return false;
    p.graph = avfilter_graph_alloc();
    if (!p.graph)
        return false;
    // The buffer source needs a positive aspect ratio, so an unknown one is given as square.
    const AVRational sar =
        p.dec->sample_aspect_ratio.num > 0 ? p.dec->sample_aspect_ratio : AVRational{1, 1};
    // Describes frames as the decoder delivers them. pix_fmt is passed as its enum number, and the
    // time base is inTb, which matches the shifted pts set in decodeInto.
    p.src = filter(p.graph, "buffer", "in",
                   {{"width", std::to_string(p.dec->width)},
                    {"height", std::to_string(p.dec->height)},
                    {"pix_fmt", std::to_string(p.dec->pix_fmt)},
                    {"time_base", std::to_string(p.inTb.num) + "/" + std::to_string(p.inTb.den)},
                    {"pixel_aspect", std::to_string(sar.num) + "/" + std::to_string(sar.den)}});
    AVFilterContext* scale =
        filter(p.graph, "scale", "scale",
               {{"w", std::to_string(p.enc->width)}, {"h", std::to_string(p.enc->height)}});
    AVFilterContext* format =
        filter(p.graph, "format", "format", {{"pix_fmts", av_get_pix_fmt_name(p.enc->pix_fmt)}});
    p.sink = filter(p.graph, "buffersink", "out", {});
    // Graph configuration checks every link and format; it fails if any filter is missing or a
    // format cannot be converted.
    return chain({p.src, scale, format, p.sink}) && avfilter_graph_config(p.graph, nullptr) >= 0;
}

// The audio counterpart of openVideoPipe: abuffer, aresample, aformat and abuffersink bring
// decoded audio to the encoder's rate, sample format and layout.
bool openAudioPipe(StreamPipe& p, const AVCodec* codec, const AVOutputFormat* of) {
    p.enc = avcodec_alloc_context3(codec);
    if (!p.enc)
        return false;
    // A decoder rate of 0 is taken as 44100.
    int rate = p.dec->sample_rate > 0 ? p.dec->sample_rate : 44100;
    if (codec->supported_samplerates) {
        int best = codec->supported_samplerates[0];
        // Picks the supported rate nearest to the decoder's, walking the zero-ended list. A ties
        // keeps the earlier one. For example, 22050 against {48000, 44100} gives 44100, which is
        // 22050 away, against 25950 for 48000.
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (std::abs(*r - rate) < std::abs(best - rate))
                best = *r;
        rate = best;
    }
    p.enc->sample_rate = rate;
    // The time base is one sample, so pts count samples.
    p.enc->time_base = {1, rate};
    // The channel count is clamped to 1..2: mono stays mono, and 6 channels become the default
    // stereo layout.
    av_channel_layout_default(&p.enc->ch_layout,
                              std::min(2, std::max(1, p.dec->ch_layout.nb_channels)));
    p.enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    p.enc->bit_rate = 128000;
    if (of->flags & AVFMT_GLOBALHEADER)
        p.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(p.enc, codec, nullptr) < 0)
        return false;
    p.graph = avfilter_graph_alloc();
    if (!p.graph)
        return false;
    // abuffer needs a layout text. A layout with unspecified order or no channels is given as a
    // bare count such as "2c", at least "1c".
    char inLayout[128] = "stereo", outLayout[128] = "stereo";
    if (p.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || p.dec->ch_layout.nb_channels == 0)
        std::snprintf(inLayout, sizeof inLayout, "%dc", std::max(1, p.dec->ch_layout.nb_channels));
    else
        av_channel_layout_describe(&p.dec->ch_layout, inLayout, sizeof inLayout);
    av_channel_layout_describe(&p.enc->ch_layout, outLayout, sizeof outLayout);
    p.src = filter(p.graph, "abuffer", "in",
                   {{"sample_rate", std::to_string(p.dec->sample_rate)},
                    {"sample_fmt", av_get_sample_fmt_name(p.dec->sample_fmt)},
                    {"channel_layout", inLayout},
                    {"time_base", std::to_string(p.inTb.num) + "/" + std::to_string(p.inTb.den)}});
    AVFilterContext* resample =
        filter(p.graph, "aresample", "resample", {{"out_sample_rate", std::to_string(rate)}});
    AVFilterContext* format = filter(p.graph, "aformat", "format",
                                     {{"sample_fmts", av_get_sample_fmt_name(p.enc->sample_fmt)},
                                      {"sample_rates", std::to_string(rate)},
                                      {"channel_layouts", outLayout}});
    p.sink = filter(p.graph, "abuffersink", "out", {});
    if (!chain({p.src, resample, format, p.sink}) || avfilter_graph_config(p.graph, nullptr) < 0)
        return false;
    // Encoders without variable frame size need exactly frame_size samples per frame. The sink
    // regroups the audio: with 1024, every pulled frame holds 1024 samples, except perhaps the
    // last.
    if (!(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && p.enc->frame_size > 0)
        av_buffersink_set_frame_size(p.sink, static_cast<unsigned>(p.enc->frame_size));
    return true;
}

} // namespace

// out_ always exists, so finish() and the destructor can use it without a check. The log level is
// process-wide in FFmpeg.
EncodeJob::EncodeJob() : out_(std::make_unique<Output>()) {
    av_log_set_level(AV_LOG_QUIET); // a library does not print
}

// A started but unfinished job is stopped, which also finishes the file. Inputs are freed before
// the output because they point at its pipes. The temporary file is removed unless finish()
// succeeded.
EncodeJob::~EncodeJob() {
    if (started_ && !finished_)
        stop();
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
    inputs_.clear();
    out_.reset();
    if (!temp_.empty() && !ok_)
        ::unlink(temp_.c_str());
}

// An empty format lets libavformat probe the url. A named format needs the device libraries loaded
// and a known demuxer. Only a fully opened and probed input is kept; on failure the unique_ptr
// frees it.
bool EncodeJob::openInput(const std::string& format, const std::string& url, bool live) {
    auto in = std::make_unique<Input>();
    in->live = live;
    in->stop = &stop_;
    const AVInputFormat* f = nullptr;
    if (!format.empty() && !(loadDevices() && (f = av_find_input_format(format.c_str()))))
        return false;
    in->fmt = avformat_alloc_context();
    if (!in->fmt)
        return false;
    // Blocking opens and reads return once stop_ is set.
    in->fmt->interrupt_callback = {&stopRequested, &stop_};
    AVDictionary* o = nullptr;
    // Options that the demuxer does not use are discarded with the dictionary.
    if (format == "x11grab") {
        av_dict_set(&o, "framerate", "25", 0);
        av_dict_set(&o, "draw_mouse", "0", 0);
    }
    const int r = avformat_open_input(&in->fmt, url.c_str(), f, &o);
    av_dict_free(&o);
    if (r < 0) {
        // avformat_open_input frees the context on failure, so the pointer is cleared before
        // ~Input runs.
        in->fmt = nullptr;
        return false;
    }
    // Probing fills codecpar and duration, which setUp and transcode read.
    if (avformat_find_stream_info(in->fmt, nullptr) < 0)
        return false;
    inputs_.push_back(std::move(in));
    return true;
}

// A single file input that is not live. The duration is in AV_TIME_BASE units, so 90000000 becomes
// 90 s. An unknown duration stays 0, and position() then reports 0 until the job is done.
std::unique_ptr<EncodeJob> EncodeJob::transcode(const std::string& source,
                                                const std::string& target) {
    std::unique_ptr<EncodeJob> job(new EncodeJob());
    job->target_ = target;
    if (source.empty() || target.empty() || !job->openInput("", source, false))
        return nullptr;
    const AVFormatContext* f = job->inputs_.front()->fmt;
    job->duration_ = f->duration > 0 ? static_cast<double>(f->duration) / AV_TIME_BASE : 0;
    return job;
}

// Opens the video device first, then the audio one. Each name is split at its first colon into
// format and url, so "x11grab::0.0" gives "x11grab" and ":0.0". Any failure discards the whole
// job.
std::unique_ptr<EncodeJob> EncodeJob::record(const std::string& videoDevice,
                                             const std::string& audioDevice,
                                             const std::string& target) {
    std::unique_ptr<EncodeJob> job(new EncodeJob());
    job->target_ = target;
    job->live_ = true;
    if (target.empty() || (videoDevice.empty() && audioDevice.empty()))
        return nullptr;
    for (const std::string& d : {videoDevice, audioDevice}) {
        if (d.empty())
            continue;
        const auto colon = d.find(':');
        if (colon == std::string::npos ||
            !job->openInput(d.substr(0, colon), d.substr(colon + 1), true))
            return nullptr;
    }
    return job;
}

// Only allowed before start(). 3002 selects a video encoder and 3003 an audio one; the index must
// lie inside that list.
bool EncodeJob::setEncoder(int which, int index) {
    if (started_)
        return false;
    if (which == 3002 && index >= 0 && static_cast<size_t>(index) < encoderNames(true).size())
        videoCodec_ = index;
    else if (which == 3003 && index >= 0 && static_cast<size_t>(index) < encoderNames(false).size())
        audioCodec_ = index;
    else
        return false;
    return true;
}

// The container is guessed from target_. Inputs are scanned in order, and the first one with a
// usable video stream supplies video, likewise for audio. Any failure after a stream is chosen
// fails the whole setup.
bool EncodeJob::setUp() {
    if (avformat_alloc_output_context2(&out_->fmt, nullptr, nullptr, target_.c_str()) < 0 ||
        !out_->fmt)
        return false;
    const AVOutputFormat* of = out_->fmt->oformat;
    bool haveVideo = false, haveAudio = false;
    for (auto& in : inputs_) {
        for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
            const bool video = type == AVMEDIA_TYPE_VIDEO;
            if ((video && haveVideo) || (!video && haveAudio))
                continue;
            const int index = av_find_best_stream(in->fmt, type, -1, -1, nullptr, 0);
            if (index < 0)
                continue;
            AVStream* st = in->fmt->streams[index];
            // Attached pictures, such as cover art, are not encoded as video.
            if (video && (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            const AVCodec* encoder = chooseEncoder(video ? videoCodec_ : audioCodec_, video,
                                                   video ? of->video_codec : of->audio_codec);
            if (!encoder)
                continue;
            // Only a result of exactly 1 means the container supports the codec; 0 or an error
            // ends the setup.
            if (avformat_query_codec(of, encoder->id, FF_COMPLIANCE_NORMAL) != 1)
                return false; // the container cannot hold what was asked for
            auto p = std::make_unique<StreamPipe>();
            p->index = index;
            p->video = video;
            p->inTb = st->time_base;
            const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
            p->dec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
            if (!p->dec || avcodec_parameters_to_context(p->dec, st->codecpar) < 0)
                return false;
            p->dec->pkt_timebase = st->time_base;
            // A thread count of 0 lets libavcodec choose.
            p->dec->thread_count = 0;
            if (avcodec_open2(p->dec, decoder, nullptr) < 0)
                return false;
            if (video ? !openVideoPipe(*p, st, encoder, of) : !openAudioPipe(*p, encoder, of))
                return false;
            p->out = avformat_new_stream(out_->fmt, nullptr);
            if (!p->out || avcodec_parameters_from_context(p->out->codecpar, p->enc) < 0)
                return false;
            // avformat_write_header may change this time base, which is why encodeAndWrite
            // rescales each packet.
            p->out->time_base = p->enc->time_base;
            // Converts the file's start time into the stream time base, so the first output frame
            // gets pts 0.
            if (!in->live && in->fmt->start_time != AV_NOPTS_VALUE)
                p->origin = av_rescale_q(in->fmt->start_time, AV_TIME_BASE_Q, p->inTb);
            // The Input gets a raw pointer; Output takes ownership.
            in->pipes.push_back(p.get());
            out_->pipes.push_back(std::move(p));
            (video ? haveVideo : haveAudio) = true;
        }
        // Inputs not read (a file with neither stream) are left alone.
        for (unsigned i = 0; i < in->fmt->nb_streams; ++i)
            if (!in->pipeFor(static_cast<int>(i)))
                in->fmt->streams[i]->discard = AVDISCARD_ALL;
    }
    // A job with no usable stream fails.
    if (out_->pipes.empty())
        return false;
    // A temporary file of our own beside the target, renamed over it when finished.
    const auto slash = target_.find_last_of('/');
    // The temporary file sits in the target's directory, or ".", so rename() in finish() stays in
    // one directory.
    const std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash);
    std::string pattern = dir + "/.orvel-video-XXXXXX";
    // mkstemp needs a writable buffer ending in XXXXXX. It creates the file, which is closed at
    // once; avio_open then reopens it by name for writing.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::close(fd);
    temp_ = name.data();
    if (avio_open(&out_->fmt->pb, temp_.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    // Once the header is written, finish() may write a trailer.
    if (avformat_write_header(out_->fmt, nullptr) < 0)
        return false;
    out_->headerWritten = true;
    return true;
}

namespace {

// Encodes `frame` (nullptr: drain) and writes what comes out.
void encodeAndWrite(StreamPipe& p, AVFrame* frame, AVFormatContext* out, std::mutex& mux,
                    std::atomic<double>& done) {
    // When a real frame is refused, it is skipped. During draining (frame is nullptr), the packets
    // still pending are collected anyway.
    if (avcodec_send_frame(p.enc, frame) < 0 && frame)
        return;
    AVPacket* pkt = av_packet_alloc();
    while (pkt && avcodec_receive_packet(p.enc, pkt) >= 0) {
        // Converts from the encoder's time base to the stream's, which may differ after
        // write_header.
        av_packet_rescale_ts(pkt, p.enc->time_base, p.out->time_base);
        pkt->stream_index = p.out->index;
        if (pkt->pts != AV_NOPTS_VALUE) {
            // Raises done to the largest time seen, in seconds. For example, pts 4500 at 1/90000
            // gives 0.05 s. On a failed exchange, seen is reloaded, so threads from two inputs can
            // only move it forward.
            const double t = pkt->pts * av_q2d(p.out->time_base);
            double seen = done.load();
            while (t > seen && !done.compare_exchange_weak(seen, t)) {
            }
        }
        // Both input threads write to the same output context.
        std::lock_guard<std::mutex> lock(mux);
        av_interleaved_write_frame(out, pkt);
    }
    av_packet_free(&pkt);
}

// Pulls what the filter chain has ready and encodes it.
void filterOut(StreamPipe& p, AVFormatContext* out, std::mutex& mux, std::atomic<double>& done) {
    AVFrame* f = av_frame_alloc();
    // Sink frames carry the sink's time base. For example, 7200 at 1/90000 rescales to 2 at 1/25.
    const AVRational tb = av_buffersink_get_time_base(p.sink);
    while (f && av_buffersink_get_frame(p.sink, f) >= 0) {
        if (f->pts != AV_NOPTS_VALUE) {
            const int64_t pts = av_rescale_q(f->pts, tb, p.enc->time_base);
            // After rounding, two frames can land on the same pts; only the first one is kept.
            if (p.lastPts != AV_NOPTS_VALUE && pts <= p.lastPts) {
                av_frame_unref(f); // a live source's repeated time: the encoder wants them rising
                continue;
            }
            f->pts = pts;
            p.lastPts = pts;
        }
        // Clearing the type lets the encoder choose frame types instead of copying the decoder's.
        f->pict_type = AV_PICTURE_TYPE_NONE;
        encodeAndWrite(p, f, out, mux, done);
        av_frame_unref(f);
    }
    av_frame_free(&f);
}

void decodeInto(StreamPipe& p, const AVPacket* pkt, AVFormatContext* out, std::mutex& mux,
                std::atomic<double>& done) {
    // A refused packet is dropped; a null packet flushes the decoder, and its remaining frames are
    // still read.
    if (avcodec_send_packet(p.dec, pkt) < 0 && pkt)
        return;
    AVFrame* f = av_frame_alloc();
    while (f && avcodec_receive_frame(p.dec, f) >= 0) {
        int64_t ts = f->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE) {
            // With origin 1000, a frame stamped 1500 gets pts 500.
            if (p.origin == AV_NOPTS_VALUE)
                p.origin = ts;
            f->pts = ts - p.origin;
        }
        // A frame the buffer source rejects is skipped.
        if (av_buffersrc_add_frame_flags(p.src, f, 0) >= 0)
            filterOut(p, out, mux, done);
        av_frame_unref(f);
    }
    av_frame_free(&f);
}

// Flushes in order: the decoder's held frames go into the graph, EOF then empties the graph, and
// finally the encoder is flushed. Each stage's leftovers feed the next, so a different order would
// lose the tail.
void drain(StreamPipe& p, AVFormatContext* out, std::mutex& mux, std::atomic<double>& done) {
    if (p.drained)
        return;
    p.drained = true;
    decodeInto(p, nullptr, out, mux, done);
    if (av_buffersrc_add_frame_flags(p.src, nullptr, 0) >= 0)
        filterOut(p, out, mux, done);
    encodeAndWrite(p, nullptr, out, mux, done);
}

} // namespace

// Body of one input's thread. It reads packets until end of input, an error or a stop, then
// flushes its pipes only on a natural end, because finish() drains after a stop. running_ falls
// once the thread ends.
void EncodeJob::run(Input& in) {
    AVPacket* pkt = av_packet_alloc();
    while (pkt && !stop_.load()) {
        if (av_read_frame(in.fmt, pkt) < 0)
            break;
        StreamPipe* p = in.pipeFor(pkt->stream_index);
        if (p && in.live && pkt->pts != AV_NOPTS_VALUE) {
            // Capture devices stamp their packets with the wall clock: what they buffered
            // before the recording started is left out, and all inputs share the start.
            const int64_t start = av_rescale_q(startUs_, AV_TIME_BASE_Q, p->inTb);
            // With a first pts within 10 s of the start time, the origin is the shared start, so
            // all inputs align. Otherwise the device's own first pts is used. For example, in
            // microsecond stamps, a start of 5000000 and a first packet at 4800000 give origin
            // 5000000, and that packet is dropped.
            const int64_t slack = av_rescale_q(10 * AV_TIME_BASE, AV_TIME_BASE_Q, p->inTb);
            if (p->origin == AV_NOPTS_VALUE)
                p->origin = std::llabs(pkt->pts - start) < slack ? start : pkt->pts;
            if (pkt->pts < p->origin) {
                av_packet_unref(pkt);
                continue;
            }
        }
        if (p)
            decodeInto(*p, pkt, out_->fmt, mux_, done_);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (!stop_.load()) {
        for (StreamPipe* p : in.pipes)
            drain(*p, out_->fmt, mux_, done_);
    }
    --running_;
}

// Works only once. A failed setUp marks the job finished, so stop() returns false without
// draining. startUs_ is taken before any thread runs. Each thread gets a raw Input that stays
// alive until the destructor has joined it.
bool EncodeJob::start() {
    if (started_)
        return false;
    started_ = true;
    if (!setUp()) {
        finished_ = true;
        return false;
    }
    startUs_ = av_gettime();
    for (auto& in : inputs_) {
        ++running_;
        Input* i = in.get();
        threads_.emplace_back([this, i] { run(*i); });
    }
    return true;
}

// A live job reports whole seconds written. Otherwise it reports 100 once finished or once every
// thread has ended without a stop, and until then done/duration clamped to 0..99; for example, 45
// of 90 s gives 50.
int EncodeJob::position() const {
    if (live_)
        return static_cast<int>(done_.load());
    if (finished_ || (started_ && running_.load() == 0 && !stop_.load()))
        return 100;
    if (duration_ <= 0)
        return 0;
    return std::clamp(static_cast<int>(done_.load() / duration_ * 100.0), 0, 99);
}

// Runs once and afterwards returns the stored result. Drains every pipe (those already drained are
// skipped), writes the trailer, closes the file and renames it over the target. A failure anywhere
// leaves ok_ false, so the destructor deletes the temporary file.
bool EncodeJob::finish() {
    if (finished_)
        return ok_;
    finished_ = true;
    if (!out_->headerWritten)
        return false;
    for (auto& p : out_->pipes)
        drain(*p, out_->fmt, mux_, done_);
    bool ok = av_write_trailer(out_->fmt) >= 0;
    ok = avio_closep(&out_->fmt->pb) >= 0 && ok;
    if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0)
        ok = false;
    ok_ = ok;
    return ok;
}

// Setting stop_ also makes blocked reads return through the interrupt callback, so the joins do
// not wait on I/O.
bool EncodeJob::stop() {
    if (!started_)
        return false;
    stop_.store(true);
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
    return finish();
}

} // namespace orvel::vexom
