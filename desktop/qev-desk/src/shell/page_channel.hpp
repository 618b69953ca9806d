#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "model/page_call.hpp"
#include "shell/main_queue.hpp"
#include "shell/shell.hpp"

namespace qev::shell {

class BaseShell;

// The engine's way back to one call in the page. Created, used and destroyed
// on the main thread only.
class Delivery {
 public:
  virtual ~Delivery() = default;
  virtual void deliver(const std::string& answer_text) = 0;
};

// Answers one page call exactly once, from any thread: at once on the main
// thread, through the main queue from any other; later answers are dropped. A
// reply that goes away unanswered rejects the call rather than leave it
// pending in the page. The engine's objects are released on the main thread.
class PageReply final : public Responder {
 public:
  PageReply(std::shared_ptr<MainQueue> queue, std::shared_ptr<Delivery> delivery);
  ~PageReply() override;

  void resolve(std::string result_json) override;
  void reject(std::string message) override;

 private:
  void answer(std::string text);

  const std::shared_ptr<MainQueue> queue_;
  std::shared_ptr<Delivery> delivery_;
  std::atomic<bool> answered_{false};
};

inline constexpr char kUnansweredCall[] = "The call ended without an answer.";

// Main thread. Routes a call read from the engine's message (nullopt: it could
// not be read) that came from a frame whose security origin the engine gives
// as `engine_origin`; whatever origin the message itself names is ignored.
// Refused calls, shell operations, page commands, and "not found" for the rest.
void route_call(BaseShell& shell, std::optional<model::PageCall> call, std::string engine_origin,
                std::shared_ptr<Responder> responder);

}  // namespace qev::shell
