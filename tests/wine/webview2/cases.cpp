// The WebView2 backend end to end against the runtime double: the real
// shell::run, core and page bridge (with the real engine behind it), one case
// per process, as the program runs the window once per process.
//   webview_double CASE     prints what it checked; exit 0 when all held
//   webview_double --list   prints the names of the cases, one a line
#include "main/bridge.h"
#include "runtime_double.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <string>

namespace {

using runtime_double::Failure;
using runtime_double::Record;
using runtime_double::Setup;
using runtime_double::Stage;
using runtime_double::Step;

// Failed checks of the one case this process runs. check() adds to it, and main reads it at the
// end for the listings, the verdict line and the exit code. Nothing sets it back to zero, so a
// second case in the same process would inherit the first one's failures.
int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    // The bool turns into 0 or 1, so a passed check adds nothing. A failed check does not stop the
    // case: the later checks still run and print, and whatever they read must therefore be tested
    // for presence by themselves.
    failures += !ok;
}

// What an answer was, for a check's line: its status and reason, or none.
std::string answered(const runtime_double::Served* s) {
    // The text starts with a space so that it can be put straight after a check's words: an answer
    // of 404 gives " (got 404 Not Found)", a null pointer gives " (no answer)".
    return s ? " (got " + std::to_string(s->status) + " " + s->reason + ")" : " (no answer)";
}

// A count held against the one wanted; the line says what was counted.
void check_count(long got, long wanted, const std::string& what) {
    // Both numbers are printed whether the check passes or not, as in "loads of the page (2,
    // wanted 2)".
    check(got == wanted,
          what + " (" + std::to_string(got) + ", wanted " + std::to_string(wanted) + ")");
}

// One page message as the page would post it. The messages case is the one that gives a source, an
// address of another origin; everywhere else it stays empty.
Step message(std::string text, std::string source = {}) {
    return {Step::message, std::move(text), std::move(source)};
}
// op(1, "show") makes {"id":1,"op":"show"}. The id comes back in the answer's script,
// settle(1,...), which is how the checks tell the answers apart. The name is pasted in without
// escaping, so it must hold no quotes or backslashes.
Step op(int id, const char* name) {
    return message("{\"id\":" + std::to_string(id) + ",\"op\":\"" + name + "\"}");
}
// A command of the program goes under the op "invoke" with its own name beside it: invoke(1,
// "info") makes {"id":1,"op":"invoke","command":"info"}. As in op, nothing is escaped.
Step invoke(int id, const char* command) {
    return message("{\"id\":" + std::to_string(id) + ",\"op\":\"invoke\",\"command\":\"" + command +
                   "\"}");
}
// The text to wait for ends in the comma after the id, so that waiting for answer 1 cannot be met
// by the answer to 10: "settle(1," is no part of "settle(10,".
Step wait_settled(int id) {
    return {Step::wait_for, "settle(" + std::to_string(id) + ",", {}};
}

// Where `wanted` appear in `calls` in this order (each after the one before).
bool in_order(const std::vector<std::string>& calls, const std::vector<std::string>& wanted) {
    // The search only moves forward and takes the first call that begins with the wanted text;
    // other calls may lie between. With the calls A, B, A, the wanted list B, A holds and B, B
    // does not. An empty wanted list always holds.
    auto at = calls.begin();
    for (const auto& call : wanted) {
        at = std::find_if(at, calls.end(),
                          [&](const std::string& c) { return c.starts_with(call); });
        if (at == calls.end()) {
            // Names the first entry that was not found. It is printed while check's arguments are
            // worked out, so it stands above the FAIL line it belongs to.
            std::printf("     missing, or out of order: %s\n", call.c_str());
            return false;
        }
        // Steps past the match, so one call cannot stand for two wanted entries, even when their
        // texts are equal.
        ++at;
    }
    return true;
}

// Counts by the beginning of the call, so a short prefix gathers every variant: "(navigation
// allowed)" counts the allowed navigations whatever their address. Take care that a new prefix is
// not also the start of an unrelated call.
int count(const std::vector<std::string>& calls, const std::string& prefix) {
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.starts_with(prefix); }));
}

// Unlike count and in_order, this looks for the text anywhere in a script, and gives the first
// script that holds it. Callers compare two results to learn which script ran earlier.
int index_of(const std::vector<std::string>& scripts, const std::string& part) {
    for (std::size_t i = 0; i < scripts.size(); ++i)
        if (scripts[i].find(part) != std::string::npos)
            return int(i);
    // Below every real index, so ">= 0" means the script ran and "< 0" that it never did. A
    // comparison of two results needs one of these tests as well, since -1 would pass as earlier
    // than everything.
    return -1;
}

// The page's origin with no slash at the end: paths are added with their own leading slash, and
// the served addresses are compared as whole strings.
const std::string own = "https://fendrake.example";

