#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_listeners.hpp"
#include "shell/page_resources.hpp"

namespace qev::shell {

// The documents of the window's pages, as their relays announce themselves at
// document start, and what each holds. A new top document means the page
// changed: every other document is gone with it, and so is all they held.
// Main thread.
class PageSession {
 public:
  // Frames beyond this many since the top document started hold nothing.
  static constexpr std::size_t kMaxFrames = 64;

  // The documents that ended because of this one, with their resources and
  // listeners already released.
  std::vector<std::string> document_started(const std::string& document, bool top);
  // The window is gone: every document with it.
  std::vector<std::string> end_all();

  bool live(std::string_view document) const;
  // The document, when it may hold resources; OperationError when it cannot
  // (gone, or a frame past the bound).
  const std::string& owner(const std::string& document) const;
  bool is_top(std::string_view document) const { return !top_.empty() && document == top_; }

  PageResources& resources() { return resources_; }
  PageListeners& listeners() { return listeners_; }

 private:
  std::vector<std::string> end_documents();

  std::string top_;
  std::vector<std::string> frames_;
  PageResources resources_;
  PageListeners listeners_;
};

}  // namespace qev::shell
