// The shell's shared part, without a window: reading page messages, the
// scripts that answer them, the address rule, the policy, serving the page,
// and the queue onto the window's thread.
#include "shell/address.h"
#include "shell/assets.h"
#include "shell/core.h"
#include "shell/messages.h"
#include "shell/policy.h"
#include "shell/serve.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ShellMessages, ReadsEachAllowedOperation) {
    const auto invoke = shell::parse_request(R"({"id":3,"op":"invoke","command":"info"})");
    ASSERT_TRUE(invoke);
    EXPECT_EQ(invoke->id, 3);
    EXPECT_EQ(invoke->operation, shell::Operation::invoke);
    EXPECT_EQ(invoke->argument, "info");
    // The id comes last here, so the reader must accept the keys in any order. The url lands in
    // the same argument field that holds the command of an invoke.
    const auto open = shell::parse_request(R"({"op":"openUrl","url":"https://x.test/","id":4})");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->operation, shell::Operation::open_url);
    EXPECT_EQ(open->argument, "https://x.test/");
    // These operations take no argument, so an id and the op make a complete message.
    for (const char* op : {"show", "focus", "minimise", "close", "drag"})
        EXPECT_TRUE(shell::parse_request(std::string(R"({"id":1,"op":")") + op + "\"}")) << op;
}

TEST(ShellMessages, RefusesBadMessagesWithAnErrorAndTheirIdWhenKnown) {
    const std::pair<std::string, bool> cases[] = {
        // text, whether the refusal can name the request
        {"not json", false},
        {"", false},
        {"[1,2]", false},
        {R"("show")", false},
        {R"({"op":"show"})", false},
        {R"({"id":"1","op":"show"})", false},
        {R"({"id":0,"op":"show"})", false},
        {R"({"id":-4,"op":"show"})", false},
        {R"({"id":1.5,"op":"show"})", false},
        {R"({"id":9007199254740992,"op":"show"})", false},
        {"{\"id\":1,\"op\":\"show\",\"x\":\"\xff\"}", false},
        {R"({"id":1})", true},
        {R"({"id":1,"op":7})", true},
        {R"({"id":1,"op":"maximise"})", true},
        {R"({"id":1,"op":"eval"})", true},
        {R"({"id":1,"op":"invoke"})", true},
        {R"({"id":1,"op":"invoke","command":5})", true},
        {R"({"id":1,"op":"openUrl","url":null})", true},
        {R"({"id":1,"op":"show","extra":true})", true},
        {R"({"id":1,"op":"invoke","command":"info","args":{}})", true},
        {R"({"id":1,"op":"invoke","url":"info"})", true},
        {std::string(R"({"id":1,"op":"invoke","command":")") + std::string(70000, 'a') + "\"}",
         false},
    };
    // An id is named only if the whole text was read and the id is a positive whole number: 0, -4,
    // 1.5 and the string "1" do not count, nor does 9007199254740992, which is 2^53, where a
    // double stops telling neighbouring integers apart. The command of 70000 letters comes with a
    // good id, yet its refusal has none.
    for (const auto& [text, with_id] : cases) {
        const auto refused = shell::parse_request(text);
        // The error may be read only when there is no value, so a message accepted by mistake has
        // to end the test here.
        ASSERT_FALSE(refused) << text;
        EXPECT_FALSE(refused.error().error.empty()) << text;
        EXPECT_EQ(refused.error().id.has_value(), with_id) << text;
    }
}