// Matched as prefixes by start_up, each of which must appear exactly once, so a setting written
// twice fails as one left out does. Web messages are the one entry that is on: the page's requests
// come as messages.
const std::vector<std::string> settings_off = {"settings.AreDevToolsEnabled = off",
                                               "settings.AreDefaultContextMenusEnabled = off",
                                               "settings.IsZoomControlEnabled = off",
                                               "settings.IsStatusBarEnabled = off",
                                               "settings.IsBuiltInErrorPageEnabled = off",
                                               "settings.IsWebMessageEnabled = on",
                                               "settings.AreBrowserAcceleratorKeysEnabled = off",
                                               "settings.IsPasswordAutosaveEnabled = off",
                                               "settings.IsGeneralAutofillEnabled = off",
                                               "settings.IsPinchZoomEnabled = off",
                                               "settings.IsSwipeNavigationEnabled = off"};

// One scenario: the setup goes to the double before the run, and verify judges the run's result
// and the double's record after it. verify is called long after the function that made the case
// has returned, so its lambda must capture values, not references to locals.
struct Case {
    Setup setup;
    std::function<void(const std::expected<void, std::string>&, const Record&)> verify;
};

// The page loads hidden, asks for the show and the focus, and closes. Only
// the orderings the runtime requires are checked here (the double refuses a
// navigation before the script, the filter and its handler); the rest is
// what the user gets.
Case start_up(bool new_runtime) {
    Setup setup;
    // The two abilities of a newer runtime are switched together, so the older runtime of this
    // case lacks both.
    setup.controller_options = setup.source_kinds = new_runtime;
    setup.page = {{Step::expect_shown, "no"},
                  op(1, "show"),
                  {Step::expect_shown, "yes"},
                  op(2, "focus"),
                  wait_settled(2),
                  op(3, "close")};
    return {
        setup, [new_runtime](const auto& ran, const Record& r) {
            check(ran.has_value(), "run returns success after the page's close");
            check(r.shown, "the page's show made the window visible");
            // The colour is expected on the controller's options where the runtime has them, and
            // on the controller itself where it does not. Only the expected way is counted, and it
            // must be used exactly once.
            check_count(count(r.calls, new_runtime ? "options.put_DefaultBackgroundColor FF080C13"
                                                   : "controller.put_DefaultBackgroundColor "
                                                     "FF080C13"),
                        1, "the web view is given the page's colour");
            for (const auto& setting : settings_off)
                check_count(count(r.calls, setting), 1, "the browser's own feature: " + setting);
            check(in_order(r.calls, {"(the window is shown)", "controller.MoveFocus"}),
                  "the focus goes into the page once it is shown");
            check_count(count(r.calls, "controller.Close"), 1, "the controller is closed once");
            check_count(count(r.calls, "(a method the double does not implement"), 0,
                        "calls to a method the double leaves out");
            // Only answers 1 and 3 are looked for here. The answer to the focus request, 2, is
            // already waited for by the page's own steps before it sends the close.
            check(index_of(r.scripts, "settle(1,true,null)") >= 0 &&
                      index_of(r.scripts, "settle(3,true,null)") >= 0,
                  "show and close are answered");
            // An older runtime does not say when its browser has exited.
            if (new_runtime) {
                // The removal must follow the exit, not just the controller's Close: closing only
                // asks the browser to end, and its process may still hold files in the folder.
                check(in_order(r.calls, {"controller.Close", "(browser process exited)",
                                         "(loader folder removed)"}),
                      "the loader's folder is removed once the browser process has exited");
                check_count(r.discarded, 1, "the loader's folder is removed once");
            } else
                check_count(r.discarded, 0,
                            "the loader's folder is left for the next run's sweep: removals");
            // Both figures are for the reader and no check depends on them, so a slow machine
            // cannot fail the case.
            std::printf("     calls into the runtime before navigation: %d\n",
                        r.calls_before_navigate);
            std::printf("     shell::run to the page's show: %.1f ms\n",
                        std::chrono::duration<double, std::milli>(r.to_show).count());
        }};
}

// A page that asks for the show before it has finished loading is shown
// once it has: the first frame the user sees is the complete page.
Case reveal_after_load() {
    Setup setup;
    // The order of steps is the test: the show is answered first, the window must still be hidden
    // after that answer, and only then does the load complete. With the completion earlier, the
    // case could not tell a delayed show from an immediate one.
    setup.page = {op(1, "show"),
                  wait_settled(1),
                  {Step::expect_shown, "no"},
                  {Step::completes},
                  {Step::expect_shown, "yes"},
                  op(2, "close")};
    return {setup, [](const auto& ran, const Record& r) {
                check(ran.has_value(), "run returns success");
                check(
                    in_order(r.calls, {"(navigation completed) success", "(the window is shown)"}),
                    "the window is shown only after the page has loaded");
            }};
}

// After the show the system moves, resizes and minimises the window, and the
// keyboard tabs past either end of the page.
Case window_moves() {
    Setup setup;
    // The answer to the show is waited for first, so that moving, snapping and minimising act on a
    // window whose show has been dealt with.
    setup.page = {op(1, "show"),
                  wait_settled(1),
                  {Step::move},
                  {Step::snap},
                  {Step::minimise_restore},
                  {Step::tab_out, "next"},
                  {Step::tab_out, "previous"},
                  op(2, "close")};
    return {
        setup, [](const auto& ran, const Record& r) {
            check(ran.has_value(), "run returns success");
            check(r.size_kept, "the window keeps its size through Snap and a restore");
            check(r.hidden_while_minimised, "the web view is hidden while minimised");
            // The record must hold the two focus moves in the order of the two tab_out steps:
            // "next" for leaving at the end, then "previous" for leaving at the beginning.
            check(in_order(r.calls, {"controller.MoveFocus next", "controller.MoveFocus previous"}),
                  "Tab and Shift+Tab past the ends come back in at the other end");
        }};
}

