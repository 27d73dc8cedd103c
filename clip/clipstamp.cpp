// The stamped clip: each recording's pictures decoded from the key frame before its share,
// cut to the picture, laid out (scaled, side by side or one in the other's corner), stamped
// with the moment, speed and position, and encoded with x264; the sound encoded again in
// step with them.
#include "clip/clipblur.h"
#include "clip/clipjob.h"
#include "clip/cliplayout.h"
#include "clip/clipsound.h"

#include <algorithm>
#include <array>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace tovra::clip
{
namespace
{

// ExportStamped joins the pieces into one run of pictures and sound. For each piece a PieceRun
// decodes up to two cameras, holds pictures until the layout graph can be built, and hands the
// laid-out ones to the Stamper, which draws the text, encodes and writes them. The Stamper and the
// SoundTrack live for the whole clip, while reader, decoders and layout graph are made anew for
// each piece. They share job.lengthUs, the clip time at which the current piece starts; it may
// move on only when that piece's pictures and sound are finished.
constexpr char kStampKey[] = "tovra.stamp";

// A filter graph from buffer sources named in0/in1 to one buffer sink.
struct Graph {
    // The graph owns its filters, so src and sink are borrowed pointers that die with it, and
    // freeing the graph is all the destructor needs to do. A slot of src stays null when that
    // input is not used.
    AVFilterGraph* graph = nullptr;
    std::array<AVFilterContext*, 2> src{};
    AVFilterContext* sink = nullptr;
    ~Graph() { avfilter_graph_free(&graph); }

    // inputs[k] gives the first frame of input k, or null when the graph does not use it.
    bool Build(const std::string& description, const std::array<const AVFrame*, 2>& inputs,
               std::string& error)
    {
        // PieceRun takes a non-null graph as the sign that the layout is set up. It is already
        // non-null while Build is still working, so after a failed Build the run has to end, as
        // its callers do by returning false.
        graph = avfilter_graph_alloc();
        if (!graph) {
            error = "out of memory";
            return false;
        }
        AVFilterInOut* outputs = nullptr;
        // Each source is put at the head of the list, so going from 1 down to 0 leaves in0 first
        // and in1 after it.
        for (int k = 1; k >= 0; --k) {
            const AVFrame* f = inputs[size_t(k)];
            if (!f)
                continue;
            // The time base makes a frame's pts plain microseconds. An unknown pixel aspect of 0/1
            // becomes 1/1 here, since a numerator of 0 would describe no shape at all.
            const std::string args =
                "video_size=" + std::to_string(f->width) + "x" + std::to_string(f->height) +
                ":pix_fmt=" + std::to_string(f->format) + ":time_base=1/1000000:pixel_aspect=" +
                std::to_string(std::max(1, f->sample_aspect_ratio.num)) + "/" +
                std::to_string(std::max(1, f->sample_aspect_ratio.den));
            const std::string name = "in" + std::to_string(k);
            if (avfilter_graph_create_filter(&src[size_t(k)], avfilter_get_by_name("buffer"),
                                             name.c_str(), args.c_str(), nullptr, graph) < 0) {
                error = "cannot make the picture filters";
                return false;
            }
            AVFilterInOut* io = avfilter_inout_alloc();
            io->name = av_strdup(name.c_str());
            io->filter_ctx = src[size_t(k)];
            io->pad_idx = 0;
            io->next = outputs;
            outputs = io;
        }
        if (avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                         nullptr, graph) < 0) {
            avfilter_inout_free(&outputs);
            error = "cannot make the picture filters";
            return false;
        }
        // The names are seen from the filters that already exist: "outputs" lists the sources
        // whose output feeds the description's in0 and in1, while "in" is the sink whose input
        // takes what the description labels "out".
        AVFilterInOut* in = avfilter_inout_alloc();
        in->name = av_strdup("out");
        in->filter_ctx = sink;
        in->pad_idx = 0;
        in->next = nullptr;
        // The parser takes the entries it links out of both lists and leaves the rest, so both are
        // freed on success and on failure alike.
        int err = avfilter_graph_parse_ptr(graph, description.c_str(), &in, &outputs, nullptr);
        avfilter_inout_free(&in);
        avfilter_inout_free(&outputs);
        if (err >= 0)
            err = avfilter_graph_config(graph, nullptr);
        if (err < 0) {
            error = "the picture filters cannot be set up: " + AvErrorText(err);
            return false;
        }
        return true;
    }
};

// The stamp over the laid-out pictures and the H.264 encoder, for the whole clip.
class Stamper
{
public:
    ~Stamper()
    {
        avcodec_free_context(&m_enc);
        av_frame_free(&m_frame);
        av_packet_free(&m_pkt);
    }

    // Called once, before the writer starts, because it adds the picture stream. The size in
    // layout then holds for the whole clip: the stamp graph and the encoder are both fixed to it.
    bool Open(const Layout& layout, int64_t frameUs, const std::string& preset, ClipWriter& writer,
              std::string& error)
    {
        m_writer = &writer;
        m_frameUs = std::max<int64_t>(1, frameUs);
        // The text grows with the picture within limits: a height of 1080 gives size 38 and a
        // border of 11, 240 gives 8 raised to 10 with a border of 3, and 2160 gives 77 cut to 40
        // with a border of 12.
        const int fontSize = std::clamp(layout.height / 28, 10, 40);
        const int pad = std::max(3, fontSize * 3 / 10);
        if (!BuildStamp(layout, fontSize, pad, error))
            return false;
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        m_enc = codec ? avcodec_alloc_context3(codec) : nullptr;
        m_frame = av_frame_alloc();
        m_pkt = av_packet_alloc();
        if (!m_enc || !m_frame || !m_pkt) {
            error = "this FFmpeg has no libx264 encoder";
            return false;
        }
        m_enc->width = layout.width;
        m_enc->height = layout.height;
        m_enc->pix_fmt = AV_PIX_FMT_YUV420P;
        m_enc->time_base = AVRational{1, 90000};
        // Frames per second as a fraction: a frame of 40000 microseconds gives 1000000/40000,
        // which is 25. This is a nominal rate; the real times travel in each picture's pts.
        m_enc->framerate = AVRational{int(kMicros), int(std::max<int64_t>(1, frameUs))};
        m_enc->sample_aspect_ratio = AVRational{1, 1};
        // MP4 keeps the H.264 parameter sets in the file's header rather than in the stream. The
        // flag has to be set before the encoder opens, so that the parameters copied from it below
        // already carry them.
        m_enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        m_enc->thread_count = 0;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "preset", preset.c_str(), 0);
        av_dict_set(&options, "crf", "20", 0);
        const int err = avcodec_open2(m_enc, codec, &options);
        av_dict_free(&options);
        if (err < 0) {
            error = "the H.264 encoder refused the pictures: " + AvErrorText(err);
            return false;
        }
        AVCodecParameters* par = avcodec_parameters_alloc();
        avcodec_parameters_from_context(par, m_enc);
        m_index = writer.AddStream(par, 1, 90000);
        avcodec_parameters_free(&par);
        if (m_index < 0) {
            error = "cannot add the pictures to the MP4 file";
            return false;
        }
        return true;
    }

    // A laid-out picture at clipUs with its stamp; takes the frame's content.
    bool Push(AVFrame* frame, int64_t clipUs, const std::string& text, std::string& error)
    {
        // Clip time has to rise from call to call, across pieces too, since one graph and one
        // encoder take every picture. The text travels as metadata on the frame, which lets the
        // stamp change with each picture without rebuilding the graph.
        frame->pts = clipUs;
        av_dict_set(&frame->metadata, kStampKey, text.c_str(), 0);
        if (int err = av_buffersrc_add_frame(m_graph.src[0], frame); err < 0) {
            error = "the stamp failed: " + AvErrorText(err);
            return false;
        }
        return Pull(error);
    }

    bool Finish(std::string& error)
    {
        // The order matters: the null frame ends the stamp graph, Pull moves its last pictures to
        // the encoder, and only then is the encoder told to end, because it takes no more pictures
        // after that. Drain then collects those it was still holding back.
        if (int err = av_buffersrc_add_frame(m_graph.src[0], nullptr); err < 0) {
            error = "the stamp failed: " + AvErrorText(err);
            return false;
        }
        if (!Pull(error))
            return false;
        avcodec_send_frame(m_enc, nullptr);
        return Drain(error);
    }

private:
    // buffer -> drawtext -> buffersink, with the text's options set one by one.
    bool BuildStamp(const Layout& layout, int fontSize, int pad, std::string& error)
    {
        Graph& g = m_graph;
        g.graph = avfilter_graph_alloc();
        if (!g.graph) {
            error = "out of memory";
            return false;
        }
        // The source is described before any picture exists, so the layouts of all pieces have to
        // deliver exactly this size and pixel format.
        const std::string args = "video_size=" + std::to_string(layout.width) + "x" +
                                 std::to_string(layout.height) +
                                 ":pix_fmt=" + std::to_string(int(AV_PIX_FMT_YUV420P)) +
                                 ":time_base=1/1000000:pixel_aspect=1/1";
        const AVFilter* drawtext = avfilter_get_by_name("drawtext");
        // The filter is allocated without being initialised, so its options can be given as a
        // dictionary. In a single argument string the colon inside %{metadata:...} would need
        // escaping, as a colon separates options there.
        AVFilterContext* text =
            drawtext ? avfilter_graph_alloc_filter(g.graph, drawtext, "stamp") : nullptr;
        if (!text) {
            error = "this FFmpeg cannot draw text on pictures";
            return false;
        }
        const std::string p = std::to_string(pad);
        AVDictionary* options = nullptr;
        // A bold face that holds Hangul as well as Latin (the stamp says "GPS 정보 없음"
        // without a fix); drawtext takes the name as a font family.
        av_dict_set(&options, "font", "NanumSquare Bold", 0);
        // Expanded anew for each picture: drawtext looks up the entry that Push stored on the
        // frame under the same key.
        av_dict_set(&options, "text", (std::string("%{metadata:") + kStampKey + "}").c_str(), 0);
        av_dict_set(&options, "fontsize", std::to_string(fontSize).c_str(), 0);
        av_dict_set(&options, "fontcolor", "white", 0);
        av_dict_set(&options, "box", "1", 0);
        av_dict_set(&options, "boxcolor", "black@0.75", 0);
        av_dict_set(&options, "boxborderw", p.c_str(), 0);
        av_dict_set(&options, "x", p.c_str(), 0);
        // th is the height of the drawn text. With the same pad as offset and as box border, the
        // box sits flush in the lower left corner: at pad 11 the text starts at x = 11 and its box
        // at x = 0.
        av_dict_set(&options, "y", ("h-th-" + p).c_str(), 0);
        int err = avfilter_init_dict(text, &options);
        av_dict_free(&options);
        if (err >= 0)
            err = avfilter_graph_create_filter(&g.src[0], avfilter_get_by_name("buffer"), "in0",
                                               args.c_str(), nullptr, g.graph);
        if (err >= 0)
            err = avfilter_graph_create_filter(&g.sink, avfilter_get_by_name("buffersink"), "out",
                                               nullptr, nullptr, g.graph);
        if (err >= 0)
            err = avfilter_link(g.src[0], 0, text, 0);
        if (err >= 0)
            err = avfilter_link(text, 0, g.sink, 0);
        if (err >= 0)
            err = avfilter_graph_config(g.graph, nullptr);
        if (err < 0) {
            error = "the stamp cannot be set up: " + AvErrorText(err);
            return false;
        }
        return true;
    }

    // Empties the encoder after each picture, so the next send finds room.
    bool Pull(std::string& error)
    {
        while (av_buffersink_get_frame(m_graph.sink, m_frame) >= 0) {
            // From microseconds to the encoder's clock: 1500000 becomes 135000.
            m_frame->pts =
                av_rescale_q(m_frame->pts, AVRational{1, int(kMicros)}, m_enc->time_base);
            // A decoded picture may still carry the type it had in the recording, and x264 would
            // take that as an order. Cleared, the encoder chooses its own key frames.
            m_frame->pict_type = AV_PICTURE_TYPE_NONE;
            const int err = avcodec_send_frame(m_enc, m_frame);
            av_frame_unref(m_frame);
            if (err < 0) {
                error = "the H.264 encoder failed: " + AvErrorText(err);
                return false;
            }
            if (!Drain(error))
                return false;
        }
        return true;
    }

    // EAGAIN means the encoder wants more pictures before it gives another packet, and EOF that it
    // has been ended and is empty; both are a normal end here. Packets may come out several
    // pictures later than they went in.
    bool Drain(std::string& error)
    {
        for (;;) {
            const int err = avcodec_receive_packet(m_enc, m_pkt);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0) {
                error = "the H.264 encoder failed: " + AvErrorText(err);
                return false;
            }
            m_pkt->stream_index = m_index;
            // The encoder leaves the pictures' lengths open; the file's last picture needs
            // one, or it would end where it starts.
            if (m_pkt->duration <= 0)
                m_pkt->duration =
                    av_rescale_q(m_frameUs, AVRational{1, int(kMicros)}, m_enc->time_base);
            // The writer is handed microseconds, although the stream was added with a 1/90000
            // clock. The length above has to be set first, as it is still in the encoder's clock
            // and is converted here together with the times.
            av_packet_rescale_ts(m_pkt, m_enc->time_base, AVRational{1, int(kMicros)});
            const bool ok = m_writer->Write(m_pkt, error);
            av_packet_unref(m_pkt);
            if (!ok)
                return false;
        }
    }

    Graph m_graph;
    ClipWriter* m_writer = nullptr;
    AVCodecContext* m_enc = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_pkt = nullptr;
    int m_index = -1;
    int64_t m_frameUs = 1;
};

