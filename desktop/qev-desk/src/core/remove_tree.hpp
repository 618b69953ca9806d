#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qev::core {

// Removes the entry `name` of the folder open at `parent`, whatever it is,
// never through a link: a file or link is unlinked; a folder is opened
// without following a link, emptied the same way and removed. Folders more
// than `deepest` levels down stay, and so does whatever cannot be removed.
void remove_entry_at(int parent, const std::string& name, int deepest);

// The same for a path (its last component is never followed). True when
// nothing is left at the path.
bool remove_tree(const std::string& path, int deepest);

// Removes, as above, the entries of `folder` whose names `chosen` picks.
void remove_entries_where(const std::string& folder,
                          const std::function<bool(std::string_view)>& chosen, int deepest);

}  // namespace qev::core