TEST(ShellMessages, AnswersAreScriptsWithValidJson) {
    // The answer is parsed and written out again rather than pasted in: the spaces go, while 2.0
    // keeps its fraction instead of turning into 2.
    EXPECT_EQ(shell::settle_script(7, shell::Answer(R"({"a": [1, 2.0]})")),
              R"(window.__fendrakeShell.settle(7,true,{"a":[1,2.0]}))");
    EXPECT_EQ(shell::settle_script(8, shell::Answer("null")),
              "window.__fendrakeShell.settle(8,true,null)");
    // Keys keep the order the command gave them (info's version, dir, installed).
    EXPECT_EQ(
        shell::settle_script(
            2, shell::Answer(R"({"version":"2.9.0","dir":"C:\\x","installed":true})")),
        R"(window.__fendrakeShell.settle(2,true,{"version":"2.9.0","dir":"C:\\x","installed":true}))");
    // A failed command settles with false and its message as a JSON string: the double quotes are
    // escaped, while the curly apostrophe and the closing tag pass through as they are.
    EXPECT_EQ(
        shell::settle_script(9, std::unexpected(std::string("Couldn\u2019t \"go\"</script>"))),
        "window.__fendrakeShell.settle(9,false,\"Couldn\u2019t \\\"go\\\"</script>\")");
    // A result that is not JSON never reaches the page as script.
    EXPECT_EQ(shell::settle_script(1, shell::Answer("1); alert(1")),
              R"(window.__fendrakeShell.settle(1,false,"the command's result is not JSON"))");
    // The payload is JSON text already, so 42.0 goes in as a number without quotes.
    EXPECT_EQ(shell::event_script("progress", "42.0"),
              R"(window.__fendrakeShell.event("progress",42.0))");
    EXPECT_EQ(shell::event_script("progress", "null"),
              R"(window.__fendrakeShell.event("progress",null))");
    // An event has no failure form as settle does, so a payload that is not JSON is replaced by
    // null and the event is still delivered.
    EXPECT_EQ(shell::event_script("status", "x); evil("),
              R"(window.__fendrakeShell.event("status",null))");
}

TEST(ShellAddress, OpensOnlyWebMailAndPhoneAddresses) {
    for (const char* good :
         {"https://fendrake.com/terms", "http://fendrake.com", "HTTPS://X.TEST/a?b#c",
          "mailto:help@fendrake.com", "tel:+44123", "https://user@host:8080/p"})
        EXPECT_EQ(shell::check_address(good).value_or("refused"), good) << good;
    const std::string bad[] = {"file:///etc/passwd",
                               "javascript:alert(1)",
                               "data:text/html,x",
                               "/terms",
                               "terms",
                               "//fendrake.com/terms",
                               "https://exa mple.com/",
                               std::string("https://x.test/\0a", 16),
                               "https://x.test/\n",
                               "https://x.test/" + std::string(3000, 'a'),
                               "",
                               "https:",
                               "https:/x",
                               "https://",
                               "https://@/",
                               "https://:80/",
                               "mailto:",
                               "https:\\\\x.test\\",
                               "ftp://x.test/",
                               "https://fendrak\xc3\xa9.com/",
                               "1http://x.test/",
                               "ht tp://x.test/"};
    for (const std::string& address : bad) {
        const auto checked = shell::check_address(address);
        ASSERT_FALSE(checked) << address;
        EXPECT_TRUE(checked.error().starts_with("the address was not opened: ")) << address;
    }
    // The longest length shown to pass: the prefix has 15 characters, so 2033 letters bring the
    // address to exactly 2048. The refused one above has 3015.
    EXPECT_TRUE(shell::check_address("https://x.test/" + std::string(2048 - 15, 'a')));
}

TEST(ShellPolicy, AddsTheNonceToStyleAndTheHashToScript) {
    // The nonce is passed bare and gets its quotes and prefix here, while the hash arrives already
    // quoted. Browsers that understand nonces and hashes ignore 'unsafe-inline' in a directive
    // that has one.
    EXPECT_EQ(shell::page_policy("N0nce", "'sha256-H'"),
              "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline' "
              "'nonce-N0nce'; font-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-H'");
    const auto a = shell::fresh_nonce();
    const auto b = shell::fresh_nonce();
    // Making a nonce can fail, so both results are checked before they are dereferenced.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 24u); // 18 bytes in base64
    EXPECT_NE(*a, *b);
}

TEST(ShellServe, ServesThePageWithItsNonceAndPolicy) {
    // A fixed nonce makes the body and the policy predictable. It includes +, / and =, the base64
    // characters that must reach the HTML unescaped to match the header.
    const auto page = shell::serve_with_nonce("/index.html", "abcDEF123+/=");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.media_type, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<style nonce=\"abcDEF123+/=\">"), std::string::npos);
    // A placeholder left in the page would be a nonce that the policy does not list, and the
    // browser would not accept the style by it.
    EXPECT_EQ(page.body.find(assets::style_nonce_placeholder), std::string::npos);
    EXPECT_EQ(page.policy, shell::page_policy("abcDEF123+/=", assets::script_hashes()[0].source));

    const auto first = shell::serve("/index.html");
    const auto second = shell::serve("/index.html");
    // The nonce is the part of the policy that changes between loads, so differing policies show
    // differing nonces.
    EXPECT_NE(first.policy, second.policy) << "every load has a nonce of its own";

    const auto font = shell::serve("/jakarta.woff2");
    EXPECT_EQ(font.status, 200);
    EXPECT_EQ(font.media_type, "font/woff2");
    EXPECT_EQ(font.body.size(), assets::find_file("/jakarta.woff2")->size);
    // Only the page is given a policy here; the font is served with an empty one.
    EXPECT_TRUE(font.policy.empty());
    // Names are matched exactly: no default page for a folder, no resolving of dots, no folding of
    // case, and the leading slash is required.
    for (const char* missing : {"/", "/index.html/", "/../index.html", "/INDEX.HTML", "index.html"})
        EXPECT_EQ(shell::serve(missing).status, 404) << missing;
}

