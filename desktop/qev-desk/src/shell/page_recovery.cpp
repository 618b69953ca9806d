/*
 * Each end time is kept in a sliding one-minute window; under three ends, reload, otherwise show
 * the stopped page, or nothing more if it was already showing.
 */
#include "shell/page_recovery.hpp"

namespace qev::shell {

PageRecovery::Step PageRecovery::process_ended(Clock::time_point now, bool stopped_page_shows) {
  while (!ends_.empty() && now - ends_.front() >= kLoopWindow) ends_.pop_front();
  ends_.push_back(now);
  if (ends_.size() < kEndsInALoop) return Step::reload;
  return stopped_page_shows ? Step::nothing_more : Step::show_stopped_page;
}

}  // namespace qev::shell
