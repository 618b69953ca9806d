/*
 * Tests the update job kept in `UpdateState`. `start_job` refuses to replace a running job.
 * `job_push` sets phase and progress and appends one line to a log that keeps only its newest 4000
 * bytes without splitting a UTF-8 character. `job_ok` and `job_fail` end a job. A holder that
 * throws inside `with` breaks the lock; after that, every read answers the start-up status and
 * every write is dropped.
 */
#include "update/job.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/text.hpp"

namespace {

using namespace qev::update;

// The status of a state that has never run a job; a broken lock answers the same text.
constexpr char kStartUp[] =
    R"({"running":false,"phase":"","progress":0,"logTail":"","error":null,"done":false,"success":false})";

// Throws from inside `state.with`, which the last tests rely on to leave the lock broken.
void break_lock(UpdateState& state) {
  EXPECT_THROW(state.with([](UpdateJob&) { throw std::runtime_error("holder failed"); }),
               std::runtime_error);
}

TEST(UpdateJob, StatusBeforeAnyJobIsTheStartUpStatus) {
  UpdateState state;
  EXPECT_EQ(update_job_status(state), kStartUp);
}

TEST(UpdateJob, AJobThatEndsWellReadsBackInKeyOrder) {
  UpdateState state;
  // `free` means no job was running, so this one started and is now running.
  ASSERT_EQ(start_job(state, "starting", 4), JobGate::free);
  EXPECT_EQ(
      update_job_status(state),
      R"({"running":true,"phase":"starting","progress":4,"logTail":"","error":null,"done":false,"success":false})");
  // Each pushed message lands in `logTail` followed by "\n".
  job_push(state, "starting", 4, "Checking the update feed…");
  job_push(state, "done", 100, "Already on 0.1.7.");
  job_ok(state);
  EXPECT_EQ(
      update_job_status(state),
      R"({"running":false,"phase":"done","progress":100,"logTail":"Checking the update feed…\nAlready on 0.1.7.\n","error":null,"done":true,"success":true})");
}

TEST(UpdateJob, AFailureKeepsProgressAndLeavesTheMessageOutOfTheLog) {
  UpdateState state;
  start_job(state, "starting", 4);
  job_push(state, "fetch", 12, "Downloading KELVO Desk 0.1.8…");
  // The failure message goes to `error` only; phase becomes "failed" while progress stays at the
  // last pushed 12.
  job_fail(state, "Could not download the update.");
  auto status = job_status(state);
  EXPECT_EQ(status.phase, "failed");
  EXPECT_EQ(status.progress, 12);
  EXPECT_EQ(status.error, "Could not download the update.");
  EXPECT_EQ(status.log, "Downloading KELVO Desk 0.1.8…\n");
  EXPECT_TRUE(status.done);
  EXPECT_FALSE(status.running);
  EXPECT_FALSE(status.success);
  EXPECT_EQ(
      status_json(status),
      R"({"running":false,"phase":"failed","progress":12,"logTail":"Downloading KELVO Desk 0.1.8…\n","error":"Could not download the update.","done":true,"success":false})");
}

TEST(UpdateJob, TheLogKeepsTheNewest4000Bytes) {
  UpdateState state;
  // A push needs no started job; 3999 bytes plus the line end fill the 4000-byte log exactly.
  job_push(state, "x", 1, std::string(3999, 'a'));
  job_push(state, "x", 1, "0123456789");
  auto log = job_status(state).log;
  EXPECT_EQ(log.size(), 4000u);
  // 4011 bytes were pushed: the first 11 go.
  EXPECT_TRUE(log == std::string(3988, 'a') + "\n0123456789\n");
}

TEST(UpdateJob, TheCutNeverSplitsACharacter) {
  // "…" is three bytes: 1400 of them, "x" and the line end make 4202 bytes,
  // so the last 4000 would start one byte into a character. The cut moves on
  // to the next whole one, leaving 3998.
  UpdateState state;
  std::string ellipses;
  for (int i = 0; i < 1400; ++i) ellipses += "…";
  job_push(state, "x", 1, ellipses + "x");
  auto log = job_status(state).log;
  // 4202 − 4000 leaves 202 bytes to drop, which is 67 whole characters and one byte. The cut skips
  // the rest of that character, dropping 204 and keeping 3998.
  EXPECT_EQ(log.size(), 3998u);
  EXPECT_TRUE(qev::text::is_valid_utf8(log));
  EXPECT_TRUE(log.starts_with("…"));
  EXPECT_TRUE(log.ends_with("……x\n"));
}

TEST(UpdateJob, AnEmptyLineChangesOnlyPhaseAndProgress) {
  UpdateState state;
  job_push(state, "fetch", 12, "line");
  // An empty message adds no line, not even a line end.
  job_push(state, "verify", 62, "");
  auto status = job_status(state);
  EXPECT_EQ(status.phase, "verify");
  EXPECT_EQ(status.progress, 62);
  EXPECT_EQ(status.log, "line\n");
}

TEST(UpdateJob, AResetClearsThePreviousJob) {
  UpdateState state;
  start_job(state, "starting", 4);
  job_push(state, "fetch", 12, "old line");
  job_fail(state, "old failure");
  // A failed, finished job no longer counts as running.
  ASSERT_EQ(running_test(state), JobGate::free);
  // Starting again clears the old log and error and sets `running`, with the new phase and
  // progress.
  ASSERT_EQ(start_job(state, "install", 86), JobGate::free);
  auto status = job_status(state);
  EXPECT_EQ(status.phase, "install");
  EXPECT_EQ(status.progress, 86);
  EXPECT_EQ(status.log, "");
  EXPECT_EQ(status.error, std::nullopt);
  EXPECT_TRUE(status.running);
  EXPECT_FALSE(status.done);
}

TEST(UpdateJob, ARunningJobIsNeitherResetNorReplaced) {
  UpdateState state;
  start_job(state, "starting", 4);
  job_push(state, "fetch", 12, "Downloading KELVO Desk 0.1.8…");
  // Asking only reports the gate; the refused `start_job` below leaves phase and log as they were.
  EXPECT_EQ(running_test(state), JobGate::running);
  EXPECT_EQ(start_job(state, "install", 86), JobGate::running);
  auto status = job_status(state);
  EXPECT_EQ(status.phase, "fetch");
  EXPECT_EQ(status.log, "Downloading KELVO Desk 0.1.8…\n");
}

TEST(UpdateJob, ABrokenLockAnswersStartUpValuesAndIgnoresWrites) {
  UpdateState state;
  start_job(state, "starting", 4);
  job_push(state, "fetch", 12, "line");
  // From here on, the push, `ok` and `fail` calls below are all ignored.
  break_lock(state);
  job_push(state, "verify", 62, "more");
  job_ok(state);
  job_fail(state, "failure");
  EXPECT_EQ(update_job_status(state), kStartUp);
  EXPECT_EQ(running_test(state), JobGate::lock_broken);
  EXPECT_EQ(start_job(state, "install", 86), JobGate::lock_broken);
}

TEST(UpdateJob, InvalidTextInAMessageIsShownAsReplacementCharacters) {
  UpdateState state;
  // The invalid byte comes back as EF BF BD, the UTF-8 form of U+FFFD, even with no job started.
  job_fail(state, "bad \xff byte");
  EXPECT_NE(update_job_status(state).find("\"error\":\"bad \xEF\xBF\xBD byte\""),
            std::string::npos);
}

}  // namespace
