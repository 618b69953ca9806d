#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace qev::app {

// Shared records looked up by their type. Filled during start-up, before any
// other thread exists; read-only afterwards.
class Records {
 public:
  template <class T>
  void manage(std::shared_ptr<T> record) {
    records_[std::type_index(typeid(T))] = std::move(record);
  }

  template <class T>
  T* get() const {
    return shared<T>().get();
  }

  template <class T>
  std::shared_ptr<T> shared() const {
    auto it = records_.find(std::type_index(typeid(T)));
    return it == records_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> records_;
};

}  // namespace qev::app
