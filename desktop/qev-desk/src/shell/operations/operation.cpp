/*
 * Helpers shared by operations: finding the owner of the calling document, turning a reader into
 * an operation that answers at once, and shaping numbers for JSON.
 */
#include "shell/operations/operation.hpp"

#include <cmath>

#include "shell/base_shell.hpp"

namespace qev::shell {

const std::string& OperationRequest::owner() const {
  return shell.session().owner(call.document);
}

Operation answer_now(std::function<nlohmann::json(OperationRequest&)> read) {
  return [read = std::move(read)](OperationRequest& request) {
    request.responder->resolve(json_text(read(request)));
  };
}

Operation on_window(std::function<nlohmann::json(WindowControls&)> read) {
  return answer_now([read = std::move(read)](OperationRequest& request) {
    WindowControls& window = request.shell.window_controls();
    return window.exists() ? read(window) : nlohmann::json();
  });
}

nlohmann::json number(double value) {
  // 3.0 becomes the integer 3 while 2.5 stays a double. NaN never equals its rounding, so it also
  // stays a double.
  double whole = std::round(value);
  return whole == value ? nlohmann::json(static_cast<long long>(whole)) : nlohmann::json(value);
}

}  // namespace qev::shell
