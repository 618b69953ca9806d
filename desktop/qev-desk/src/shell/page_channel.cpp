#include "shell/page_channel.hpp"

#include "model/permissions.hpp"
#include "shell/base_shell.hpp"
#include "shell/operations/operations.hpp"

namespace qev::shell {

PageReply::PageReply(std::shared_ptr<MainQueue> queue, std::shared_ptr<Delivery> delivery)
    : queue_(std::move(queue)), delivery_(std::move(delivery)) {}

PageReply::~PageReply() {
  if (!answered_) reject(kUnansweredCall);
  // The last owner may be a worker: let the main thread drop the engine's objects.
  if (queue_->on_main_thread()) return;
  queue_->post([delivery = std::move(delivery_)] {});
}

void PageReply::resolve(std::string result_json) {
  answer(model::result_answer(result_json));
}

void PageReply::reject(std::string message) {
  answer(model::rejection_answer(message));
}

void PageReply::answer(std::string text) {
  if (answered_.exchange(true)) return;
  if (queue_->on_main_thread()) {
    delivery_->deliver(text);
    return;
  }
  // The queued work holds the delivery: this reply may be gone by then. Once
  // the event loop has ended the answer has nowhere to go.
  queue_->post([delivery = delivery_, text = std::move(text)] { delivery->deliver(text); });
}

void route_call(BaseShell& shell, std::optional<model::PageCall> call, std::string engine_origin,
                std::shared_ptr<Responder> responder) {
  if (!call) {
    responder->reject("Invalid call");
    return;
  }
  call->origin = std::move(engine_origin);
  // The channel belongs to the main window's web view alone.
  const Config& config = shell.config();
  const std::string& label = config.window.label;
  if (call->document_start) {
    bool admitted = acl::admits_page(config.permissions, label, call->origin);
    shell.document_started(call->document, call->top, call->origin, admitted);
    responder->resolve("null");
    return;
  }
  if (call->document_end) {
    shell.document_ended(call->document);
    responder->resolve("null");
    return;
  }
  auto grant = acl::decide(config.permissions, label, call->origin, call->name);
  if (!grant) {
    responder->reject(grant.error());
    return;
  }
  if (*grant == acl::Grant::operation) {
    run_operation(shell, *call, std::move(responder));
    return;
  }
  CommandHandler* handler = shell.handlers().command.get();
  if (!handler || !handler->handle(Call{call->name, call->args, label, responder}))
    responder->reject("Command " + call->name + " not found");
}

}  // namespace qev::shell
