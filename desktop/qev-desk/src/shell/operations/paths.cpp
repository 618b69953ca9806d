/*
 * Registers the path operations a page can call, each a handler that reads its arguments and
 * returns a JSON answer. The plain lexical operations go through on_path, which hands one "path"
 * text and the full arguments to its work. path.resolve_directory maps a named folder through the
 * shell's folder environment and can join a relative path inside it. path.resolve anchors its
 * paths at the process's current folder. Refusals are OperationError messages meant for the page.
 */
#include <filesystem>
#include <system_error>

#include "core/paths.hpp"
#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {
namespace {

using nlohmann::json;

// Lexical work on the text a page gives: nothing here touches a file.
Operation on_path(std::function<json(const std::string&, const OperationArgs&)> work) {
  // The work is moved into the handler, so each table entry owns its copy; it gets all the
  // arguments too, so an entry like basename can read extra keys such as "ext".
  return answer_now([work = std::move(work)](OperationRequest& request) {
    return work(request.args.text("path"), request.args);
  });
}

// An unknown "directory" name throws with the list of accepted names instead of falling back to
// any folder.
paths::Folder folder(const OperationArgs& args) {
  auto named = paths::folder_named(args.text("directory"));
  if (!named)
    throw OperationError(
        "Unknown folder: expected home, app_data, app_config, app_cache, app_log, temp, "
        "documents, downloads, desktop or pictures");
  return *named;
}

// This is the base for relative paths in path.resolve. If current_path fails, the error code is
// set and "/" is used instead of throwing.
std::string current_folder() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string("/") : here.string();
}

}  // namespace

void add_path_operations(OperationTable& table) {
  table.emplace("path.resolve_directory", answer_now([](OperationRequest& request) {
                  paths::FolderEnvironment env = request.shell.folder_environment();
                  paths::Folder which = folder(request.args);
                  auto relative = request.args.optional_text("path");
                  // With "path" the relative path is resolved inside the folder; without it the
                  // folder itself is the answer.
                  auto found = relative ? paths::resolve_in_folder(which, *relative, env)
                                        : paths::standard_folder(which, env);
                  // This tells the two failures apart: the folder resolves on its own but not with
                  // the path, so it is the `path` argument that was refused.
                  if (!found && relative && paths::standard_folder(which, env))
                    throw OperationError(
                        "Invalid argument `path`: a relative path that stays inside the folder");
                  // Here the folder has no location in this environment, whether or not a path was
                  // given.
                  if (!found) throw OperationError("This folder is not known on this computer");
                  return json(*found);
                }));
  table.emplace("path.resolve", answer_now([](OperationRequest& request) {
                  return json(paths::resolve(request.args.texts("paths"), current_folder()));
                }));
  table.emplace("path.join", answer_now([](OperationRequest& request) {
                  return json(paths::join(request.args.texts("paths")));
                }));
  table.emplace("path.normalize", on_path([](const std::string& path, const OperationArgs&) {
                  return json(paths::normalize(path));
                }));
  table.emplace("path.dirname", on_path([](const std::string& path, const OperationArgs&) {
                  return json(paths::dirname(path));
                }));
  table.emplace("path.basename", on_path([](const std::string& path, const OperationArgs& args) {
                  // A missing "ext" becomes the empty string.
                  return json(paths::basename(path, args.optional_text("ext").value_or("")));
                }));
  table.emplace("path.extname", on_path([](const std::string& path, const OperationArgs&) {
                  return json(paths::extname(path));
                }));
  table.emplace("path.is_absolute", on_path([](const std::string& path, const OperationArgs&) {
                  return json(paths::is_absolute(path));
                }));
}

}  // namespace qev::shell
