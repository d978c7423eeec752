// The shell's injected script: runs in every page before the page's own script
// and defines the global object `window.shell`, the page's only way to reach
// the program and its window. Both shells (WebKitGTK, WebView2) inject a script
// with this interface; only the transport underneath differs.
//
//   shell.invoke(command)          -> Promise: the command's parsed JSON result,
//                                     or rejected with its error string
//   shell.listen(event, handler)   -> Promise, resolved once registered;
//                                     handler(payload) per event, in emission order
//   shell.show()                   -> Promise: the hidden window is shown
//   shell.focus()                  -> Promise: the window is in front, focused
//   shell.minimise()               -> Promise
//   shell.close()                  -> Promise: the window closes, the program ends
//   shell.openUrl(address)         -> Promise: opened in the default browser;
//                                     refused unless http, https, mailto or tel
//
// Every operation answers with a promise and rejects with a string. Commands
// take no arguments. Drag regions: a primary-button press on an element that
// itself carries the attribute `data-shell-drag` starts a window move.
// The whole contract, with how the page is served, is in SCRIPT_INTERFACE.md.
//
// Below is the body: a function of the transport's `post(text)`, which hands
// one JSON message to the program. Each shell calls it with its own post (the
// program wraps it when it builds the injected script). The program answers
// through `window.__fendrakeShell`: settle(id, ok, value) for a request,
// event(name, payload) for an event, refused(error) for a message it could
// not even read.
(function (post) {
  "use strict";
  if (window.shell) return;

  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  function request(op, fields) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        post(JSON.stringify(Object.assign({ id, op }, fields)));
      } catch (error) {
        pending.delete(id);
        reject(String((error && error.message) || error));
      }
    });
  }

  const native = Object.freeze({
    settle(id, ok, value) {
      const waiting = pending.get(id);
      if (!waiting) return;
      pending.delete(id);
      (ok ? waiting.resolve : waiting.reject)(value);
    },
    event(name, payload) {
      for (const handler of listeners.get(name) || []) {
        // One listener's fault must not keep the event from the others.
        try {
          handler(payload);
        } catch (error) {
          setTimeout(() => {
            throw error;
          });
        }
      }
    },
    refused(error) {
      console.error("shell: " + error);
    },
  });
  Object.defineProperty(window, "__fendrakeShell", { value: native });

  const shell = Object.freeze({
    invoke(command) {
      if (typeof command !== "string") return Promise.reject("a command is named by a string");
      return request("invoke", { command });
    },
    listen(event, handler) {
      if (typeof event !== "string" || typeof handler !== "function")
        return Promise.reject("listen takes an event name and a function");
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(handler);
      return Promise.resolve();
    },
    show: () => request("show", {}),
    focus: () => request("focus", {}),
    minimise: () => request("minimise", {}),
    close: () => request("close", {}),
    openUrl(address) {
      if (typeof address !== "string") return Promise.reject("an address is a string");
      return request("openUrl", { url: address });
    },
  });
  Object.defineProperty(window, "shell", { value: shell, enumerable: true });

  // Drag regions: a primary press on the marked element itself, not on a
  // child. A double press would ask for a maximise toggle, which does nothing
  // for this window, so it sends nothing.
  window.addEventListener(
    "mousedown",
    (event) => {
      const target = event.target;
      if (event.button !== 0 || event.detail > 1) return;
      if (target instanceof Element && target.hasAttribute("data-shell-drag"))
        request("drag", {}).catch(() => {});
    },
    true
  );

  // The address opener's link handling: a primary click the page has not
  // handled, without Alt or Meta, on a web, mail or phone link that would
  // open a new window (target _blank, or Ctrl or Shift held) goes to the
  // default browser instead.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !link.href) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let scheme;
    try {
      scheme = new URL(link.href).protocol;
    } catch {
      return;
    }
    if (!["http:", "https:", "mailto:", "tel:"].includes(scheme)) return;
    event.preventDefault();
    request("openUrl", { url: link.href }).catch(() => {});
  });
})
