#include "vorn/core/services.hpp"

#include <utility>

namespace vorn {

ServiceRegistration::ServiceRegistration(ServiceRegistration&& other) noexcept
    : table_(std::move(other.table_)), type_(other.type_), id_(std::exchange(other.id_, 0)) {}

ServiceRegistration& ServiceRegistration::operator=(ServiceRegistration&& other) noexcept {
  if (this != &other) {
    Withdraw();
    table_ = std::move(other.table_);
    type_ = other.type_;
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ServiceRegistration::Withdraw() {
  if (id_ == 0) return;
  if (auto table = table_.lock()) {
    auto it = table->entries.find(std::type_index(*type_));
    if (it != table->entries.end() && it->second.registration == id_) table->entries.erase(it);
  }
  table_.reset();
  id_ = 0;
}

}  // namespace vorn