// One channel of one recording on its way into the layout.
struct Input {
    int stream = -1;
    PacketStream info;
    // Its packets are indexes into the reader's packet list; ExportStamped uses them to decide
    // what goes to this input's decoder.
    KeyCut cut;
    AVCodecContext* dec = nullptr;
    AVFrame* candidate = nullptr; // the last picture at or before the share's start
    std::deque<AVFrame*> pending; // pictures waiting for the layout to be set up
    bool any = false;
    ~Input()
    {
        avcodec_free_context(&dec);
        av_frame_free(&candidate);
        for (AVFrame* f : pending)
            av_frame_free(&f);
    }
};

// The work on one recording's share.
class PieceRun
{
public:
    PieceRun(Job& job, const Piece& piece, const PieceReader& reader, Stamper& stamper,
             const Layout& layout)
        : m_job(job), m_piece(piece), m_reader(reader), m_stamper(stamper), m_layout(layout)
    {
    }

    // k is the place in the layout, 0 for front and 1 for rear; stream is the index in the
    // recording and must be valid. The input counts as used only once its decoder is open, and the
    // rest of the run waits for pictures from used inputs alone.
    bool OpenInput(int k, int stream)
    {
        Input& in = m_inputs[size_t(k)];
        in.stream = stream;
        in.info = m_reader.Streams()[size_t(stream)];
        in.cut = CutAtKeys(m_reader, stream, ToStream(in.info, m_piece.fromMs * 1000),
                           ToStream(in.info, m_piece.toMs * 1000));
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        in.dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!in.dec) {
            m_job.error = "this FFmpeg has no H.264 decoder";
            return false;
        }
        // Lets libavcodec choose the number of threads. Decoding on several threads delays
        // pictures, so the last ones may appear only at the flush in Finish.
        in.dec->thread_count = 0;
        in.dec->pkt_timebase = AVRational{int(in.info.timeBaseNum), int(in.info.timeBaseDen)};
        if (int err = avcodec_open2(in.dec, codec, nullptr); err < 0) {
            m_job.error = "the pictures cannot be decoded: " + AvErrorText(err);
            return false;
        }
        m_used[size_t(k)] = true;
        return true;
    }

    const KeyCut& Cut(int k) const { return m_inputs[size_t(k)].cut; }

    // Sends one packet and takes out every picture that is ready, so the decoder has room again
    // for the next one. Null bytes flush the decoder, which can be done once, at the end of the
    // share.
    bool Decode(int k, const std::vector<uint8_t>* bytes, int64_t pts, int64_t dts)
    {
        Input& in = m_inputs[size_t(k)];
        AVPacket* pkt = av_packet_alloc();
        if (bytes) {
            // The packet borrows the vector's memory. As it has no counted buffer of its own,
            // libavcodec copies the data when it is sent, so the caller may refill the same vector
            // for the next packet.
            pkt->data = const_cast<uint8_t*>(bytes->data());
            pkt->size = int(bytes->size());
            pkt->pts = pts;
            pkt->dts = dts;
        }
        const int err = avcodec_send_packet(in.dec, bytes ? pkt : nullptr);
        pkt->data = nullptr;
        pkt->size = 0;
        av_packet_free(&pkt);
        if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_EOF) {
            m_job.error = "the recording " + m_piece.recording.name +
                          " cannot be decoded: " + AvErrorText(err);
            return false;
        }
        for (;;) {
            AVFrame* f = av_frame_alloc();
            const int got = avcodec_receive_frame(in.dec, f);
            if (got < 0) {
                av_frame_free(&f);
                return got == AVERROR(EAGAIN) || got == AVERROR_EOF || Fail(got);
            }
            // Picture takes over the frame, whether it keeps it, drops it or fails.
            if (!Picture(k, f))
                return false;
        }
    }

    // Ends the share: what the decoders hold, the last picture before the start when no
    // later one came, and what the layout holds.
    bool Finish()
    {
        for (int k = 0; k < 2; ++k) {
            if (!m_used[size_t(k)])
                continue;
            if (!Decode(k, nullptr, 0, 0))
                return false;
            Input& in = m_inputs[size_t(k)];
            if (in.candidate) {
                AVFrame* f = in.candidate;
                in.candidate = nullptr;
                if (!Enqueue(k, f, 0))
                    return false;
            }
        }
        // Enqueue builds the graph as soon as every used input has a picture, so no graph at this
        // point means that a used camera gave none, which is an error. Setup is reached here only
        // when no input is used.
        if (!m_graph.graph) {
            for (int k = 0; k < 2; ++k)
                if (m_used[size_t(k)] && m_inputs[size_t(k)].pending.empty()) {
                    m_job.error = "the recording " + m_piece.recording.name +
                                  " has no picture of the " + (k ? "rear" : "front") +
                                  " camera in the stretch";
                    return false;
                }
            if (!Setup())
                return false;
        }
        // Ending the sources releases pictures the layout was holding, for example while waiting
        // for the other camera's next one. It has to come before the last PullLayout.
        for (int k = 0; k < 2; ++k)
            if (m_used[size_t(k)] && av_buffersrc_add_frame(m_graph.src[size_t(k)], nullptr) < 0) {
                m_job.error = "the picture filters failed";
                return false;
            }
        return PullLayout();
    }

