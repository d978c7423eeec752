/*
 * Carries page messages to commands and window actions, and carries answers and events back as
 * scripts. receive parses a message and answers it directly, except for worker commands, whose
 * answer returns through the queue. dispatch may be called from any thread, while run_dispatched
 * empties the queue on the window's thread, where the attached window and command table are used.
 * The queue has its own lock; the attached state has none and relies on that thread rule.
 */
#include "shell/core.h"

#include "shell/address.h"
#include "shell/messages.h"

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace shell {
namespace {

struct Queue {
    std::mutex lock;
    std::deque<std::function<void()>> work;
    bool closed = false;
};

Queue& queue() {
    static Queue* q = new Queue; // outlives worker threads at process end
    return *q;
}

// Window-thread state: touched only on the window's thread.
struct Attached {
    core::Window window;
    std::vector<Command> commands;
};
std::unique_ptr<Attached> attached;

// The test matters for work that run_dispatched has already taken out of the queue, which detach
// can no longer clear.
void run_script(const std::string& script) {
    if (attached)
        attached->window.run_script(script);
}

void settle(std::int64_t id, const Answer& answer) {
    run_script(settle_script(id, answer));
}

// A worker task: the work runs on a thread of its own; its answer comes back
// through the queue, after every event the work emitted.
void start_task(std::int64_t id, const Command& command) {
    const auto settle_later = [id](Answer answer) {
        dispatch([id, answer = std::move(answer)] { settle(id, answer); });
    };
    try {
        // The thread gets its own copies of the handler and the fallback, since detach may destroy
        // the command table while the work still runs.
        std::thread([handler = command.handler, fallback = command.if_cancelled, settle_later] {
            Answer answer = fallback;
            try {
                answer = handler();
            } catch (...) {
                // The work was cut short: the command's fallback answers.
            }
            settle_later(std::move(answer));
        }).detach();
    } catch (...) {
        // Reached when the thread could not be started. This is still the window's thread, so the
        // answer needs no queue.
        settle(id, command.if_cancelled);
    }
}

// The first command with the name wins. One that is not a worker runs right here, so the window's
// thread waits until its handler returns.
void invoke(std::int64_t id, const std::string& name) {
    for (const Command& command : attached->commands) {
        if (command.name != name)
            continue;
        if (command.runs == Runs::worker)
            start_task(id, command);
        else
            settle(id, command.handler());
        return;
    }
    settle(id, std::unexpected("there is no command \"" + name + "\""));
}

} // namespace

void emit(std::string_view event, std::string json_payload) {
    dispatch([script = event_script(event, json_payload)] { run_script(script); });
}

void dispatch(std::function<void()> work) {
    Queue& q = queue();
    bool was_empty;
    {
        std::lock_guard hold(q.lock);
        if (q.closed)
            return;
        was_empty = q.work.empty();
        q.work.push_back(std::move(work));
    }
    // Only a push onto an empty queue wakes the window's thread: three pushes before it runs cause
    // one wake, and that run takes all three. The lock is released first, so the woken thread need
    // not wait for it.
    if (was_empty)
        core::wake_window_thread();
}

namespace core {

void attach(Window window, std::vector<Command> commands) {
    attached = std::make_unique<Attached>(Attached{std::move(window), std::move(commands)});
    Queue& q = queue();
    std::lock_guard hold(q.lock);
    // Reopens the queue if an earlier detach closed it.
    q.closed = false;
}

void detach() {
    attached.reset();
    Queue& q = queue();
    // Closing and clearing under one lock leaves no gap in which a worker could add work that
    // would outlast the window.
    std::lock_guard hold(q.lock);
    q.closed = true;
    q.work.clear();
}

void run_dispatched() {
    Queue& q = queue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard hold(q.lock);
        // Taking the whole batch lets the work run without the lock, so it may itself call
        // dispatch. What it adds finds an empty queue, causes a new wake and waits for the next
        // run.
        batch.swap(q.work);
    }
    for (auto& work : batch)
        work();
}

void open_new_window_address(std::string_view address) {
    auto checked = check_address(address);
    if (!checked)
        return;
    // The queued work owns its copy of the address, as the caller's text may be gone when it runs.
    // No request is waiting for an answer, so the outcome is dropped.
    dispatch([address = std::move(*checked)] {
        if (attached)
            (void)attached->window.open_address(address);
    });
}

void receive(std::string_view text) {
    if (!attached)
        return;
    auto request = parse_request(text);
    if (!request) {
        // An error that still has an id settles that request; without one there is no request to
        // settle, so the page gets a general refusal instead.
        if (request.error().id)
            settle(*request.error().id, std::unexpected(request.error().error));
        else
            run_script(refused_script(request.error().error));
        return;
    }
    const Window& window = attached->window;
    const std::int64_t id = request->id;
    const Answer done = "null";
    switch (request->operation) {
    case Operation::invoke:
        invoke(id, request->argument);
        return;
    case Operation::show:
        window.show();
        break;
    case Operation::focus:
        window.focus();
        break;
    case Operation::minimise:
        window.minimise();
        break;
    case Operation::drag:
        window.start_drag();
        break;
    case Operation::close:
        // Answered first: once the window is gone nothing reaches the page.
        settle(id, done);
        window.close();
        return;
    case Operation::open_url: {
        auto address = check_address(request->argument);
        if (!address) {
            settle(id, std::unexpected(address.error()));
            return;
        }
        const auto opened = window.open_address(*address);
        settle(id, opened ? done : Answer(std::unexpected(opened.error())));
        return;
    }
    }
    settle(id, done);
}

} // namespace core
} // namespace shell
