#include "vorn/core/object.hpp"

namespace vorn {

Object::Object(std::string name)
    : name_(std::move(name)), lifetime_(std::make_shared<Lifetime>(Lifetime{this})) {}

Object::~Object() { lifetime_->object = nullptr; }

}  // namespace vorn