// The browser process never ends: the run still ends, and the folder is left
// to the next run's sweep.
Case browser_lingers() {
    Setup setup;
    setup.browser_lingers = true;
    setup.page = {op(1, "show"), op(2, "close")};
    return {setup, [](const auto& ran, const Record& r) {
                check(ran.has_value(), "run returns success");
                // Removal waits for the browser's exit, which never comes here, so the wanted
                // number is 0. That the run returned at all shows that this wait has an end.
                check_count(r.discarded, 0,
                            "the folder in use is left for the next run's sweep: removals");
            }};
}

Case serving() {
    Setup setup;
    // Nine requests on the page's own origin, then two on others. The first asks for index.html
    // again, which gives the nonce checks a second load to compare with the page's own.
    setup.page = {{Step::request, own + "/index.html"},
                  {Step::request, own + "/app.jpg"},
                  {Step::request, own + "/jakarta.woff2"},
                  {Step::request, own + "/logo.png?v=1"},
                  {Step::request, own + "/nothing.html"},
                  {Step::request, own + "/%2e%2e/index.html"},
                  {Step::request, own + "/a/../index.html"},
                  {Step::request, own + "/a\\index.html"},
                  {Step::request, own + "/./index.html"},
                  {Step::request, "https://elsewhere.example/index.html"},
                  {Step::request, "https://fendrake.example.evil.example/index.html"},
                  op(1, "close")};
    return {
        setup, [](const auto& ran, const Record& r) {
            check(ran.has_value(), "run returns success");
            std::map<std::string, const runtime_double::Served*> by;
            // emplace keeps the first answer for an address and drops later ones, so the two
            // index.html answers are judged in the loop over r.served instead. The pointers stay
            // good because the record is const here and does not grow.
            for (const auto& s : r.served)
                by.emplace(s.address, &s);
            // The page's own load and the nine requests on its origin make 10. The two requests to
            // other origins must not be among them; they are looked for in r.passed.
            check_count(long(r.served.size()), 10, "every caught request is answered");
            // At least 24 base64 characters, which carry 16 bytes or more even when two of them
            // are padding. The group catches the bare nonce, without the quotes around it.
            const std::regex nonce_in_body("<style nonce=\"([A-Za-z0-9+/=]{24,})\">");
            std::vector<std::string> nonces;
            int pages = 0;
            for (const auto& s : r.served) {
                if (s.address != own + "/index.html")
                    continue;
                ++pages;
                std::smatch found;
                const bool has = std::regex_search(s.body, found, nonce_in_body);
                check(s.status == 200 && s.reason == "OK", "index.html: 200 OK" + answered(&s));
                check(s.headers.find("Content-Type: text/html; charset=utf-8") != std::string::npos,
                      "index.html: its media type");
                // The match is tested first: without one, found[1] is empty and the search would
                // be for an empty nonce. The value is taken from the body and looked up in the
                // header, so two nonces that are each well formed but differ from each other fail.
                check(has && s.headers.find("style-src 'self' 'unsafe-inline' 'nonce-" +
                                            found[1].str() + "'") != std::string::npos,
                      "index.html: the policy header carries the body's nonce");
                // A SHA-256 digest is 32 bytes. In base64 the first 30 make 40 characters and the
                // last 2 make 3 more and one "=", hence exactly 43 and the sign.
                check(std::regex_search(s.headers, std::regex("script-src 'self' 'unsafe-inline' "
                                                              "'sha256-[A-Za-z0-9+/]{43}='")),
                      "index.html: the policy header carries the script hash");
                // Only nonces that were found are kept, so a page without one leaves the list
                // short and fails the check on its size below.
                if (has)
                    nonces.push_back(found[1]);
            }
            check_count(pages, 2, "loads of the page");
            // The size is tested before the two entries are read, since the list may be shorter
            // when a page had no nonce.
            check(nonces.size() == 2 && nonces[0] != nonces[1],
                  "two loads of the page, two different nonces (" + std::to_string(nonces.size()) +
                      " nonces found)");
            // The address with a query is still expected to be a PNG: what follows the question
            // mark must not take part in choosing the file or its type.
            const std::vector<std::pair<std::string, std::string>> assets = {
                {"/app.jpg", "image/jpeg"},
                {"/jakarta.woff2", "font/woff2"},
                {"/logo.png?v=1", "image/png"}};
            for (const auto& [path, type] : assets) {
                // Null when the address was never answered. The check below tests it before
                // anything else, so a missing answer is reported as a failure and does not crash
                // the case.
                const auto* s = by.count(own + path) ? by[own + path] : nullptr;
                // The headers must start with the content type, so this also fixes its place as
                // the first header. The policy belongs to the page alone and must not appear on a
                // picture or font.
                check(s && s->status == 200 && !s->body.empty() &&
                          s->headers.starts_with("Content-Type: " + type) &&
                          s->headers.find("Content-Security-Policy") == std::string::npos,
                      path + ": 200, " + type + ", no policy" + answered(s));
            }
            // Apart from the plain missing name, these are roundabout spellings. Three of them
            // would name index.html once their dot segments were resolved, and that page does
            // exist, so a 404 shows that they are not served as it.
            for (const char* path : {"/nothing.html", "/%2e%2e/index.html", "/a/../index.html",
                                     "/a\\index.html", "/./index.html"}) {
                const auto* s = by.count(own + path) ? by[own + path] : nullptr;
                check(s && s->status == 404 && s->reason == "Not Found",
                      std::string(path) + ": 404" + answered(s));
            }
            // The whole list is compared, order included. The second address begins with the very
            // text of own, but its host name goes on after it: a comparison of beginnings without
            // the slash after the host would take it for the page's origin.
            check(r.passed == std::vector<std::string>{"https://elsewhere.example/index.html",
                                                       "https://fendrake.example.evil.example/"
                                                       "index.html"},
                  "other origins are not caught, so not served");
        }};
}