private:
    bool Fail(int err)
    {
        m_job.error =
            "the recording " + m_piece.recording.name + " cannot be decoded: " + AvErrorText(err);
        return false;
    }

    // A decoded picture: kept when it is shown within the share, its time made relative to
    // the share's start (the picture on screen at the start begins the share).
    bool Picture(int k, AVFrame* f)
    {
        Input& in = m_inputs[size_t(k)];
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            ts = f->pts;
        const int64_t us = FromStream(in.info, ts == AV_NOPTS_VALUE ? 0 : ts);
        const int64_t fromUs = m_piece.fromMs * 1000, toUs = m_piece.toMs * 1000;
        // The end is exclusive. For a share from 10 s to 20 s, a picture at 20 s is dropped, while
        // those at 9.98 s and 10.013 s give pictures at 0 and at 13000 microseconds.
        if (us >= toUs) {
            av_frame_free(&f);
            return true;
        }
        // Each camera's boxes are in its own picture: blurred before the layout scales them.
        if (const auto& blur = m_job.request.blur;
            blur &&
            !BlurFrame(f, blur->At(m_piece.recording.name, k, us / 1000, f->width, f->height),
                       m_job.error)) {
            av_frame_free(&f);
            return false;
        }
        // Each picture at or before the start replaces the one kept so far, so the latest wins;
        // one exactly at the start becomes the candidate too. This relies on the decoder giving
        // pictures in the order they are shown.
        if (us <= fromUs) {
            av_frame_free(&in.candidate);
            in.candidate = f;
            return true;
        }
        // The first picture after the start releases the candidate, which has to be queued before
        // it so that times keep rising.
        if (in.candidate) {
            AVFrame* c = in.candidate;
            in.candidate = nullptr;
            if (!Enqueue(k, c, 0)) {
                av_frame_free(&f);
                return false;
            }
        }
        return Enqueue(k, f, us - fromUs);
    }

    // Takes over the frame. Until every used input has one, pictures only pile up in pending:
    // three front pictures wait if the rear camera has given none yet. Afterwards they pass
    // straight through.
    bool Enqueue(int k, AVFrame* f, int64_t relUs)
    {
        f->pts = relUs;
        m_inputs[size_t(k)].pending.push_back(f);
        if (!m_graph.graph) {
            for (int j = 0; j < 2; ++j)
                if (m_used[size_t(j)] && m_inputs[size_t(j)].pending.empty())
                    return true;
            if (!Setup())
                return false;
        }
        for (int j = 0; j < 2; ++j) {
            auto& pending = m_inputs[size_t(j)].pending;
            while (!pending.empty()) {
                AVFrame* p = pending.front();
                pending.pop_front();
                // The source takes the frame's content, so only the empty shell is left to free.
                const int err = av_buffersrc_add_frame(m_graph.src[size_t(j)], p);
                av_frame_free(&p);
                if (err < 0) {
                    m_job.error = "the picture filters failed: " + AvErrorText(err);
                    return false;
                }
            }
        }
        return PullLayout();
    }

    // The queues of all used inputs must hold a picture, since the first of each gives the graph
    // its size and format. The frames are only looked at and stay queued.
    bool Setup()
    {
        std::array<const AVFrame*, 2> first{};
        for (int k = 0; k < 2; ++k)
            if (m_used[size_t(k)])
                first[size_t(k)] = m_inputs[size_t(k)].pending.front();
        return m_graph.Build(m_layout.graph, first, m_job.error);
    }

    bool PullLayout()
    {
        AVFrame* f = av_frame_alloc();
        while (av_buffersink_get_frame(m_graph.sink, f) >= 0) {
            // The layout's times are read as microseconds since the start of the share, so its
            // description must keep the clock of the sources. With fromMs 60000 and relUs 1500000,
            // the position is looked up at 61500 ms of the recording; if the clip is already 30 s
            // long, the picture goes to 31500000.
            const int64_t relUs = std::max<int64_t>(0, f->pts);
            const int64_t atMs = m_piece.fromMs + relUs / 1000;
            const std::string text =
                StampText(m_piece.StartMs() + atMs, FixAt(m_reader.Gps(), atMs));
            const int64_t clipUs = m_job.lengthUs + relUs;
            if (!m_stamper.Push(f, clipUs, text, m_job.error)) {
                av_frame_free(&f);
                return false;
            }
            // The same frame is filled again by the next turn of the loop, so it has to be empty.
            av_frame_unref(f);
            m_job.Progress(clipUs);
        }
        av_frame_free(&f);
        return true;
    }

    // Only references are kept, so the job, piece, reader, stamper and layout must outlive the
    // run.
    Job& m_job;
    const Piece& m_piece;
    const PieceReader& m_reader;
    Stamper& m_stamper;
    const Layout& m_layout;
    std::array<Input, 2> m_inputs;
    std::array<bool, 2> m_used{};
    Graph m_graph;
};

} // namespace

