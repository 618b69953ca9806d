/*
 * Tracks the live top document and its frames. A new top document ends the previous ones and
 * releases every listener and resource they held.
 */
#include "shell/page_session.hpp"

#include <algorithm>
#include <utility>

namespace qev::shell {

std::vector<std::string> PageSession::document_started(const std::string& document, bool top) {
  // A document that was already announced is not added twice.
  if (live(document)) return {};
  if (!top) {
    // Frames past the bound are not recorded, so live() and owner() refuse them.
    if (frames_.size() < kMaxFrames) frames_.push_back(document);
    return {};
  }
  std::vector<std::string> ended = end_documents();
  top_ = document;
  return ended;
}

std::vector<std::string> PageSession::end_all() {
  return end_documents();
}

std::vector<std::string> PageSession::end_documents() {
  std::vector<std::string> ended = std::move(frames_);
  frames_.clear();
  // The top document is listed last, after its frames.
  if (!top_.empty()) ended.push_back(std::exchange(top_, std::string()));
  listeners_.drop_all();
  resources_.release_all();
  return ended;
}

const std::string& PageSession::owner(const std::string& document) const {
  if (!live(document))
    throw OperationError("This page cannot hold resources: its document is gone");
  return document;
}

bool PageSession::live(std::string_view document) const {
  return is_top(document) || std::find(frames_.begin(), frames_.end(), document) != frames_.end();
}

}  // namespace qev::shell
