#include "model/page_call.hpp"

#include <nlohmann/json.hpp>

#include "core/json_text.hpp"

namespace qev::model {

std::optional<PageCall> read_page_call(std::string_view message) {
  if (message.size() > kMaxCallBytes) return std::nullopt;
  auto doc = nlohmann::json::parse(message, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  auto field = [&](const char* key) -> std::optional<std::string> {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto origin = field("origin"), document = field("document");
  auto top = doc.find("top");
  if (!origin || !document || document->empty() || top == doc.end() || !top->is_boolean())
    return std::nullopt;
  if (auto start = doc.find("start"); start != doc.end()) {
    if (*start != true) return std::nullopt;
    return PageCall{std::move(*origin), "", "", std::move(*document), top->get<bool>(), true};
  }
  if (auto end = doc.find("end"); end != doc.end()) {
    if (*end != true) return std::nullopt;
    return PageCall{std::move(*origin), "",    "",  std::move(*document),
                    top->get<bool>(),   false, true};
  }
  auto name = field("name"), args = field("args");
  if (!name || !args || name->empty()) return std::nullopt;
  bool gesture = false;
  if (auto made = doc.find("gesture"); made != doc.end()) {
    if (!made->is_boolean()) return std::nullopt;
    gesture = made->get<bool>();
  }
  return PageCall{std::move(*origin),
                  std::move(*name),
                  std::move(*args),
                  std::move(*document),
                  top->get<bool>(),
                  false,
                  false,
                  gesture};
}

std::string result_answer(std::string_view result_json) {
  return "1" + std::string(result_json);
}

std::string rejection_answer(std::string_view message) {
  return "0" + json_string(message);
}

}  // namespace qev::model
