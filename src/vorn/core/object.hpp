#pragma once
// Every engine object (node, component, material, texture, mesh, ...) derives from Object.
// Its owner keeps it in a unique_ptr; everyone else keeps a Handle, which reads as absent
// (null) once the object has been destroyed, so nothing dangles.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace vorn {

class Object;

// Shared between an object and the handles to it; outlives the object.
struct Lifetime {
  Object* object = nullptr;
};

class Object {
 public:
  explicit Object(std::string name = {});
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::shared_ptr<Lifetime>& lifetime() const { return lifetime_; }

 private:
  std::string name_;
  std::shared_ptr<Lifetime> lifetime_;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) : lifetime_(object ? object->lifetime() : nullptr), object_(object) {}
  Handle(T& object) : Handle(&object) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.get())) {}

  T* get() const { return lifetime_ && lifetime_->object ? object_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Two handles are equal when they name the same live object, or are both absent.
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }
  void reset() { *this = Handle(); }

 private:
  std::shared_ptr<Lifetime> lifetime_;
  T* object_ = nullptr;
};

}  // namespace vorn
