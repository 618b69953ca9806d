#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "update/context.hpp"
#include "update/job.hpp"

namespace qev::update {

// The answer of a page command: a result or a rejection.
// The answer as compact JSON, or the rejection message as plain text (sent
// to the page as a JSON string).
using CommandResult = Result<std::string>;

// Runs the update on a thread of its own and answers the job status taken just
// after it started. Rejects outside an application package and while a job
// runs. The thread keeps `state` alive until it ends.
CommandResult start_feed_update(std::shared_ptr<UpdateState> state, UpdateContext context);

// Shows the native folder picker and waits for the user: the chosen path, or
// nothing when cancelled or not a local path. Supplied by the shell.
using FolderPicker = std::function<std::optional<std::string>()>;

inline constexpr char kPickerTitle[] = "Choose KELVO Desk.app";

// Installs a package the user picks. Answers a JSON string. A job started
// while the picker was open wins: the install then refuses with "Update
// already running" after the pick and touches nothing.
CommandResult install_app_from_disk(UpdateState& state, const InstallContext& context,
                                    const FolderPicker& pick);

}  // namespace qev::update