// Returns false on the first failure with the reason in job.error, or when the job is stopped. The
// first piece opens the encoders that the two Finish calls at the end rely on.
bool ExportStamped(Job& job)
{
    const Channels channels = job.request.channels;
    const bool front = channels != Channels::Rear;
    const bool rear = channels != Channels::Front;
    const bool soundWanted = job.request.sound && job.shape.sound;
    // Laid out as if both cameras were there, which gives the size for the whole clip even if the
    // first recording lacks one.
    const Layout layout = LayoutOf(job.shape, channels, true, true, job.request);
    Stamper stamper;
    SoundTrack sound;
    std::vector<uint8_t> bytes;

    for (size_t n = 0; n < job.pieces.size(); ++n) {
        const Piece& piece = job.pieces[n];
        PieceReader reader;
        if (!reader.Open(job, piece, job.error))
            return false;
        const int fs = VideoStream(reader, 0), rs = VideoStream(reader, 1);
        const int as = SoundStream(reader);
        // Done inside the loop because the frame length and the file's metadata come from the
        // first recording. Both streams have to be added before the writer starts.
        if (n == 0) {
            if (!stamper.Open(layout, FrameUs(reader, fs >= 0 && front ? fs : rs),
                              job.request.preset, job.writer, job.error))
                return false;
            if (soundWanted && !sound.Open(int(job.shape.audio.sampleRate),
                                           job.shape.audio.audioChannels, job.writer, job.error))
                return false;
            job.firstMs = piece.StartMs() + piece.fromMs;
            if (!job.writer.Start(StartMetadata(job, reader, piece.fromMs * 1000), job.error))
                return false;
        }
        // A recording of one camera in a clip of both: the other's place is black.
        const Layout pieceLayout =
            LayoutOf(job.shape, channels, piece.hasFront, piece.hasRear, job.request);
        PieceRun run(job, piece, reader, stamper, pieceLayout);
        const bool frontHere = front && piece.hasFront, rearHere = rear && piece.hasRear;
        if ((frontHere && !run.OpenInput(0, fs)) || (rearHere && !run.OpenInput(1, rs)))
            return false;
        const int64_t fromUs = piece.fromMs * 1000, toUs = piece.toMs * 1000;
        const int64_t lengthUs = toUs - fromUs;
        if (soundWanted && !sound.BeginPiece(as >= 0 ? &reader.Streams()[size_t(as)] : nullptr,
                                             fromUs, lengthUs, job.lengthUs, job.error))
            return false;
        const auto& packets = reader.Packets();
        // Says where each packet goes: 0 front decoder, 1 rear decoder, -1 neither. One pass in
        // list order then feeds pictures and sound side by side, and picture packets outside the
        // cut fall through and are skipped.
        std::vector<signed char> input(packets.size(), -1);
        if (frontHere)
            for (size_t i : run.Cut(0).packets)
                input[i] = 0;
        if (rearHere)
            for (size_t i : run.Cut(1).packets)
                input[i] = 1;
        for (size_t i = 0; i < packets.size(); ++i) {
            if (job.Stopped())
                return false;
            const auto& p = packets[i];
            if (input[i] >= 0) {
                // Unlike a sound frame, a picture packet that cannot be read ends the export.
                if (!ReadPacket(reader, i, bytes, job.error) ||
                    !run.Decode(input[i], &bytes, p.pts, p.dts))
                    return false;
                continue;
            }
            if (!soundWanted || p.stream != as)
                continue;
            const auto& info = reader.Streams()[size_t(as)];
            const int64_t atUs = FromStream(info, p.pts);
            // Sound that ends up to 100 ms before the share is still fed, as an AAC frame needs
            // the one before it to decode fully; SoundTrack trims the surplus. For a share from 10
            // s, a frame from 9.900 to 9.921 s is kept and one from 9.870 to 9.891 s is skipped. A
            // packet without a length counts as 1024, the samples in a usual AAC frame.
            if (atUs + FromStream(info, p.duration ? p.duration : 1024) <= fromUs - 100000 ||
                atUs >= toUs)
                continue;
            // A damaged sound frame is left out; the gap is silence.
            std::string damaged;
            if (ReadPacket(reader, i, bytes, damaged) && !sound.Feed(bytes, p.pts, job.error))
                return false;
        }
        if (!run.Finish() || (soundWanted && !sound.EndPiece(job.error)))
            return false;
        // Moves on by the share's nominal length, not by its last picture, so that the next
        // piece's pictures and sound start at the same point. It has to follow run.Finish, which
        // still places pictures relative to the old value.
        job.lengthUs += lengthUs;
        job.track.push_back(
            {piece.recording.name, FixesWithin(reader.Gps(), piece.fromMs, piece.toMs)});
    }
    if (!stamper.Finish(job.error) || (soundWanted && !sound.Finish(job.error)))
        return false;
    return true;
}

} // namespace tovra::clip
