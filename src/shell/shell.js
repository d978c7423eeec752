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
