#pragma once
// A notification with any number of handlers. Handlers may subscribe or unsubscribe others
// (or themselves) while it is being raised; one removed during a raise is not called again.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vorn {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token Subscribe(Handler handler) {
    handlers_.push_back({nextToken_, std::move(handler)});
    return nextToken_++;
  }
  void Unsubscribe(Token token) {
    for (auto& entry : handlers_)
      if (entry.token == token) entry.handler = nullptr;
    if (raising_ == 0) Compact();
  }
  void Clear() {
    for (auto& entry : handlers_) entry.handler = nullptr;
    if (raising_ == 0) Compact();
  }
  bool empty() const {
    for (const auto& entry : handlers_)
      if (entry.handler) return false;
    return true;
  }

  void Raise(Args... args) {
    ++raising_;
    // Handlers added while raising wait for the next raise.
    const size_t count = handlers_.size();
    for (size_t i = 0; i < count; ++i)
      if (handlers_[i].handler) handlers_[i].handler(args...);
    if (--raising_ == 0) Compact();
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };
  void Compact() {
    std::erase_if(handlers_, [](const Entry& e) { return !e.handler; });
  }

  std::vector<Entry> handlers_;
  Token nextToken_ = 1;
  int raising_ = 0;
};

}  // namespace vorn
