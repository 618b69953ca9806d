#include "model/dialog_request.hpp"

#include <nlohmann/json.hpp>

namespace qev::model {
namespace {

using nlohmann::json;

std::optional<std::string> text_field(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

DialogRequest read_dialog_request(std::string_view args_json) {
  json args = json::parse(args_json, nullptr, false);
  DialogRequest request;
  request.message = text_field(args, "message").value_or("");
  if (args.is_object()) {
    auto options = args.find("options");
    if (options != args.end()) {
      request.title = text_field(*options, "title");
      request.buttons = text_field(*options, "buttons");
    }
  }
  return request;
}

}  // namespace qev::model
