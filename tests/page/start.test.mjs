// The start step: what `info` changes, the window buttons and the two links.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { launch, openSetup } from "./support/harness.mjs";

let browser;
before(async () => (browser = await launch()));
after(() => browser?.close());

const TAGLINE = "More FPS, less lag. <b>One click.</b>";

describe("info", () => {
  const cases = [
    ["installed false", { installed: false }, "Install Fendrake", TAGLINE, "Version 2.9.0"],
    [
      "installed true",
      { installed: true },
      "Update Fendrake",
      "You have Fendrake. This updates it to <b>2.9.0</b>.",
      "Version 2.9.0",
    ],
    ["failing", { reject: "no answer" }, "Install Fendrake", TAGLINE, "Free"],
    ["not answered yet", "pending", "Install Fendrake", TAGLINE, "Free"],
  ];
  for (const [name, info, go, sub, ver] of cases) {
    it(`${name}: button "${go}", small print "${ver}"`, async () => {
      const s = await openSetup(browser, { shell: { info } });
      try {
        await s.run(50);
        const st = await s.state();
        assert.deepEqual(st.steps, ["s-start"]);
        assert.equal(st.title, "Fendrake");
        assert.equal(st.go, go);
        assert.equal(st.sub, sub);
        assert.equal(st.ver, ver);
        const small = await s.page.textContent("#s-start .small");
        assert.equal(
          small,
          `${ver} · installs just for you, no admin needed` +
            "By installing you agree to the Terms and Privacy Policy"
        );
        assert.equal(await s.invoked("info"), 1);
        assert.deepEqual((await s.calls("listen")).map((c) => c.arg).sort(), ["progress", "status"]);
        assert.deepEqual(s.errors, []);
      } finally {
        await s.close();
      }
    });
  }

  it("answered after Install: the busy step keeps its subtitle, the start step takes the answer", async () => {
    const s = await openSetup(browser, { shell: { info: "pending" } });
    try {
      await s.startInstall();
      await s.settle("info", true, { version: "2.9.0", dir: "", installed: true });
      let st = await s.state();
      assert.deepEqual(st.steps, ["s-busy"]);
      assert.equal(st.title, "Installing Fendrake");
      assert.equal(st.sub, "About half a minute.");
      assert.equal(st.go, "Update Fendrake");
      assert.equal(st.ver, "Version 2.9.0");
      await s.settle("install", false, "Fendrake couldn’t be installed. Try again.");
      st = await s.state();
      assert.deepEqual([st.steps, st.sub], [["s-err"], ""]);
    } finally {
      await s.close();
    }
  });

  it("writes an outside version as text, never as markup", async () => {
    const s = await openSetup(browser, { shell: { info: "pending" } });
    try {
      await s.settle("info", true, { version: "<i>9</i>&amp;", dir: "", installed: true });
      assert.equal(await s.page.textContent("#ver"), "Version <i>9</i>&amp;");
      assert.equal(await s.page.textContent("#sub b"), "<i>9</i>&amp;");
      assert.equal(await s.page.locator("#ver i, #sub i").count(), 0);
    } finally {
      await s.close();
    }
  });
});

describe("window buttons and links", () => {
  it("minimise and close ask the shell", async () => {
    const s = await openSetup(browser);
    try {
      await s.click("#min");
      assert.deepEqual((await s.calls("minimise")).length, 1);
      assert.deepEqual((await s.calls("close")).length, 0);
      await s.click("#close");
      assert.deepEqual((await s.calls("close")).length, 1);
    } finally {
      await s.close();
    }
  });

  it("links open their data-url only through the shell, and a refusal shows nothing", async () => {
    const s = await openSetup(browser, { shell: { fail: ["openUrl"] } });
    try {
      const before = s.page.url();
      const pages = s.context.pages().length;
      assert.equal(await s.page.locator("a[href]").count(), 0, "links carry no address of their own");
      await s.click("text=Terms");
      await s.click("text=Privacy Policy");
      await s.run(100);
      assert.deepEqual(
        (await s.calls("openUrl")).map((c) => c.arg),
        ["https://fendrake.com/terms", "https://fendrake.com/privacy"]
      );
      assert.equal(s.page.url(), before);
      assert.equal(s.context.pages().length, pages, "no page opened");
      assert.deepEqual((await s.state()).steps, ["s-start"]);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  });
});
