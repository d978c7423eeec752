# Sourced by the demo's script: picks how WebKitGTK draws on the display in
# $DISPLAY. (The window tier draws as a user's window does, composited: the
# program picks WebKit's CPU rendering where there is no GPU, and the tier
# checks the tilt that only compositing draws.)
#
# WebKitGTK's accelerated compositing wants a GPU behind the X server. On a
# display without one (Xvfb, a VNC server, a virtual machine's plain frame
# buffer) it falls back to software GL and leaves ghosts: earlier tips stay on
# the tip line and text overlaps while it changes. Such a display offers
# neither DRI3 nor DRI2, the extensions through which X hands out a GPU, and
# there WebKitGTK draws without compositing. A desktop with a GPU keeps the
# default, and a setting already made by the caller is left alone.
webkit_display_mode() {
    [[ -n ${DISPLAY:-} && -z ${WEBKIT_DISABLE_COMPOSITING_MODE+set} ]] || return 0
    local extensions
    extensions=$(xdpyinfo -display "$DISPLAY" 2>/dev/null | sed -n '/^number of extensions/,/^default screen/p') || return 0
    [[ -n $extensions ]] || return 0
    if ! grep -qE '^ +DRI[23]$' <<<"$extensions"; then
        export WEBKIT_DISABLE_COMPOSITING_MODE=1
        echo "# the display has no GPU (no DRI2 or DRI3): WebKitGTK draws without compositing"
    fi
}
