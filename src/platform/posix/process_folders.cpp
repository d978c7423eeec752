// Folders that belong to one process by name, made fresh and swept once their
// process has ended.
#include "platform/halves.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool create_new_folder(const Path& folder) {
    return ::mkdir(folder.c_str(), 0700) == 0;
}

void remove_folders_of_ended_processes(const Path& parent, const ProcessFolderName& shape) {
    DIR* listing = ::opendir(parent.c_str());
    if (listing == nullptr)
        return;
    std::vector<Path> ended;
    while (const dirent* entry = ::readdir(listing)) {
        const auto id = process_id_in_folder_name(entry->d_name, shape);
        if (!id || *id == process_id())
            continue;
        // A running process, or one of another user that cannot be asked.
        if (::kill(pid_t(*id), 0) == 0 || errno != ESRCH)
            continue;
        // A real folder of this user: a link or someone else's folder in a
        // shared temporary folder stays.
        struct stat info;
        const Path path = parent / Path(entry->d_name);
        if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_uid == ::geteuid())
            ended.push_back(path);
    }
    ::closedir(listing);
    const half::OwnFolder own;
    for (const Path& folder : ended)
        if (!own.is(file_identity(folder)))
            delete_tree(folder);
}

} // namespace platform