Case messages() {
    Setup setup;
    // 70 * 1024 is 71,680 letters, plus the JSON around them. The message is otherwise a
    // well-formed show request, so its length is the only ground for refusing it.
    const std::string long_message =
        "{\"id\":9,\"op\":\"show\",\"x\":\"" + std::string(70 * 1024, 'x') + "\"}";
    // Each command is waited for before the next is sent, so install's events cannot mix with
    // launch's answer. Messages 4, 5 and the long one should get no ordinary answer, so nothing
    // waits for them; the answer to 6 shows that the window still listens after them. Message 8 is
    // sent after the close on purpose.
    setup.page = {invoke(1, "info"),
                  wait_settled(1),
                  invoke(2, "install"),
                  wait_settled(2),
                  invoke(3, "launch"),
                  wait_settled(3),
                  message("{\"id\":4,\"op\":\"show\"}", "https://elsewhere.example/index.html"),
                  {Step::json_message, "{\"id\":5,\"op\":\"show\"}", {}},
                  message(long_message),
                  op(6, "minimise"),
                  wait_settled(6),
                  op(7, "close"),
                  invoke(8, "launch")};
    return {
        setup, [](const auto& ran, const Record& r) {
            check(ran.has_value(), "run returns success");
            const auto& s = r.scripts;
            check(index_of(s, "settle(1,true,{\"version\":\"2.9.0\",\"dir\":") >= 0,
                  "info resolves with the install information");
            const int install = index_of(s, "settle(2,");
            const int first_progress = index_of(s, "event(\"progress\"");
            // The three escaped bytes are the ellipsis character in UTF-8; the event's text must
            // reach the page with them unchanged.
            const int installing = index_of(s, "event(\"status\",\"Installing\xE2\x80\xA6\")");
            // The indexes are places in the order in which the scripts ran. With progress at 4,
            // the status at 6 and the answer at 30 this holds. A missing status is -1 and fails
            // the comparison with first_progress, so it needs no test of its own.
            check(install >= 0 && first_progress >= 0 && first_progress < install &&
                      installing > first_progress && installing < install,
                  "install's progress and status events come before its answer");
            // The pattern below matches no minus sign, so -1 lies under every value it can read
            // and the first event always passes. Equal neighbours are allowed: 0, 10, 10, 50 is
            // rising, 0, 50, 40 is not, and once false it stays false.
            double last = -1;
            bool rising = true;
            for (const auto& script : s) {
                std::smatch m;
                if (std::regex_search(script, m, std::regex("event\\(\"progress\",([0-9.]+)\\)"))) {
                    rising = rising && std::stod(m[1]) >= last;
                    last = std::stod(m[1]);
                }
            }
            check(rising, "progress events arrive in emission order (never going down)");
            check(index_of(s, "settle(3,") >= 0, "launch is answered");
            check(index_of(s, "settle(4,") < 0, "a message from another origin is ignored");
            check(index_of(s, "refused(\"the message is not a JSON object\")") >= 0,
                  "a message that is not text is refused");
            check(index_of(s, "refused(\"the message is too long\")") >= 0,
                  "a message over the size limit is refused");
            check(index_of(s, "settle(7,true,null)") >= 0, "close is answered");
            // The close's answer must be the last script of all: of 20 scripts it has to be the
            // one at index 19. This also catches late events, not just an answer to message 8.
            check(index_of(s, "settle(8,") < 0 && index_of(s, "settle(7,") == int(s.size()) - 1,
                  "a message after close is ignored");
            // Printed and not checked: how the install was answered and how many addresses were
            // opened may be anything as far as this case goes. The index is tested because the
            // answer may be missing.
            std::printf("     install answered: %s\n", install >= 0 ? s[install].c_str() : "-");
            std::printf("     addresses opened: %zu\n", r.opened.size());
        }};
}

