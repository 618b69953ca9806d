// The web view never composites with OpenGL, so the app's own process brings
// up no GL stack (about a tenth of the app's memory); the desk's WebGL, drawn
// by the engine's web content process, still works.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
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
