/*
 * Tracks the top document and its frames as their relays report starting and ending, and ties each
 * document to the resources and listeners it holds. A new top document first ends every document
 * known so far and releases all resources and listeners; frames only join the list. An admitted
 * frame gets a place while places are free. A refused frame is only remembered, so that `shown`
 * can report one is present. `owner` gates resource creation on `live`.
 */
#include "shell/page/page_session.hpp"

#include <algorithm>
#include <utility>

namespace qev::shell {

std::vector<std::string> PageSession::document_started(const std::string& document, bool top,
                                                       std::string origin, bool admitted) {
  // A repeated start, whether of a live document or a remembered refused frame, changes nothing.
  if (live(document) || refused_frames_.contains(document)) return {};
  if (!top) {
    if (!admitted) {
      // Past the bound, refused frames are no longer recorded by name; the flag keeps `shown`
      // reporting them until the page changes.
      if (refused_frames_.size() < kMaxFrames)
        refused_frames_.insert(document);
      else
        refused_overflow_ = true;
    } else if (frames_.size() < kMaxFrames) {
      // An admitted frame past the bound is not recorded, so `live` is false for it and `owner`
      // refuses it resources.
      frames_.push_back({document, std::move(origin)});
    }
    return {};
  }
  // A new top ends everything, the previous top included.
  std::vector<std::string> ended = end_documents();
  top_ = document;
  top_origin_ = std::move(origin);
  top_admitted_ = admitted;
  return ended;
}

bool PageSession::document_ended(std::string_view document) {
  // A refused frame held no place and nothing to release; its name is dropped, but an overflow
  // flag stays set.
  if (auto refused = refused_frames_.find(document); refused != refused_frames_.end()) {
    refused_frames_.erase(refused);
    return false;
  }
  auto frame = std::find_if(frames_.begin(), frames_.end(),
                            [&](const Frame& f) { return f.document == document; });
  if (frame == frames_.end()) return false;
  // The name is moved out before `erase` invalidates the iterator, then used to release what the
  // frame held.
  std::string ended = std::move(frame->document);
  frames_.erase(frame);
  listeners_.drop_document(ended);
  resources_.release_document(ended);
  return true;
}

std::vector<std::string> PageSession::end_all() {
  return end_documents();
}

std::vector<std::string> PageSession::end_documents() {
  std::vector<std::string> ended;
  for (Frame& frame : frames_) ended.push_back(std::move(frame.document));
  frames_.clear();
  refused_frames_.clear();
  refused_overflow_ = false;
  // `exchange` leaves `top_` empty, so `is_top` is false until the next top starts.
  if (!top_.empty()) ended.push_back(std::exchange(top_, std::string()));
  top_origin_.clear();
  top_admitted_ = false;
  listeners_.drop_all();
  resources_.release_all();
  return ended;
}

model::ShownFrames PageSession::shown() const {
  model::ShownFrames out{
      top_origin_, top_admitted_, {}, refused_overflow_ || !refused_frames_.empty()};
  for (const Frame& frame : frames_) out.admitted_frame_origins.push_back(frame.origin);
  return out;
}

const std::string& PageSession::owner(const std::string& document) const {
  if (!live(document))
    throw OperationError("This page cannot hold resources: its document is gone");
  // Returns the caller's own string, so the reference lives only as long as the argument does.
  return document;
}

bool PageSession::live(std::string_view document) const {
  return is_top(document) || std::any_of(frames_.begin(), frames_.end(),
                                         [&](const Frame& f) { return f.document == document; });
}

}  // namespace qev::shell