Case windows() {
    Setup setup;
    setup.page = {{Step::new_window, "https://example.com/terms"},
                  {Step::new_window, "https://example.com/popup", "script"},
                  {Step::new_window, "file:///C:/Windows/win.ini"},
                  {Step::new_window, "javascript:alert(1)"},
                  {Step::new_window, "mailto:help@example.com"},
                  {Step::navigate, "https://elsewhere.example/"},
                  {Step::navigate, own + "/index.html?again"},
                  {Step::navigate, own + "/index.html#again"},
                  op(1, "close")};
    return {setup, [](const auto& ran, const Record& r) {
                check(ran.has_value(), "run returns success");
                // An exact comparison, so it also shows what was left out: the popup opened by
                // script although its address is an ordinary web one, and the file and javascript
                // addresses.
                check(r.opened == std::vector<std::string>{"https://example.com/terms",
                                                           "mailto:help@example.com"},
                      "of the new-window requests, only web and mail addresses a person asked "
                      "for reach the opener");
                // One for each of the five new_window steps, the refused ones included. A request
                // left unhandled would let the runtime open a window of its own.
                check_count(count(r.calls, "new window args.put_Handled yes"), 5,
                            "every new-window request is handled: no window opens");
                check(
                    in_order(r.calls,
                             {"(navigation cancelled) https://elsewhere.example/",
                              "(navigation cancelled) https://fendrake.example/index.html?again"}),
                    "once the page has loaded, every navigation is cancelled, on the origin too");
                // The single load is the page's first. The last navigate step differs from the
                // page's address only by its fragment, so it must show up neither here nor among
                // the cancelled ones.
                check_count(count(r.calls, "(navigation allowed)"), 1,
                            "loads: the page's own, and none after (a fragment loads nothing)");
            }};
}

// A start that fails while the window is hidden returns its error: never a
// process without a window.
Case failing(Failure failure, const char* says, std::vector<Step> page = {op(1, "show")},
             std::string refused = {}) {
    Setup setup;
    setup.failure = failure;
    setup.refused = std::move(refused);
    setup.page = std::move(page);
    // Of the failures given to this function, only a refused registration is held to happen before
    // any navigation. For the others the number of navigations is left open.
    const bool no_navigation = failure == Failure::registration;
    return {setup, [says, no_navigation](const auto& ran, const Record& r) {
                // The error may be read only when the run has none of the value, so has_value is
                // tested first, both here and in the text that is printed. The error needs only to
                // contain the expected words.
                check(!ran.has_value() && ran.error().find(says) != std::string::npos,
                      std::string("run returns the error: ") + (ran ? "(none)" : ran.error()));
                check(!r.shown, "nothing was shown");
                check_count(long(r.dialogs.size()), 0, "dialogs shown");
                const int closes = count(r.calls, "controller.Close");
                // None is right as well: a start that fails before there is a controller has
                // nothing to close.
                check(closes <= 1, "the controller is closed at most once (" +
                                       std::to_string(closes) + " times)");
                if (no_navigation)
                    check_count(count(r.calls, "view.Navigate"), 0,
                                "nothing was loaded: navigations");
            }};
}

Case fails_before_show(const char* kind) {
    // The double's own failure switch stays at none; what breaks the start is the first step of
    // the page, a process failing before the show is asked for.
    return failing(Failure::none, "ended", {{Step::process_fails, kind}, op(1, "show")});
}

// What the runtime recovers by itself (GPU, utility and sandbox-helper
// processes, a frame's renderer) before the show: the page comes up. A
// renderer hung then is not reported at all (no input reaches the window).
Case recovered_before_show() {
    Setup setup;
    for (const char* kind : {"gpu", "utility", "sandbox", "frame", "unresponsive"})
        setup.page.push_back({Step::process_fails, kind});
    // The show comes after all five process failures, so the page can only come up if none of them
    // ended the start.
    setup.page.insert(setup.page.end(), {op(1, "show"), wait_settled(1), op(2, "close")});
    return {setup, [](const auto& ran, const Record& r) {
                check(ran.has_value(),
                      std::string("run returns success: ") + (ran ? "(none)" : ran.error()));
                check(r.shown, "the page came up");
            }};
}

// Environment creation answers that no runtime can be found, or that it has
// been uninstalled, from the call itself or through its completion handler
// (removed or updated while the setup starts): the missing-runtime dialog,
// then the start fails.
Case missing_runtime(HRESULT answer, bool at_once) {
    Setup setup;
    setup.failure = Failure::environment;
    setup.environment_answer = answer;
    // Chooses between the two ways the same answer can arrive: from the creating call itself, or
    // later through its completion handler. Both must lead to the same dialog and the same error.
    setup.environment_answers_at_once = at_once;
    setup.page = {op(1, "show")};
    return {setup, [](const auto& ran, const Record& r) {
                check(!ran.has_value() && ran.error().find("not available") != std::string::npos,
                      std::string("run returns the error: ") + (ran ? "(none)" : ran.error()));
                check(!r.shown, "nothing else was shown");
                check_count(long(r.dialogs.size()), 1, "dialogs shown");
                // The list is tested for being empty before its first entry is read, here and in
                // the printed text.
                check(!r.dialogs.empty() &&
                          r.dialogs[0].starts_with("Error: Could not find the WebView2 Runtime."),
                      "the missing-runtime dialog: " +
                          (r.dialogs.empty() ? std::string("(none)") : r.dialogs[0]));
            }};
}

