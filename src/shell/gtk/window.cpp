// The WebKitGTK backend: the window `main`, its web view, the page's scheme
// and the message transport. Everything else is the shared part's (core.h).
//
// The window is created hidden, but a web view that is not on screen stops
// drawing frames, and the page waits for frames before it asks to be shown.
// So until the page asks, the web view lives in an off-screen window, where
// it loads and draws as if visible; `show` moves it into the real window and
// maps that. The background is the page's colour in both, so the move shows
// no other colour.
#include "shell/core.h"
#include "shell/gtk/parts.h"
#include "shell/origin.h"
#include "shell/page_script.h"
#include "shell/window_config.h"

#include <webkit2/webkit2.h>

#include <string>

namespace shell {
namespace {

struct Press {
    bool held = false;
    guint button = 0;
    double x_root = 0, y_root = 0;
    guint32 time = 0;
};

struct State {
    GtkWidget* window = nullptr;
    GtkWidget* offscreen = nullptr;
    WebKitWebView* view = nullptr;
    Press press;
    bool shown = false;
    std::string failure; // set when the web view cannot go on
};

State state;

// The page is served from a scheme of the program's own.
const std::string origin = own_scheme_origin();
const std::string scheme = std::string(window_config::site);
const std::string page_address = origin + std::string(window_config::start_path);

bool is_own_page(const char* uri) {
    return uri && is_own_address(origin, uri);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    // Only the program's own page may speak to it.
    if (!is_own_page(webkit_web_view_get_uri(state.view)))
        return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) {
        core::receive("");
        return;
    }
    gchar* text = jsc_value_to_string(value);
    core::receive(text);
    g_free(text);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (is_own_page(uri))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // Never a new window: the address goes through the address opener.
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))
            core::open_new_window_address(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    return TRUE; // no browser menu
}

// The Menu key and Shift+F10 (GTK's popup-menu binding, reached once the page
// has left the key alone) would make WebKit fake a mouse press on the focused
// control to ask for its menu; the menu is refused and no release follows, so
// the control stayed pressed (:active) until the pointer next moved. With no
// menu to show, the key asks for none.
gboolean on_popup_menu(GtkWidget*, gpointer) {
    return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
    if (!state.shown) {
        state.failure = "the web view's process ended before the page was shown";
        gtk_main_quit();
    }
}

// Tab past the page's last control (Shift+Tab before its first) makes WebKit
// hand the keyboard focus back to the window, which has nothing else to give
// it to: one press would go to nothing visible. The focus stays in the view,
// and a Tab in the same direction goes to the page, which has no control
// focused now and so takes its first (or last) one: the page's own order.
// WebKit asks twice for one press: from the page, with no event at hand, and
// again when it returns the key press as unhandled; only the first is acted on.
gboolean on_window_focus(GtkWidget*, GtkDirectionType direction, gpointer) {
    const bool tab = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
    if (!tab || !gtk_widget_has_focus(GTK_WIDGET(state.view)))
        return FALSE;
    if (GdkEvent* current = gtk_get_current_event()) {
        const bool key = current->type == GDK_KEY_PRESS;
        gdk_event_free(current);
        if (key)
            return TRUE;
    }
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(state.view));
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(state.view)));
    const bool back = direction == GTK_DIR_TAB_BACKWARD;
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(target));
        event->key.send_event = TRUE;
        event->key.time = gtk_get_current_event_time();
        event->key.keyval = back ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab;
        event->key.state = back ? GDK_SHIFT_MASK : 0;
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        if (gdk_keymap_get_entries_for_keyval(
                gdk_keymap_get_for_display(gdk_window_get_display(target)), GDK_KEY_Tab, &keys,
                &n) &&
            n > 0)
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        gdk_event_put(event);
        gdk_event_free(event);
    }
    return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer) {
    if (event->type == GDK_BUTTON_PRESS)
        state.press = {true, event->button, event->x_root, event->y_root, event->time};
    return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer) {
    state.press.held = false;
    return FALSE;
}

void show() {
    if (!state.shown) {
        g_object_ref(state.view);
        gtk_container_remove(GTK_CONTAINER(state.offscreen), GTK_WIDGET(state.view));
        gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
        g_object_unref(state.view);
        gtk_widget_destroy(state.offscreen);
        state.offscreen = nullptr;
        state.shown = true;
    }
    gtk_widget_show(state.window);
}

void close_window() {
    if (state.offscreen)
        gtk_widget_destroy(state.offscreen), state.offscreen = nullptr;
    if (state.window)
        gtk_widget_destroy(state.window); // its destroy handler ends the loop
}

void start_drag() {
    // The press that the page reported is the one GTK saw last; it moves the
    // window only while the primary button is still held.
    if (!state.shown || !state.press.held || state.press.button != GDK_BUTTON_PRIMARY)
        return;
    gtk_window_begin_move_drag(GTK_WINDOW(state.window), GDK_BUTTON_PRIMARY,
                               static_cast<int>(state.press.x_root),
                               static_cast<int>(state.press.y_root), state.press.time);
    state.press.held = false;
}

void run_script(const std::string& script) {
    webkit_web_view_evaluate_javascript(state.view, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

WebKitWebView* make_web_view() {
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), gtk_serve_request, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::shell", G_CALLBACK(on_message), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "shell");
    const std::string script =
        injected_script("(m) => window.webkit.messageHandlers.shell.postMessage(m)");
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "enable-write-console-messages-to-stdout",
        FALSE, nullptr);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, "settings", settings,
                                              nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context);

    const GdkRGBA background = {window_config::background_red / 255.0,
                                window_config::background_green / 255.0,
                                window_config::background_blue / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &background);
    gtk_widget_set_size_request(GTK_WIDGET(view), window_config::width, window_config::height);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "popup-menu", G_CALLBACK(on_popup_menu), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), nullptr);
    return view;
}

GtkWidget* make_window() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), std::string(window_config::title).c_str());
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_NORMAL);
    gtk_window_set_default_size(GTK_WINDOW(window), window_config::width, window_config::height);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_set_window_background(window);
    gtk_set_window_icon(GTK_WINDOW(window));
    g_signal_connect(window, "focus", G_CALLBACK(on_window_focus), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         state.window = nullptr;
                         gtk_main_quit();
                     }),
                     nullptr);
    return window;
}

} // namespace

namespace core {
void wake_window_thread() {
    g_idle_add(
        +[](gpointer) -> gboolean {
            run_dispatched();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}
} // namespace core

std::expected<void, std::string> run(std::vector<Command> commands) {
    gtk_choose_rendering();
    if (!gtk_init_check(nullptr, nullptr))
        return std::unexpected(std::string("there is no display to show the window on"));

    state.view = make_web_view();
    if (!state.view)
        return std::unexpected(std::string("the web view could not be created"));
    state.window = make_window();
    state.offscreen = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(state.offscreen), GTK_WIDGET(state.view));
    gtk_widget_show_all(state.offscreen);
    gtk_widget_realize(state.window); // exists, hidden, until the page asks

    core::attach({
                     .run_script = run_script,
                     .show = show,
                     .focus =
                         [] {
                             if (state.shown)
                                 gtk_window_present(GTK_WINDOW(state.window));
                         },
                     .minimise = [] { gtk_window_iconify(GTK_WINDOW(state.window)); },
                     .close = close_window,
                     .start_drag = start_drag,
                     .open_address = gtk_open_address,
                 },
                 std::move(commands));
    webkit_web_view_load_uri(state.view, page_address.c_str());
    gtk_main();
    core::detach();

    if (!state.failure.empty())
        return std::unexpected(state.failure);
    return {};
}

} // namespace shell
