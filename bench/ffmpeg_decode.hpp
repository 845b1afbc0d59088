#pragma once
// FFmpeg's own command-line decoder as the yardstick of the movie player's benchmarks, and the
// median that keeps a burst of other load on the machine from moving a figure much.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// Frames per second of `ffmpeg -benchmark ARGUMENTS -f null -` (its last frame count over its
// rtime). `arguments` name the input and any decoding options ("-threads 2 -i 'FILE' -an").
inline double FfmpegDecodeFps(const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -hide_banner -benchmark " + arguments + " -f null - 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run ffmpeg");
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  std::smatch frames, time;
  std::string::const_iterator from = output.cbegin();
  // The progress line is rewritten in place; the last "frame=" is the total.
  for (std::smatch m; std::regex_search(from, output.cend(), m, std::regex(R"(frame=\s*(\d+))")); from = m[0].second)
    frames = m;
  if (frames.empty() || !std::regex_search(output, time, std::regex(R"(rtime=([0-9.]+)s)")))
    throw std::runtime_error("unexpected ffmpeg output: " + output);
  return std::stod(frames[1].str()) / std::stod(time[1].str());
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

}  // namespace bench
