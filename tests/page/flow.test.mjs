// Install, finish, open and fail: the page's road from the start step to the
// closed window, driven through the fake shell with the clock under control.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { launch, openSetup } from "./support/harness.mjs";

let browser;
before(async () => (browser = await launch()));
after(() => browser?.close());

const SENTENCE = "Fendrake didn’t finish installing (you still have 2.8.1). Close Fendrake if it’s open, then try again.";

describe("install", () => {
  it("shows the busy step, then finishes 450 ms after success with the done step", async () => {
    const s = await openSetup(browser);
    try {
      await s.click("#go");
      let st = await s.state();
      assert.deepEqual(st.steps, ["s-busy"]);
      assert.equal(st.title, "Installing Fendrake");
      assert.equal(st.sub, "About half a minute.");
      assert.equal(st.stageText, "Getting ready…");
      assert.equal(st.pct, "0%");
      assert.equal(st.fill, "0%");
      assert.deepEqual(st.stages, ["on", "", "", ""]);
      assert.equal(await s.invoked("install"), 1);

      await s.emit("progress", 40);
      await s.settle("install", true, null);
      st = await s.state();
      assert.deepEqual(st.steps, ["s-busy"]);
      assert.deepEqual(st.stages, ["done", "done", "done", "on"]);
      assert.equal(st.stageText, "Done");
      assert.equal(st.pct, "100%");
      assert.equal(st.fill, "100%");

      await s.run(449);
      assert.deepEqual((await s.state()).steps, ["s-busy"]);
      await s.run(1);
      st = await s.state();
      assert.deepEqual(st.steps, ["s-done"]);
      assert.equal(st.title, "Fendrake is ready");
      assert.ok(st.check, "the title holds the check mark");
      assert.equal(st.sub, "More FPS, less lag. <b>One click.</b>");
      assert.equal(st.open, "Open Fendrake");
      assert.equal(st.focus, "open");
      assert.deepEqual(await s.violations(), []);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  });

  it("failure shows the sentence as text under \"That didn’t finish\" and stops the tips", async () => {
    const s = await openSetup(browser);
    try {
      await s.startInstall();
      const tip = (await s.state()).tip;
      const hostile = "<b>Bold</b> & <img src=x> " + SENTENCE;
      await s.settle("install", false, hostile);
      const st = await s.state();
      assert.deepEqual(st.steps, ["s-err"]);
      assert.equal(st.title, "That didn’t finish");
      assert.equal(st.sub, "");
      assert.equal(st.err, hostile);
      assert.equal(st.errMarkup, 0, "the sentence goes in as text");
      const subHeight = await s.page.evaluate(() => document.getElementById("sub").clientHeight);
      assert.equal(subHeight, 22, "the empty subtitle keeps its height");
      await s.run(3800 * 2 + 300);
      assert.equal((await s.state()).tip, tip, "no tip rotation after the install ended");
      assert.deepEqual(await s.violations(), []);
    } finally {
      await s.close();
    }
  });

  it("the close button works while an install runs", async () => {
    const s = await openSetup(browser);
    try {
      await s.startInstall();
      await s.emit("progress", 30);
      await s.click("#close");
      assert.equal((await s.calls("close")).length, 1);
      await s.click("#min");
      assert.equal((await s.calls("minimise")).length, 1);
      assert.equal(await s.invoked("install"), 1);
    } finally {
      await s.close();
    }
  });
});

// Brings a fresh page to the done step.
async function toDone(s) {
  await s.startInstall();
  await s.settle("install", true, null);
  await s.run(450);
  assert.deepEqual((await s.state()).steps, ["s-done"]);
}

describe("open", () => {
  it("success closes the window 600 ms later", async () => {
    const s = await openSetup(browser);
    try {
      await toDone(s);
      await s.click("#open");
      let st = await s.state();
      assert.equal(st.open, "Opening…");
      assert.ok(st.openDisabled);
      assert.equal(await s.invoked("launch"), 1);
      await s.settle("launch", true, null);
      await s.run(599);
      assert.equal((await s.calls("close")).length, 0);
      await s.run(1);
      assert.equal((await s.calls("close")).length, 1);
      st = await s.state();
      assert.deepEqual(st.steps, ["s-done"]);
    } finally {
      await s.close();
    }
  });

  it("failure shows the error step under the done title; Try again reinstalls and restores the button", async () => {
    const s = await openSetup(browser);
    try {
      await toDone(s);
      await s.click("#open");
      const sentence = "Couldn’t open Fendrake. Open it from the Start menu.";
      await s.settle("launch", false, sentence);
      let st = await s.state();
      assert.deepEqual(st.steps, ["s-err"]);
      assert.equal(st.err, sentence);
      assert.equal(st.title, "Fendrake is ready");
      assert.ok(st.check);
      assert.equal(st.sub, "More FPS, less lag. <b>One click.</b>");
      await s.run(5000);
      assert.equal((await s.calls("close")).length, 0);

      await s.click("#again");
      st = await s.state();
      assert.deepEqual(st.steps, ["s-busy"]);
      assert.equal(await s.invoked("install"), 2);
      assert.equal(st.title, "Installing Fendrake");
      await s.settle("install", true, null);
      await s.run(450);
      st = await s.state();
      assert.deepEqual(st.steps, ["s-done"]);
      assert.equal(st.open, "Open Fendrake");
      assert.equal(st.openDisabled, false);
      assert.equal(await s.page.locator("#title .chk").count(), 1, "one check mark, not two");
      await s.click("#open");
      assert.equal(await s.invoked("launch"), 2);
    } finally {
      await s.close();
    }
  });
});

describe("Enter key", () => {
  it("installs, does nothing while busy, opens once, and retries", async () => {
    const s = await openSetup(browser);
    try {
      await s.page.focus("#go");
      await s.press("Enter");
      assert.equal(await s.invoked("install"), 1, "one install even with the button focused");
      assert.deepEqual((await s.state()).steps, ["s-busy"]);
      await s.page.focus("#track");
      await s.press("Enter");
      assert.equal(await s.invoked("install"), 1, "busy: nothing to press");

      await s.settle("install", false, SENTENCE);
      assert.deepEqual((await s.state()).steps, ["s-err"]);
      await s.press("Enter");
      assert.equal(await s.invoked("install"), 2, "error: Enter retries");

      await s.settle("install", true, null);
      await s.run(450);
      await s.press("Enter");
      assert.equal((await s.state()).open, "Opening…");
      await s.press("Enter");
      await s.run(100);
      assert.equal(await s.invoked("launch"), 1, "a second Enter while opening does nothing");
      assert.equal(await s.invoked("install"), 2);
    } finally {
      await s.close();
    }
  });

  // A keyboard user reaches the window buttons with Shift+Tab from the gold
  // button (once: Close, twice: Minimise): Enter there is that button's, in
  // every step, and never presses the gold button.
  for (const [control, op, presses] of [
    ["close", "close", 1],
    ["min", "minimise", 2],
  ]) {
    it(`on ${op} acts on that button alone: no install, no launch`, async () => {
      const s = await openSetup(browser);
      const shiftTabTo = async () => {
        for (let n = 0; n < presses; n++) await s.press("Shift+Tab");
        assert.equal((await s.state()).focus, control);
      };
      try {
        await shiftTabTo();
        await s.press("Enter");
        assert.equal((await s.calls(op)).length, 1);
        assert.equal(await s.invoked("install"), 0);
        assert.deepEqual((await s.state()).steps, ["s-start"]);

        await toDone(s);
        await shiftTabTo();
        await s.press("Enter");
        assert.equal((await s.calls(op)).length, 2);
        assert.equal(await s.invoked("launch"), 0);
        assert.equal((await s.state()).open, "Open Fendrake");
      } finally {
        await s.close();
      }
    });
  }

  // A click focuses a window button or a link just as Tab does, but it is the
  // mouse's: Enter after it is the gold button's. Restoring the window after
  // Minimise and pressing Enter installs, it does not minimise again; Enter
  // after Terms installs, it does not open the terms again. A press on a
  // control the keyboard had focused is the mouse's too; once the keyboard
  // moves the focus, Enter is the focused control's again.
  for (const { name, first = [], press, op, keys = [], installs, acts } of [
    { name: "Minimise", press: "#min", op: "minimise", installs: 1, acts: 1 },
    { name: "Terms", press: "text=Terms", op: "openUrl", installs: 1, acts: 1 },
    {
      name: "Minimise focused by Shift+Tab",
      first: ["Shift+Tab", "Shift+Tab"],
      press: "#min",
      op: "minimise",
      installs: 1,
      acts: 1,
    },
    { name: "Minimise", press: "#min", op: "minimise", keys: ["Tab", "Shift+Tab"], installs: 0, acts: 2 },
  ]) {
    const then = [...keys, "Enter"].join(", ");
    it(`a mouse press on ${name}, then ${then}: ${installs} install(s), ${op} ${acts} time(s)`, async () => {
      const s = await openSetup(browser);
      try {
        for (const key of first) await s.press(key);
        await s.click(press);
        const focused = await s.page.evaluate(() => document.activeElement.id || document.activeElement.textContent);
        assert.ok(["min", "Terms"].includes(focused), `the press focused its control (focus on "${focused}")`);
        for (const key of [...keys, "Enter"]) await s.press(key);
        await s.run(100);
        assert.equal(await s.invoked("install"), installs, "installs");
        assert.equal((await s.calls(op)).length, acts, `${op} calls`);
        assert.deepEqual((await s.state()).steps, [installs ? "s-busy" : "s-start"]);
      } finally {
        await s.close();
      }
    });
  }

  it("a mouse press on Minimise in the done step, then Enter: opens once", async () => {
    const s = await openSetup(browser);
    try {
      await toDone(s);
      await s.click("#min");
      await s.press("Enter");
      assert.equal(await s.invoked("launch"), 1, "Enter opens the product");
      assert.equal((await s.calls("minimise")).length, 1, "and does not minimise again");
    } finally {
      await s.close();
    }
  });
});