// The queue onto the window's thread and the message handling, with a fake
// window that records the scripts it is asked to run.
struct FakeWindow {
    // Kept in the order they were run and without a lock, so the core must call run_script on the
    // test's own thread even while a worker is emitting.
    std::vector<std::string> scripts;
    int shown = 0;
    std::vector<std::string> opened;
};

TEST(ShellCore, AnswersRequestsAndDeliversEventsInOrder) {
    FakeWindow fake;
    shell::core::attach(
        {
            .run_script = [&](const std::string& s) { fake.scripts.push_back(s); },
            .show = [&] { ++fake.shown; },
            .focus = [] {},
            .minimise = [] {},
            .close = [] {},
            .start_drag = [] {},
            .open_address = [&](const std::string& a) -> std::expected<void, std::string> {
                fake.opened.push_back(a);
                return {};
            },
        },
        {
            {"here", shell::Runs::window_thread, [] { return shell::Answer("[1]"); }, {}},
            {"flood",
             shell::Runs::worker,
             [] {
                 for (int i = 0; i < 20000; ++i)
                     shell::emit("seq", std::to_string(i));
                 return shell::Answer("null");
             },
             {}},
        });

    shell::core::receive(R"({"id":1,"op":"invoke","command":"here"})");
    shell::core::receive(R"({"id":2,"op":"invoke","command":"nope"})");
    shell::core::receive(R"({"id":3,"op":"show"})");
    shell::core::receive(R"({"id":4,"op":"openUrl","url":"file:///etc/passwd"})");
    shell::core::receive(R"({"id":5,"op":"openUrl","url":"https://x.test/"})");
    shell::core::receive("garbage");
    ASSERT_EQ(fake.scripts.size(), 6u);
    EXPECT_EQ(fake.scripts[0], "window.__fendrakeShell.settle(1,true,[1])");
    EXPECT_EQ(fake.scripts[1],
              R"(window.__fendrakeShell.settle(2,false,"there is no command \"nope\""))");
    EXPECT_EQ(fake.scripts[2], "window.__fendrakeShell.settle(3,true,null)");
    EXPECT_TRUE(fake.scripts[3].starts_with("window.__fendrakeShell.settle(4,false,"));
    EXPECT_EQ(fake.scripts[4], "window.__fendrakeShell.settle(5,true,null)");
    EXPECT_TRUE(fake.scripts[5].starts_with("window.__fendrakeShell.refused("));
    EXPECT_EQ(fake.shown, 1);
    EXPECT_EQ(fake.opened, std::vector<std::string>{"https://x.test/"});

    // A new window's address is opened from the queue when the opener allows
    // it, and dropped otherwise; no answer goes to the page.
    fake.opened.clear();
    shell::core::open_new_window_address("file:///etc/passwd");
    shell::core::open_new_window_address("https://x.test/terms");
    EXPECT_TRUE(fake.opened.empty()) << "not inside the web view's handler";
    shell::core::run_dispatched();
    EXPECT_EQ(fake.opened, std::vector<std::string>{"https://x.test/terms"});
    EXPECT_EQ(fake.scripts.size(), 6u);

    // A worker floods events while this thread, standing in for the window's,
    // drains the queue: every event arrives once, in order, then the answer.
    fake.scripts.clear();
    shell::core::receive(R"({"id":6,"op":"invoke","command":"flood"})");
    const std::string answer = "window.__fendrakeShell.settle(6,true,null)";
    // The flood takes well under a second, under the sanitizers too; the
    // bound only turns a lost answer into a failure that says what came,
    // before the test's own timeout (120 s) would end it with nothing said.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fake.scripts.empty() || fake.scripts.back() != answer) {
        if (std::chrono::steady_clock::now() > give_up)
            FAIL() << "no answer to the flood within 30 s: " << fake.scripts.size()
                   << " scripts came, the last ["
                   << (fake.scripts.empty() ? std::string() : fake.scripts.back()) << "]";
        shell::core::run_dispatched();
        std::this_thread::yield();
    }
    ASSERT_EQ(fake.scripts.size(), 20001u);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(fake.scripts[i],
                  "window.__fendrakeShell.event(\"seq\"," + std::to_string(i) + ")");

    // Once the window has gone, dispatched work and events are dropped.
    shell::core::detach();
    fake.scripts.clear();
    shell::emit("seq", "1");
    shell::core::run_dispatched();
    EXPECT_TRUE(fake.scripts.empty());
}

} // namespace
