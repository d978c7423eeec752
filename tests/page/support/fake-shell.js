// A scripted fake of the shell's script interface (src/shell/SCRIPT_INTERFACE.md),
// put into the page before the page's own script. It records every call with
// the page's (fake) clock time and leaves each command's answer to the test,
// except `info`, which answers at once as the options say. Policy violations
// are recorded too, so a test can tell that the page itself caused none.
//
// Options: info: {installed} | {reject: text} | "pending"; fail: [operation names
// whose promise rejects, e.g. "show", "openUrl"]; holdDecode: true keeps every
// image's decode() waiting until fake.releaseDecode(); noFrames: true makes
// requestAnimationFrame never call back, as in a web view that draws nothing
// for a window never shown.
export function installFakeShell(options) {
  const fake = { calls: [], listeners: {}, pending: {}, violations: [] };
  window.__fake = fake;
  const record = (op, arg) => fake.calls.push({ op, arg, at: Date.now() });
  const answer = (op) => (options.fail?.includes(op) ? Promise.reject(`${op} refused`) : Promise.resolve());

  window.shell = {
    invoke(command) {
      record("invoke", command);
      const info = options.info ?? { installed: false };
      if (command === "info" && info !== "pending") {
        if ("reject" in info) return Promise.reject(info.reject);
        return Promise.resolve({
          version: "2.9.0",
          dir: "C:\\Users\\Ana\\AppData\\Local\\Programs\\Fendrake Tweaks",
          installed: info.installed,
        });
      }
      return new Promise((resolve, reject) => (fake.pending[command] ??= []).push({ resolve, reject }));
    },
    listen(event, handler) {
      record("listen", event);
      (fake.listeners[event] ??= []).push(handler);
      return Promise.resolve();
    },
    show: () => (record("show"), answer("show")),
    focus: () => (record("focus"), answer("focus")),
    minimise: () => (record("minimise"), answer("minimise")),
    close: () => (record("close"), answer("close")),
    openUrl: (address) => (record("openUrl", address), answer("openUrl")),
  };

  fake.emit = (event, payload) => {
    for (const handler of fake.listeners[event] ?? []) handler(payload);
  };
  fake.settle = (command, ok, value) => {
    const waiting = fake.pending[command]?.shift();
    if (!waiting) throw new Error(`no ${command} call is waiting`);
    if (ok) waiting.resolve(value);
    else waiting.reject(value);
  };
  if (options.noFrames) window.requestAnimationFrame = () => 1;
  if (options.holdDecode) {
    const decode = HTMLImageElement.prototype.decode;
    let release;
    const released = new Promise((r) => (release = r));
    fake.releaseDecode = release;
    HTMLImageElement.prototype.decode = function () {
      return released.then(() => decode.call(this));
    };
  }
  document.addEventListener("securitypolicyviolation", (e) =>
    fake.violations.push({ directive: e.effectiveDirective, sample: e.sample })
  );
}
