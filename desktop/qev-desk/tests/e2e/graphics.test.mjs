// The web view never composites with OpenGL, so the app's own process brings
// up no GL stack (about a tenth of the app's memory); the desk's WebGL, drawn
// by the engine's web content process, still works; and pages move as much as
// the desktop allows.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { appEnvironment, startApp, startDisplay, startTestHost, stopProcess, waitFor } from "./harness.mjs";

// Clears a WebGL canvas to red and reports the pixel it reads back.
const pageScript = `
  if (document.documentElement.getAttribute("data-shell") === "desktop") {
    const gl = document.createElement("canvas").getContext("webgl");
    const pixel = new Uint8Array(4);
    if (gl) {
      gl.clearColor(1, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    }
    fetch("/report", { method: "POST", body: JSON.stringify({ webgl: !!gl, pixel: Array.from(pixel) }) });
  }`;

test("the app process loads no GL driver, and the desk's WebGL draws", async () => {
  const display = await startDisplay();
  const host = await startTestHost({ pageScript });
  const app = startApp(appEnvironment(display.display, { QEV_DESK_HOST: host.base }));
  try {
    const report = await waitFor("the desk page's report", () => host.reports[0], 40000);
    assert.deepEqual(report, { webgl: true, pixel: [255, 0, 0, 255] });
    const libraries = readFileSync(`/proc/${app.child.pid}/maps`, "utf8")
      .split("\n")
      .filter((line) => /_dri\.so|libLLVM|libEGL_mesa|libGLX_mesa/.test(line));
    assert.deepEqual(libraries, []);
  } finally {
    await stopProcess(app.child, "SIGKILL");
    await host.stop();
    await display.stop();
  }
});

// Without a GPU the app names the web content's render device, under which the
// engine itself would see motion allowed whatever the desktop says. The boot
// page's entrance and a desk page's own animation follow the desktop setting
// both ways: the trace counts the boot page's animations still running after
// its first contentful paint, the desk page reports its own.
const movingDesk = `
  if (document.documentElement.getAttribute("data-shell") === "desktop") {
    const style = document.createElement("style");
    style.textContent = "@keyframes in { from { opacity: 0 } to { opacity: 1 } } .cue { animation: in 4s linear both; }";
    document.head.append(style);
    const cue = document.createElement("div");
    cue.className = "cue";
    cue.textContent = "On air";
    document.body.append(cue);
    requestAnimationFrame(() => requestAnimationFrame(() => fetch("/report", { method: "POST", body: JSON.stringify({
      opacity: Number(getComputedStyle(cue).opacity),
      running: document.getAnimations().filter((a) => a.playState === "running").length,
    }) })));
  }`;

for (const animations of [false, true]) {
  test(`with the desktop's animations ${animations ? "on, pages move" : "off, pages stay still"}`, async () => {
    const config = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-config-"));
    mkdirSync(path.join(config, "gtk-3.0"));
    writeFileSync(path.join(config, "gtk-3.0/settings.ini"), `[Settings]\ngtk-enable-animations=${animations}\n`);
    const display = await startDisplay();
    const host = await startTestHost({ pageScript: movingDesk });
    const app = startApp(appEnvironment(display.display,
      { QEV_DESK_HOST: host.base, XDG_CONFIG_HOME: config, QEV_STARTUP_TRACE: "1" }));
    try {
      const desk = await waitFor("the desk page's report", () => host.reports[0], 40000);
      const boot = app.stderr().split("\n").find((line) => / animations running after first contentful paint$/.test(line));
      assert.ok(boot, "the trace reports the boot page's first contentful paint");
      const bootRunning = Number(boot.match(/web content: (\d+) animations running/)[1]);
      if (animations) {
        assert.ok(bootRunning > 0, boot);
        assert.ok(desk.running > 0 && desk.opacity < 1, JSON.stringify(desk));
      } else {
        assert.equal(bootRunning, 0, boot);
        assert.deepEqual(desk, { opacity: 1, running: 0 });
      }
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
      await display.stop();
      rmSync(config, { recursive: true, force: true });
    }
  });
}
