#pragma once
// Platform services (the headset, the Android host, audio, video backends) provided by the code
// that assembles a run, looked up by interface type by the components. This is how a feature
// reaches a platform without knowing which backend is behind it. A service is provided for as
// long as the registration Provide hands back lives; implementations never register themselves.
#include <cstdint>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace vorn {

namespace detail {
struct ServiceTable {
  struct Entry {
    void* service;
    std::uint64_t registration;  // which Provide put it there
  };
  std::unordered_map<std::type_index, Entry> entries;
  std::uint64_t lastRegistration = 0;
};
}  // namespace detail

// Keeps one service provided; withdraws it when destroyed, unless another service has been
// provided for the same interface since. Move-only. Outliving the registry is harmless, so the
// order in which a run's parts are torn down does not matter.
class ServiceRegistration {
 public:
  ServiceRegistration() = default;
  ServiceRegistration(ServiceRegistration&& other) noexcept;
  ServiceRegistration& operator=(ServiceRegistration&& other) noexcept;
  ~ServiceRegistration() { Withdraw(); }

  void Withdraw();

 private:
  friend class Services;
  ServiceRegistration(std::weak_ptr<detail::ServiceTable> table, const std::type_info& type, std::uint64_t id)
      : table_(std::move(table)), type_(&type), id_(id) {}

  std::weak_ptr<detail::ServiceTable> table_;
  const std::type_info* type_ = nullptr;
  std::uint64_t id_ = 0;  // 0: holds nothing
};

class Services {
 public:
  // `service` replaces whatever was provided for Interface, until the registration goes.
  template <class Interface>
  [[nodiscard]] ServiceRegistration Provide(Interface& service) {
    const std::uint64_t id = ++table_->lastRegistration;
    table_->entries[std::type_index(typeid(Interface))] = {static_cast<void*>(&service), id};
    return ServiceRegistration(table_, typeid(Interface), id);
  }
  // Null when nothing is provided.
  template <class Interface>
  Interface* Get() const {
    auto it = table_->entries.find(std::type_index(typeid(Interface)));
    return it == table_->entries.end() ? nullptr : static_cast<Interface*>(it->second.service);
  }

 private:
  std::shared_ptr<detail::ServiceTable> table_ = std::make_shared<detail::ServiceTable>();
};

}  // namespace vorn
