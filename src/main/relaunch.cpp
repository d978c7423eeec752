#include "main/relaunch.h"

#include "engine/names.h"
#include "text/text.h"

#include <string>
#include <utility>

namespace entry {

bool is_product_executable_name(std::string_view file_name) {
    return text::equal_ignoring_ascii_case(file_name, names::product_executable);
}

bool relaunch_if_named_like_product(const std::vector<platform::NativeString>& args) {
    const auto own = platform::own_executable_path();
    if (!own || !is_product_executable_name(platform::path_text(own->file_name())))
        return false;

    const auto temp = platform::temp_folder();
    if (!temp)
        return false;
    // The copy runs only from a folder made empty just now: whatever an
    // earlier process of the same id left there (or anyone put there) would
    // lie beside the running copy. A leftover that cannot go, such as the
    // folder of a copy that still runs, means running in place.
    const auto folder = *temp / platform::text_path(std::string(names::relaunch_folder_prefix) +
                                                    std::to_string(platform::process_id()));
    if (!platform::delete_tree(folder) || !platform::create_new_folder(folder))
        return false;
    const auto copy = folder / platform::text_path(names::setup_executable);
    const std::vector<platform::NativeString> rest(args.empty() ? args.end() : args.begin() + 1,
                                                   args.end());
    // Held from the copy until it has started, so that what runs is the copy.
    if (auto held = platform::copy_held(*own, copy);
        held && platform::start_detached(std::move(*held), rest))
        return true;
    platform::delete_tree(folder);
    return false;
}

void remove_ended_relaunch_folders() {
    if (const auto temp = platform::temp_folder())
        platform::remove_folders_of_ended_processes(*temp, {names::relaunch_folder_prefix});
}

} // namespace entry
