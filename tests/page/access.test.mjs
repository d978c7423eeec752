// The page for people who do not use it with a mouse and default settings:
// axe's rule sets on the four steps, what Chromium's accessibility tree gives
// a screen reader, a keyboard-only road, reduced motion and a contrast theme.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { AxeBuilder } from "@axe-core/playwright";
import { launch, openSetup } from "./support/harness.mjs";
import { readPixels } from "./support/pixels.mjs";

const ARTIFACTS = fileURLToPath(new URL("./artifacts/", import.meta.url));
const SENTENCE = "Fendrake couldn’t be installed. Try again.";

let browser;
before(async () => {
  browser = await launch();
  mkdirSync(ARTIFACTS, { recursive: true });
});
after(() => browser?.close());

// Brings a fresh page to one of the four steps, the way a user gets there.
const STEPS = {
  async start() {},
  async busy(s) {
    await s.startInstall();
    await s.emit("status", "Installing…");
    await s.emit("progress", 42);
  },
  async done(s) {
    await s.startInstall();
    await s.settle("install", true, null);
    await s.run(450);
  },
  async error(s) {
    await s.startInstall();
    await s.settle("install", false, SENTENCE);
  },
};

async function at(step, { media, ...options } = {}) {
  const s = await openSetup(browser, options);
  if (media) await s.page.emulateMedia(media);
  // The reveal starts once the font and the picture are ready, which takes real
  // time (more on a busy machine) whatever the page's clock says: it focuses
  // the gold button, then shows the window two frames later.
  await s.page.waitForFunction(() => document.activeElement?.id === "go");
  await s.run(100);
  await STEPS[step](s);
  await s.run(600); // entrances and tip fades end
  return s;
}

// Chromium's accessibility tree, as a screen reader gets it: the nodes that
// are not ignored, each with role, name, value and properties by name.
async function tree(s) {
  const cdp = await s.context.newCDPSession(s.page);
  try {
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    return nodes
      .filter((n) => !n.ignored)
      .map((n) => ({
        id: n.nodeId,
        parent: n.parentId,
        role: n.role?.value,
        name: n.name?.value ?? "",
        value: n.value?.value,
        description: n.description?.value ?? "",
        props: Object.fromEntries((n.properties ?? []).map((p) => [p.name, p.value.value])),
      }));
  } finally {
    await cdp.detach();
  }
}

// The text that the live regions of the given politeness hold now.
function liveText(nodes, politeness) {
  const roots = new Set(nodes.filter((n) => n.props.live === politeness && "relevant" in n.props).map((n) => n.id));
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const inRoot = (n) => {
    for (let p = n; p; p = byId.get(p.parent)) if (roots.has(p.id)) return true;
    return false;
  };
  return nodes
    .filter((n) => n.role === "StaticText" && inRoot(n))
    .map((n) => n.name)
    .join("");
}

// Whether a node lies inside any live region.
function isLive(nodes, node) {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  for (let p = node; p; p = byId.get(p.parent)) if ("live" in p.props) return true;
  return false;
}