// A controller that could not be made is made once more, from a new
// environment (a runtime update removed the first one's version). The first
// browser exits only once the second runs; the run's folder goes after both.
Case controller_retried() {
    Setup setup;
    setup.failure = Failure::controller_once;
    setup.page = {op(1, "show"), wait_settled(1), op(2, "close")};
    return {
        setup, [](const auto& ran, const Record& r) {
            check(ran.has_value(),
                  std::string("run returns success: ") + (ran ? "(none)" : ran.error()));
            check(r.shown, "the page came up");
            check_count(count(r.calls, "loader.CreateCoreWebView2EnvironmentWithOptions"), 2,
                        "environments created");
            // Each search starts from the beginning of the record, so the order of the two exits
            // is left open while each must come before a removal. Together with the check that
            // there is only one removal, this means that it follows both exits.
            check(in_order(r.calls, {"(browser process exited) 1", "(loader folder removed)"}) &&
                      in_order(r.calls, {"(browser process exited) 2", "(loader folder removed)"}),
                  "the run's folder is removed once both browsers have exited");
            check_count(r.discarded, 1, "the run's folder is removed once");
        }};
}

// Every creation fails: tried twice, each from its own environment, then
// the error. ERROR_INVALID_STATE is not tried again.
Case controller_fails(Failure failure, int tries) {
    Case c = failing(failure, "could not be created");
    // The checks of failing() are kept in a copy and run first by the new function. Capturing the
    // case itself instead would make the function call itself, or refer to a local that is gone.
    auto verify = c.verify;
    c.verify = [verify, tries](const auto& ran, const Record& r) {
        verify(ran, r);
        // Each try must make its own environment and ask it for one controller, so both counts
        // equal the tries: 2 for an ordinary failure, 1 for the invalid state.
        check_count(count(r.calls, "loader.CreateCoreWebView2EnvironmentWithOptions"), tries,
                    "environments created");
        check_count(count(r.calls, "environment.CreateCoreWebView2ControllerWithOptions"), tries,
                    "controllers asked for");
    };
    return c;
}

// Windows or Restart Manager closes the window, or the session ends, while
// the start waits for one of its steps: the program ends as closing does,
// with nothing shown, no call into a closed web view, and the run's folder
// removed once the browser has gone. While the controller is being made the
// runtime answers E_ABORT inside DestroyWindow; every other answer still
// comes, after the close.
Case interrupted(Stage stage, bool session_ends) {
    Setup setup;
    setup.interrupted_at = stage;
    setup.session_ends = session_ends;
    setup.page = {op(1, "show")};
    return {setup, [stage, session_ends](const auto& ran, const Record& r) {
                check(ran.has_value(), std::string("run returns success, as a close: ") +
                                           (ran ? "(none)" : ran.error()));
                check(!r.shown, "nothing was shown");
                // Shows that the interruption really took place. Without it a start that never
                // reached the given stage could be mistaken for one that was ended there.
                check(in_order(r.calls, {session_ends ? "(WM_ENDSESSION returned)"
                                                      : "(the window is closed)"}),
                      "the start was interrupted");
                if (stage == Stage::controller)
                    check(in_order(r.calls, {"(controller creation aborted"}),
                          "the creation was aborted by the window's end");
                check_count(count(r.calls, "(after Close"), 0, "calls into the closed web view");
                check(in_order(r.calls, {"(browser process exited)", "(loader folder removed)"}),
                      "the run's folder is removed once the browser process has exited");
                check_count(r.discarded, 1, "the run's folder is removed once");
            }};
}

// The session ends (or Restart Manager closes the program for a runtime
// update): the window agrees, and the web view is closed before
// WM_ENDSESSION returns; the page's later close is never needed.
Case session_ends() {
    Setup setup;
    // The session ends only after the show has been answered, unlike in the interrupted starts.
    // The close stays in the list for a page that would still get to send it.
    setup.page = {op(1, "show"), wait_settled(1), {Step::end_session}, op(2, "close")};
    return {setup, [](const auto& ran, const Record& r) {
                check(ran.has_value(),
                      std::string("run returns success: ") + (ran ? "(none)" : ran.error()));
                check(in_order(r.calls, {"(WM_QUERYENDSESSION answered) yes"}),
                      "the window lets the session end");
                // The order matters because Windows may end the process once WM_ENDSESSION has
                // returned: what has not been closed by then may never be.
                check(in_order(r.calls, {"controller.Close", "(WM_ENDSESSION returned)"}),
                      "the web view is closed before WM_ENDSESSION returns");
            }};
}

// Restored from the taskbar with WM_SETFOCUS before SIZE_RESTORED: the
// keyboard still goes to the page (the double's step checks it).
Case focus_after_restore() {
    Setup setup;
    setup.page = {
        op(1, "show"), op(2, "focus"), wait_settled(2), {Step::focus_first}, op(3, "close")};
    return {setup,
            [](const auto& ran, const Record&) { check(ran.has_value(), "run returns success"); }};
}

