#include "report/movie_picture.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

#include "telemetry/telemetry_hash.hpp"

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

// Device addresses under which the desktop host finds `relative` (a path below the data
// directory).
std::vector<std::string> Addresses(const std::filesystem::path& relative, const std::string& package) {
  const std::string rel = relative.generic_string();
  std::vector<std::string> out;
  if (rel.starts_with("sdcard/")) {
    const std::string tail = rel.substr(7);
    for (const char* root : {"/sdcard/", "/storage/emulated/0/", "/storage/self/primary/"}) {
      out.push_back(root + tail);
      out.push_back(std::string("file://") + root + tail);
    }
  } else if (rel.starts_with("files/") && !package.empty()) {
    const std::string tail = rel.substr(6);
    out.push_back("/data/user/0/" + package + "/files/" + tail);
    out.push_back("/data/data/" + package + "/files/" + tail);
  }
  return out;
}

}  // namespace

std::optional<MoviePicture> DecodeMoviePicture(const std::filesystem::path& file, const std::string& layout, int width,
                                               int height) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return std::nullopt;
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return std::nullopt;
  std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return std::nullopt;
  std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
  bool decoded = false;
  while (!decoded && av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
      decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
    av_packet_unref(packet.get());
  }
  if (!decoded) {
    avcodec_send_packet(decoder.get(), nullptr);  // drain what the decoder holds
    decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
  }
  if (!decoded || frame->width <= 0 || frame->height <= 0) return std::nullopt;

  // One eye of a packed stereo picture: the left half side by side, the top half top and bottom.
  const bool topBottom = layout == "_tb" || (layout.empty() && frame->width == frame->height);
  const bool sideBySide = layout == "_sbs";
  const int sourceWidth = sideBySide ? frame->width / 2 : frame->width;
  const int sourceHeight = topBottom ? frame->height / 2 : frame->height;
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
  if (sws_scale(scale.get(), frame->data, frame->linesize, 0, sourceHeight, destination, destinationStride) != height)
    return std::nullopt;
  return picture;
}

std::optional<MoviePicture> FindMoviePicture(const std::filesystem::path& dataDirectory, const std::string& package,
                                             const std::string& mainHash, const std::string& layout, int width,
                                             int height) {
  if (mainHash.empty()) return std::nullopt;
  std::error_code ec;
  for (const char* part : {"sdcard", "files"}) {
    for (auto it = std::filesystem::recursive_directory_iterator(dataDirectory / part, ec);
         !ec && it != std::filesystem::end(it); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      for (const std::string& address : Addresses(it->path().lexically_relative(dataDirectory), package)) {
        if (TelemetryHash(address) != mainHash) continue;
        auto picture = DecodeMoviePicture(it->path(), layout, width, height);
        if (picture) picture->address = address;
        return picture;
      }
    }
  }
  return std::nullopt;
}

}  // namespace vantrel::report
