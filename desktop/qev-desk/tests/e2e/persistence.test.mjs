// What the desk keeps in the browser (local storage, cookies) is still there
// when the app starts again for the same user.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { appEnvironment, startApp, startDisplay, startTestHost, stopProcess, waitFor } from "./harness.mjs";

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

// Reports what the page finds, then stores what a later start should find.
const pageScript = `
  if (document.documentElement.getAttribute("data-shell") === "desktop") {
    const found = { storage: localStorage.getItem("desk-note"), cookie: document.cookie };
    localStorage.setItem("desk-note", "kept");
    document.cookie = "desk-session=kept; Max-Age=31536000; Path=/";
    fetch("/report", { method: "POST", body: JSON.stringify(found) });
  }`;

// Local storage belongs to an origin, port included: both runs use one port.
const port = 7481;

// Runs the app once with `home` until its desk page has reported, then quits
// it the way the system asks an app to; returns the report and the Cookie
// header the desk host saw on the desk page's own request.
async function runOnce(home) {
  const cookies = [];
  const host = await startTestHost({
    port,
    pageScript,
    handle: (request) => {
      if (request.url === "/login") cookies.push(request.headers.cookie ?? "");
      return false;
    },
  });
  const app = startApp(appEnvironment(display.display, { HOME: home, QEV_DESK_HOST: host.base }));
  try {
    const report = await waitFor("the desk page's report", () => host.reports[0], 40000);
    await stopProcess(app.child, "SIGTERM");
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.stderr());
    return { report, cookie: cookies.at(-1) };
  } finally {
    await stopProcess(app.child, "SIGKILL");
    await host.stop();
  }
}

test("local storage and cookies survive a restart, kept in the app's support folder", async () => {
  const home = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-persist-"));
  const first = await runOnce(home);
  assert.deepEqual(first.report, { storage: null, cookie: "" }, "a new user starts empty");

  const second = await runOnce(home);
  assert.equal(second.report.storage, "kept");
  assert.equal(second.report.cookie, "desk-session=kept");
  assert.match(second.cookie, /desk-session=kept/, "the cookie reaches the desk host");

  // Not a recursive listing: the engine's helper processes may still be
  // tidying folders inside while the test looks.
  const support = path.join(home, "Library/Application Support");
  const apps = readdirSync(support);
  assert.ok(apps.some((app) => existsSync(path.join(support, app, "WebKit"))), `website data under ${support}: ${apps}`);
});
