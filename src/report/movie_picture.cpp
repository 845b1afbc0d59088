/*
 * Reads a movie's video stream with FFmpeg, either for its frame size alone or for one decoded
 * picture as tightly packed RGB. Both public functions begin with Open, pick the best video stream
 * and give an empty optional as soon as a step fails. The size comes from the stream's parameters
 * without decoding, while the picture goes through demuxer, decoder and scaler in turn. The closer
 * structs let each early return release the FFmpeg objects made so far.
 */
#include "report/movie_picture.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace vantrel::report {
namespace {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleCloser {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using Input = std::unique_ptr<AVFormatContext, FormatCloser>;

// Opens a local file: a path is given to FFmpeg's file protocol explicitly, so no part of a
// name can select another protocol, and only that protocol is allowed.
Input Open(const std::string& source) {
  const std::string url = source.starts_with("file:") ? source : "file:" + source;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed before
  // the result is looked at, on success and failure alike.
  av_dict_free(&options);
  // A failed open has already freed the context, so there is nothing to hand to Input.
  if (opened < 0) return nullptr;
  Input input(raw);
  // Some containers carry no picture size in their header; this reads ahead into the packets to
  // fill in the stream parameters.
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
  return input;
}

}  // namespace

std::optional<std::pair<int, int>> MovieFrameSize(const std::string& source) {
  const Input input = Open(source);
  if (!input) return std::nullopt;
  const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return std::nullopt;
  const AVCodecParameters* p = input->streams[stream]->codecpar;
  if (p->width <= 0 || p->height <= 0) return std::nullopt;
  return std::pair{p->width, p->height};
}

std::optional<MoviePicture> DecodeMoviePicture(const std::string& source, std::string_view format, int width, int height) {
  const Input input = Open(source);
  if (!input) return std::nullopt;
  const AVCodec* codec = nullptr;
  // Asking for the codec as well limits the choice to streams that FFmpeg has a decoder for.
  const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return std::nullopt;
  std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), input->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return std::nullopt;
  std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
  bool decoded = false;
  // A decoder may want several packets before it gives its first picture; until then receive
  // returns a negative code and the loop reads on. Each packet is unreferenced, also those of
  // other streams, before the next read reuses it.
  while (!decoded && av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
      decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
    av_packet_unref(packet.get());
  }
  if (!decoded) {
    // A very short movie can end while its only picture is still held back; the null packet makes
    // the decoder release it.
    avcodec_send_packet(decoder.get(), nullptr);  // drain what the decoder holds
    decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
  }
  if (!decoded || frame->width <= 0 || frame->height <= 0) return std::nullopt;

  // One eye of a packed stereo picture: the left half side by side, the top half top and bottom.
  const bool sideBySide = format.ends_with("_sbs");
  const bool topBottom = format.ends_with("_tb");
  // Only the size given to the scaler is halved. The data pointers still start at the top left and
  // the line sizes still span the full frame, so a 3840 wide side-by-side frame yields its left
  // 1920 columns.
  const int sourceWidth = sideBySide ? frame->width / 2 : frame->width;
  const int sourceHeight = topBottom ? frame->height / 2 : frame->height;
  // The picture is stretched to width x height without keeping its proportions. Area averaging
  // takes in all source pixels when shrinking.
  std::unique_ptr<SwsContext, ScaleCloser> scale(sws_getContext(sourceWidth, sourceHeight,
                                                                static_cast<AVPixelFormat>(frame->format), width, height,
                                                                AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
  if (!scale) return std::nullopt;
  MoviePicture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint8_t* destination[1] = {picture.rgb.data()};
  const int destinationStride[1] = {width * 3};
  // sws_scale returns the number of rows written, so anything but the full height counts as
  // failure.
  if (sws_scale(scale.get(), frame->data, frame->linesize, 0, sourceHeight, destination, destinationStride) != height)
    return std::nullopt;
  return picture;
}

}  // namespace vantrel::report