// On a runtime without Settings3 to Settings6 the browser's keys stay on:
// F5 must still not reload the page. A dropped file opens nothing, and the
// page's window.close() closes the window (its later close is never read).
Case page_stays(bool old_settings) {
    Setup setup;
    setup.settings3 = !old_settings;
    // window_close stands after the reload and the dropped file because it ends the page; steps
    // behind it are not expected to be read, which the last check uses.
    setup.page = {op(1, "show"),     wait_settled(1),      {Step::reload},
                  {Step::drop_file}, {Step::window_close}, op(2, "close")};
    return {setup, [](const auto& ran, const Record& r) {
                check(ran.has_value(), "run returns success");
                const int reloads = count(r.calls, "(navigation allowed) " + own);
                check(reloads == 1, "the page loaded once and never again (" +
                                        std::to_string(reloads) + " loads)");
                // Cancelled navigations count too: a dropped file must not even start one, so
                // stopping it later is not enough.
                check_count(count(r.calls, "(navigation allowed) file:") +
                                count(r.calls, "(navigation cancelled) file:"),
                            0, "navigations started by a dropped file");
                check(index_of(r.scripts, "settle(2,") < 0,
                      "window.close() closed the window: the page's later close was not read");
            }};
}

// Variables a developer's settings or another program leave in the
// environment never reach the runtime.
Case steering_variables() {
    Setup setup;
    // Neither check below looks at these variables. One that got through can fail this case only
    // through the problems the double records, which main turns into failures, or by spoiling the
    // run itself.
    setup.inherited = {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "C:\\users\\Public\\browser"},
                       {"WEBVIEW2_USER_DATA_FOLDER", "C:\\users\\Public\\data"},
                       {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--remote-debugging-port=9222"},
                       {"WEBVIEW2_RELEASE_CHANNELS", "0,1,2,3"},
                       {"WEBVIEW2_CHANNEL_SEARCH_KIND", "1"},
                       {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1"},
                       {"WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER", "1"},
                       {"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER", "pipe"}};
    setup.page = {op(1, "show"), op(2, "close")};
    return {setup, [](const auto& ran, const Record& r) {
                check(ran.has_value(), "run returns success");
                check(r.shown, "the page came up");
            }};
}

Case refused(const char* call) {
    // The named call is the one the runtime refuses. Since this is the registration failure,
    // failing() also demands that nothing was navigated to: a page must not load while one of its
    // handlers is missing.
    return failing(Failure::registration, "could not be set up", {op(1, "show")}, call);
}

// A web view that dies after the show ends the program as a close does, with
// its error; one whose runtime recovers by itself keeps the window.
Case fails_after_show(std::vector<const char*> kinds, bool ends) {
    Setup setup;
    // A key first: a renderer is reported unresponsive to input.
    setup.page = {op(1, "show"), wait_settled(1), {Step::press_key}};
    for (const char* kind : kinds)
        setup.page.push_back({Step::process_fails, kind});
    // When the failure is meant to end the program, the page sends no close, so that a run ended
    // by the page cannot pass for one ended by the failure. When the window is to stay, something
    // has to end the run.
    if (!ends)
        setup.page.push_back(op(2, "close"));
    return {setup, [ends](const auto& ran, const Record& r) {
                check(r.shown, "the window was shown");
                check(ends ? !ran.has_value() : ran.has_value(),
                      std::string(ends ? "run returns the error: " : "run returns success: ") +
                          (ran ? "(none)" : ran.error()));
                check_count(count(r.calls, "controller.Close"), 1, "the controller is closed once");
            }};
}

// No answer with a body can be made: the request still gets one, a 500.
Case response_fails() {
    Setup setup;
    // Every answer with a body fails, the page's own included, so both the page and the picture
    // are expected as an empty 500.
    setup.failure = Failure::response_with_body;
    setup.page = {{Step::request, own + "/app.jpg"}, op(1, "close")};
    return {setup, [](const auto& ran, const Record& r) {
                check(ran.has_value(), "run returns success");
                check_count(long(r.served.size()), 2, "the page and the picture are answered");
                for (const auto& s : r.served)
                    check(s.status == 500 && s.body.empty(),
                          s.address + " is answered with an empty 500 (" +
                              std::to_string(s.status) + ", " + std::to_string(s.body.size()) +
                              " bytes)");
            }};
}

// Maps each name to a function that makes the case, so only the chosen one is built. The map sorts
// by name, which sets the order of the list. Two entries of the same name would leave just one of
// them, without any message. Functions with parameters need a lambda to fix their values.
std::map<std::string, std::function<Case()>> cases() {
    return {
        {"start_up", [] { return start_up(true); }},
        {"start_up_older_runtime", [] { return start_up(false); }},
        {"serving", serving},
        {"messages", messages},
        {"windows", windows},
        {"response_fails", response_fails},
        {"environment_fails",
         [] { return failing(Failure::environment, "environment could not be created"); }},
        {"missing_runtime_not_found",
         [] { return missing_runtime(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), true); }},
        {"missing_runtime_not_found_later",
         [] { return missing_runtime(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), false); }},
        {"missing_runtime_uninstalled",
         [] { return missing_runtime(HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED), true); }},
        {"missing_runtime_uninstalled_later",
         [] { return missing_runtime(HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED), false); }},
        {"controller_fails", [] { return controller_fails(Failure::controller, 2); }},
        {"controller_invalid_state",
         [] { return controller_fails(Failure::controller_invalid_state, 1); }},
        {"controller_retried", controller_retried},
        {"first_navigation_cancelled",
         [] { return failing(Failure::navigation_cancelled, "could not be loaded"); }},
        {"closed_at_environment", [] { return interrupted(Stage::environment, false); }},
        {"closed_at_controller", [] { return interrupted(Stage::controller, false); }},
        {"closed_at_script", [] { return interrupted(Stage::script, false); }},
        {"closed_at_navigation", [] { return interrupted(Stage::navigation, false); }},
        {"closed_at_load", [] { return interrupted(Stage::load, false); }},
        {"closed_before_show", [] { return interrupted(Stage::show, false); }},
        {"session_ends_at_environment", [] { return interrupted(Stage::environment, true); }},
        {"session_ends_at_controller", [] { return interrupted(Stage::controller, true); }},
        {"session_ends_at_script", [] { return interrupted(Stage::script, true); }},
        {"session_ends_at_navigation", [] { return interrupted(Stage::navigation, true); }},
        {"session_ends_at_load", [] { return interrupted(Stage::load, true); }},
        {"session_ends_before_show", [] { return interrupted(Stage::show, true); }},
        {"session_ends", session_ends},
        {"focus_after_restore", focus_after_restore},
        {"page_stays", [] { return page_stays(false); }},
        {"page_stays_older_settings", [] { return page_stays(true); }},
        {"steering_variables", steering_variables},
        {"script_fails", [] { return failing(Failure::script, "script could not be added"); }},
        {"navigation_fails", [] { return failing(Failure::navigation, "could not be loaded"); }},
        {"browser_exits", [] { return fails_before_show("browser"); }},
        {"render_exits", [] { return fails_before_show("render"); }},
        {"unreadable_failure", [] { return fails_before_show("unreadable"); }},
        {"gpu_exits", recovered_before_show},
        {"refused_filter", [] { return refused("view.AddWebResourceRequestedFilter"); }},
        {"refused_messages", [] { return refused("view.add_WebMessageReceived"); }},
        {"refused_focus", [] { return refused("controller.add_MoveFocusRequested"); }},
        {"browser_exits_after_show", [] { return fails_after_show({"browser"}, true); }},
        {"render_exits_after_show", [] { return fails_after_show({"render"}, true); }},
        {"unreadable_failure_after_show", [] { return fails_after_show({"unreadable"}, true); }},
        {"gpu_exits_after_show",
         [] {
             // Each entry is one report, in this order. The repeated "unresponsive" holds the
             // program to keeping its window through several such reports in a row, not just the
             // first.
             return fails_after_show({"gpu", "utility", "sandbox", "frame", "unresponsive",
                                      "unresponsive", "unresponsive", "unresponsive"},
                                     false);
         }},
        {"reveal_after_load", reveal_after_load},
        {"window_moves", window_moves},
        {"browser_lingers", browser_lingers},
    };
}

} // namespace

