#pragma once
#include <string>

#include "logic/signal_sample.hpp"

namespace vantrel::quest::signals {

// A source of samples for the pipeline.
class ISignalInputSource {
 public:
  virtual ~ISignalInputSource() = default;
  // Human-readable state of the source.
  virtual const std::string& Status() const = 0;
  // Whether the source delivers data.
  virtual bool IsConnected() const = 0;
  virtual void InitializeSource() = 0;
  virtual void ShutdownSource() = 0;
  // The newest sample, if there is one.
  virtual bool TryReadLatest(SignalSample& sample) = 0;
};

}  // namespace vantrel::quest::signals
