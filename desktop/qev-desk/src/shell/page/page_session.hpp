#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/native_ui.hpp"
#include "shell/page/page_listeners.hpp"
#include "shell/page/page_resources.hpp"

namespace qev::shell {

// The documents of the window's pages, as their relays announce themselves at
// document start and as they end, and what each holds. A new top document
// means the page changed: every other document is gone with it, and so is
// all they held. Frames of a refused origin are only counted as present: they
// take no place among the frames that may hold resources. Main thread.
class PageSession {
 public:
  // Frames beyond this many at once hold nothing; refused frames beyond this
  // many count as present until the page changes.
  static constexpr std::size_t kMaxFrames = 64;

  // The documents that ended because of this one, with their resources and
  // listeners already released.
  std::vector<std::string> document_started(const std::string& document, bool top,
                                            std::string origin = {}, bool admitted = true);
  // A frame's document ended (the top one ends only with the next): what it
  // held goes, and its place is free again. False when it held no place.
  bool document_ended(std::string_view document);
  // The window is gone: every document with it.
  std::vector<std::string> end_all();

  bool live(std::string_view document) const;
  // The document, when it may hold resources; OperationError when it cannot
  // (gone, or a frame past the bound).
  const std::string& owner(const std::string& document) const;
  bool is_top(std::string_view document) const { return !top_.empty() && document == top_; }
  // The frames shown now, for the native UI a page may raise.
  model::ShownFrames shown() const;

  PageResources& resources() { return resources_; }
  PageListeners& listeners() { return listeners_; }

 private:
  std::vector<std::string> end_documents();

  std::string top_, top_origin_;
  bool top_admitted_ = false;
  struct Frame {
    std::string document, origin;
  };
  std::vector<Frame> frames_;  // in the order they started
  std::set<std::string, std::less<>> refused_frames_;
  bool refused_overflow_ = false;
  PageResources resources_;
  PageListeners listeners_;
};

}  // namespace qev::shell
