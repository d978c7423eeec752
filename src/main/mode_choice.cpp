/*
 * Compares whole arguments, case included, so "--AUTO" or "--auto=1" does not choose the
 * unattended mode.
 */
#include "engine/names.h"
#include "main/modes.h"

#include <algorithm>

namespace entry {

bool wants_unattended(const std::vector<platform::NativeString>& args) {
    const platform::NativeString auto_switch(names::auto_switch.begin(), names::auto_switch.end());
    return std::ranges::find(args, auto_switch) != args.end();
}

} // namespace entry
