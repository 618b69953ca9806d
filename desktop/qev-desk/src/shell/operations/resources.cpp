/*
 * Adds resources.close, which closes the resource named by the request within the calling document
 * and answers null.
 */
#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {

void add_resource_operations(OperationTable& table) {
  table.emplace("resources.close", answer_now([](OperationRequest& request) {
                  request.shell.session().resources().close(request.call.document,
                                                            request.args.resource());
                  return nlohmann::json();
                }));
}

}  // namespace qev::shell