int main(int argc, char** argv) {
    const auto all = cases();
    // The one list of cases: the runner takes it from here.
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const auto& [name, make] : all)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    // A wrong number of arguments is treated like an unknown name: both give end() and lead to the
    // usage text. argv[1] is read only when it is there.
    const auto found = argc == 2 ? all.find(argv[1]) : all.end();
    if (found == all.end()) {
        std::fprintf(stderr, "usage: webview_double --list | CASE; cases:");
        for (const auto& [name, make] : all)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        // Different from the 1 of a failed case, so a mistyped name can be told from a failure.
        return 2;
    }
    Case c = found->second();
    // The double must have its setup before the shell makes its first call into the runtime, and
    // it is asked for its record only after the run has returned.
    runtime_double::begin(c.setup);
    const auto ran = shell::run(bridge::commands(shell::emit));
    const Record& record = runtime_double::finish();
    // Every broken rule becomes a failure of its own, and the check after the loop adds one more:
    // two problems count as three failures. The case's own checks still run afterwards.
    for (const auto& problem : record.problems)
        check(false, problem);
    check(record.problems.empty(), "the runtime's rules held (references, answers, colour)");
    c.verify(ran, record);
    if (failures) {
        // Only a failed case lists what ran in the page and what was opened, as a help in finding
        // the cause. Each script is cut to its first 200 bytes, since some carry long values.
        std::printf("scripts run in the page:\n");
        for (const auto& script : record.scripts)
            std::printf("  %.200s\n", script.c_str());
        std::printf("addresses opened:\n");
        for (const auto& address : record.opened)
            std::printf("  %s\n", address.c_str());
    }
    std::printf("%s: %s\n", argv[1], failures ? "FAILED" : "passed");
    std::fflush(stdout);
    // Any number of failures becomes 1: the count itself could meet the 2 of a wrong call, or be
    // cut down to 0 where exit codes are short.
    return failures ? 1 : 0;
}
