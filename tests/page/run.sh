#!/usr/bin/env bash
# Page tier: the setup page in Debian's headless Chromium, driven by
# playwright-core with a fake shell, under node's test runner.
#   tests/page/run.sh PAGE_BUNDLE_DIR [node --test options...] [test files...]
#   tests/page/run.sh --install      only install the npm packages
# Without test files, every *.test.mjs here runs. The bundle may be given
# relative to the current folder; one older than a file in ui/ is refused.
# Installs the npm packages (package-lock.json) when node_modules is missing.
# Never skips: a missing browser or node is a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bundle=${1:?usage: run.sh PAGE_BUNDLE_DIR [node --test options...] [test files...] | run.sh --install}
shift

for tool in node npm /usr/bin/chromium; do
    command -v "$tool" >/dev/null || {
        echo "page tier: $tool is missing (bash setup.sh installs it)" >&2
        exit 1
    }
done
(($(node -p 'parseInt(process.versions.node)') >= 20)) || {
    echo "page tier: node $(node --version) is too old; playwright-core needs 20 or later" >&2
    exit 1
}
if [[ $bundle != --install ]]; then
    [[ -f $bundle/manifest.json ]] || {
        echo "page tier: no page bundle in $bundle (build the page_bundle target)" >&2
        exit 1
    }
    bundle=$(cd "$bundle" && pwd) # the tests run from this folder
    # The bundle is made from ui/: testing an older one would test a page
    # that is no longer there.
    newer=$(find "$here/../../ui" -type f -newer "$bundle/manifest.json" -printf ' %P')
    [[ -z $newer ]] || {
        echo "page tier: the page bundle in $bundle is older than ui/ (newer there:$newer);" \
            "rebuild it: cmake --build --preset linux --target page_bundle" >&2
        exit 1
    }
fi

cd "$here"
# Any package of the lock file missing (one added since the last install) means a fresh install.
for package in playwright-core @fontsource-variable/plus-jakarta-sans @axe-core/playwright axe-core; do
    if [[ ! -d node_modules/$package ]]; then
        npm ci --no-audit --no-fund --loglevel=error
        break
    fi
done

[[ $bundle != --install ]] || exit 0
export FENDRAKE_PAGE_BUNDLE=$bundle
for argument in "$@"; do
    [[ $argument != *.mjs ]] || exec node --test "$@"
done
exec node --test "$@" ./*.test.mjs