describe("axe: WCAG 2.2 A and AA and best practice", () => {
  for (const step of Object.keys(STEPS)) {
    it(`${step}: no violations`, async () => {
      const s = await at(step);
      try {
        await s.page.clock.resume(); // axe waits on timers of its own
        const result = await new AxeBuilder({ page: s.page })
          .withTags(["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa", "best-practice"])
          .analyze();
        const found = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`);
        assert.deepEqual(found, []);
        assert.ok(result.passes.length > 10, "axe looked at the page");
      } finally {
        await s.close();
      }
    });
  }
});

describe("what a screen reader gets", () => {
  const LANDMARKS = [
    // step, the heading's name, the links' names
    ["start", "Fendrake", ["Terms", "Privacy Policy"]],
    ["done", "Fendrake is ready", []],
  ];
  for (const [step, heading, links] of LANDMARKS) {
    it(`${step}: one main landmark, the heading, named controls, no decorative pictures, English`, async () => {
      const s = await at(step);
      try {
        const nodes = await tree(s);
        const roles = (role) => nodes.filter((n) => n.role === role);
        assert.equal(roles("main").length, 1, "one main");
        assert.deepEqual(
          roles("heading").map((n) => n.name.trim()),
          [heading]
        );
        assert.deepEqual(roles("image"), [], "logos, picture and check mark stay out");
        for (const control of [...roles("button"), ...roles("link")])
          assert.notEqual(control.name.trim(), "", `${control.role} without a name`);
        assert.deepEqual(
          roles("link").map((n) => n.name),
          links
        );
        assert.equal(await s.page.evaluate(() => document.documentElement.lang), "en");
      } finally {
        await s.close();
      }
    });
  }

  it("the bar is a progressbar that follows the shown value and stage", async () => {
    const s = await at("start");
    try {
      await s.startInstall();
      const bar = async () => (await tree(s)).find((n) => n.role === "progressbar");
      let node = await bar();
      assert.equal(node.name, "Setup progress");
      assert.deepEqual([node.props.valuemin, node.props.valuemax], [0, 100]);
      // Chromium's tree reports an empty value text whatever the page sets, so
      // the text is read where the platform's accessibility layer takes it from.
      const valueText = () => s.page.getAttribute("#track", "aria-valuetext");
      assert.equal(node.value, 0);
      assert.equal(await valueText(), "Getting ready… 0%");
      assert.equal(node.props.focused, true, "the focus moved from the hidden button to the bar");

      const cases = [
        // event, payload, value text, number
        ["progress", 42, "Installing… 42%", 42],
        ["status", "Checking…", "Checking it’s all there… 42%", 42],
        ["progress", 140, "Checking it’s all there… 100%", 100],
      ];
      for (const [event, payload, text, value] of cases) {
        await s.emit(event, payload);
        node = await bar();
        assert.equal(node.value, value, `${event} ${payload}`);
        assert.equal(await valueText(), text, `${event} ${payload}`);
      }
    } finally {
      await s.close();
    }
  });

  it("stages and the done title are said politely once each, a failure at once, tips never", async () => {
    const s = await at("start");
    try {
      await s.startInstall();
      const polite = async () => liveText(await tree(s), "polite");
      const cases = [
        // event, payload, polite text afterwards
        ["status", "Closing Fendrake…", "Closing Fendrake…"],
        ["progress", 12, "Installing…"],
        ["status", "Checking…", "Checking it’s all there…"],
      ];
      for (const [event, payload, text] of cases) {
        await s.emit(event, payload);
        assert.equal(await polite(), text, `${event} ${payload}`);
      }

      // A progress event repeating the stage changes nothing in the region.
      await s.page.evaluate(() => {
        window.__changes = 0;
        new MutationObserver((m) => (window.__changes += m.length)).observe(document.getElementById("say"), {
          childList: true,
          characterData: true,
          subtree: true,
        });
      });
      await s.emit("progress", 40);
      await s.emit("progress", 41);
      await s.emit("status", "Installing…");
      await s.emit("progress", 50);
      assert.equal(await polite(), "Installing…");
      assert.equal(await s.page.evaluate(() => window.__changes), 1, "one change for one new stage");

      await s.run(3800 * 2);
      const nodes = await tree(s);
      const tip = await s.page.textContent("#tip");
      assert.ok(tip.length > 20, "a tip is showing");
      const tipNodes = nodes.filter((n) => n.role === "StaticText" && tip.includes(n.name) && n.name.length > 3);
      assert.ok(tipNodes.length > 0, "the tip can be read");
      assert.ok(!tipNodes.some((n) => isLive(nodes, n)), "the tip is not in a live region");

      await s.settle("install", false, SENTENCE);
      assert.equal(liveText(await tree(s), "assertive"), SENTENCE);
      const again = (await tree(s)).find((n) => n.role === "button" && n.name === "Try again");
      assert.equal(again.props.focused, true, "the focus is on Try again");
      assert.equal(again.description, SENTENCE, "Try again is described by the sentence");

      // The retry, then success: the done title is said, the old failure is gone.
      await s.click("#again");
      await s.settle("install", true, null);
      await s.run(450);
      const done = await tree(s);
      assert.equal(liveText(done, "polite"), "Fendrake is ready");
      assert.equal(liveText(done, "assertive"), "");
    } finally {
      await s.close();
    }
  });
});

describe("keyboard alone", () => {
  // Tab runs gold button, links, window buttons; the web view cycles round
  // from the last to the first, which Shift+Tab from the gold button shows.
  it("Tab reaches the gold button, the links and the window buttons; Enter opens, installs and opens", async () => {
    const s = await at("start");
    try {
      const focused = () =>
        s.page.evaluate(() => {
          const e = document.activeElement;
          return {
            name: e.id || e.textContent,
            ring: e.matches(":focus-visible") ? getComputedStyle(e).outlineStyle : "none",
          };
        });
      assert.deepEqual(await focused(), { name: "go", ring: "none" }, "the page starts on the gold button, no ring");
      const order = [];
      for (const key of ["Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
        await s.press(key);
        order.push(await focused());
      }
      assert.deepEqual(order, [
        { name: "Terms", ring: "solid" },
        { name: "Privacy Policy", ring: "solid" },
        { name: "Terms", ring: "solid" },
        { name: "go", ring: "solid" },
        { name: "close", ring: "solid" },
        { name: "min", ring: "solid" },
      ]);

      await s.page.focus("text=Terms");
      await s.press("Enter");
      await s.press("Tab");
      await s.press("Enter");
      assert.deepEqual(
        (await s.calls("openUrl")).map((c) => c.arg),
        ["https://fendrake.com/terms", "https://fendrake.com/privacy"]
      );
      assert.equal(await s.invoked("install"), 0, "Enter on a link opens it and installs nothing");

      await s.press("Shift+Tab");
      await s.press("Shift+Tab");
      assert.deepEqual(await focused(), { name: "go", ring: "solid" });
      await s.press("Enter");
      assert.equal(await s.invoked("install"), 1);
      await s.settle("install", true, null);
      await s.run(450);
      assert.deepEqual(await focused(), { name: "open", ring: "solid" });
      await s.press("Enter");
      assert.equal(await s.invoked("launch"), 1);
    } finally {
      await s.close();
    }
  });

  it("the window losing the focus and getting it back draws no ring on the gold button", async () => {
    const s = await at("start");
    try {
      const ringAfter = (windowFocused) =>
        s.page.evaluate((windowFocused) => {
          const go = document.getElementById("go");
          const real = document.hasFocus;
          document.hasFocus = () => windowFocused;
          go.blur();
          document.hasFocus = real;
          go.focus();
          return go.matches(":focus-visible") ? getComputedStyle(go).outlineStyle : "none";
        }, windowFocused);
      assert.equal(await ringAfter(false), "none", "another window took the focus for a moment");
      assert.equal(await ringAfter(true), "solid", "the focus moved on within the page");
    } finally {
      await s.close();
    }
  });

  it("a mouse user sees no focus ring on the steps the script focuses", async () => {
    for (const step of ["busy", "done", "error"]) {
      const s = await at(step);
      try {
        const ring = await s.page.evaluate(() => {
          const e = document.activeElement;
          return [e.id, e.matches(":focus-visible") ? getComputedStyle(e).outlineStyle : "none"];
        });
        assert.deepEqual(ring, [{ busy: "track", done: "open", error: "again" }[step], "none"], step);
      } finally {
        await s.close();
      }
    }
  });
});

describe("reduced motion", () => {
  it("no endless animation runs on any step", async () => {
    for (const step of Object.keys(STEPS)) {
      const s = await at(step, { media: { reducedMotion: "reduce" } });
      try {
        const running = await s.page.evaluate(() =>
          document
            .getAnimations()
            .filter((a) => a.playState === "running")
            .map((a) => `${a.animationName ?? "transition"} ${a.effect.getComputedTiming().iterations}`)
        );
        assert.deepEqual(running, [], step);
      } finally {
        await s.close();
      }
    }
  });

  it("the bar still moves", async () => {
    const s = await at("busy", { media: { reducedMotion: "reduce" } });
    try {
      assert.equal(await s.page.evaluate(() => document.getElementById("fill").style.width), "42%");
    } finally {
      await s.close();
    }
  });

  it("with default settings the picture floats and the sheen sweeps", async () => {
    const s = await at("busy");
    try {
      const names = await s.page.evaluate(() =>
        document
          .getAnimations()
          .filter((a) => a.effect.getComputedTiming().iterations === Infinity)
          .map((a) => a.animationName)
          .sort()
      );
      assert.deepEqual(names, ["float", "sheen"]);
    } finally {
      await s.close();
    }
  });
});

// Contrast ratio between two sRGB colours, as WCAG defines it.
function contrast(a, b) {
  const lum = ([r, g, b]) => {
    const c = [r, g, b].map((v) => {
      const s = v / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

describe("contrast theme (forced colours)", () => {
  for (const step of Object.keys(STEPS)) {
    it(`${step}: every control and text stands out from the background`, async () => {
      const s = await at(step, { media: { forcedColors: "active" } });
      try {
        await s.page.mouse.move(2, 300);
        const png = await s.page.screenshot({ path: `${ARTIFACTS}forced-${step}.png`, animations: "disabled" });
        // Controls and texts of the visible step, the title and the title bar's buttons.
        const targets = await s.page.evaluate(() => {
          const visible = (e) => e.getClientRects().length > 0 && !e.closest("[hidden]");
          const box = (e) => {
            const r = e.getBoundingClientRect();
            return { x: Math.floor(r.left), y: Math.floor(r.top), width: Math.ceil(r.width), height: Math.ceil(r.height) };
          };
          const picked = [...document.querySelectorAll("button, a, #title, #stage-t, #pct, .stages span, #err")];
          return picked.filter(visible).map((e) => ({ what: e.id || e.textContent, box: box(e), button: e.matches(".btn") }));
        });
        const canvas = await s.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
        const background = canvas.match(/\d+/g).slice(0, 3).map(Number);
        const edges = targets.filter((t) => t.button).map((t) => [t.box.x + 1, t.box.y + t.box.height / 2]);
        const shot = await readPixels(browser, png, edges, targets.map((t) => t.box));
        targets.forEach((t, i) => {
          const best = Math.max(...shot.boxes[i].map((c) => contrast(c, background)));
          assert.ok(best >= 4.5, `${step}: ${t.what} reaches only ${best.toFixed(2)}:1`);
        });
        // A gold button's fill is gone in the theme: its border draws its shape.
        for (const edge of shot.points)
          assert.ok(contrast(edge, background) >= 3, `${step}: a button's edge at ${edge} is lost`);
      } finally {
        await s.close();
      }
    });
  }

  it("busy: the bar's fill, track and border and the stages stand apart", async () => {
    const s = await at("busy", { media: { forcedColors: "active" } });
    try {
      await s.page.mouse.move(2, 300);
      const png = await s.page.screenshot({ animations: "disabled" });
      const canvas = await s.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      const background = canvas.match(/\d+/g).slice(0, 3).map(Number);
      const [fill, track] = await Promise.all(["#fill", "#track"].map((sel) => s.page.locator(sel).boundingBox()));
      const y = Math.round(track.y + track.height / 2);
      const bar = await readPixels(
        browser,
        png,
        [
          [Math.round(fill.x + fill.width / 2), y],
          [Math.round(track.x + track.width * 0.75), y],
          [Math.round(track.x + track.width * 0.75), Math.round(track.y)],
        ],
        []
      );
      const [filled, empty, rim] = bar.points;
      assert.ok(contrast(filled, empty) >= 3, `fill ${filled} against track ${empty}`);
      assert.ok(contrast(rim, background) >= 3, `the track's border ${rim} is lost`);
      // The current stage, the passed ones and the coming ones look different.
      const looks = await s.page.evaluate(() =>
        [1, 2, 3].map((k) => {
          const c = getComputedStyle(document.getElementById("st" + k));
          return `${c.color} ${c.textDecorationLine} ${c.fontWeight}`;
        })
      );
      assert.equal(new Set(looks).size, 3, looks.join(" | "));
    } finally {
      await s.close();
    }
  });
});
