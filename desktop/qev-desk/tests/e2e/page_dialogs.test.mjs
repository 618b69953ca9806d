// The pages' own alert, confirm and prompt are page dialogs of the shell: one
// at a time, native, and never in the way of Quit.
import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  appEnvironment, getJson, mainWindow, portAnswers, pressKeys, processesRunning, sleep, startApp,
  standIns, startDisplay, startTestHost, stopProcess, waitFor, xdotool,
} from "./harness.mjs";

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

const alertHost = path.join(import.meta.dirname, "fixtures/alert_host.mjs");

// A node the app finds first on PATH, which runs the alert host instead of
// the development host, so that the app owns the host it talks to.
function alertHostNode() {
  const folder = mkdtempSync(path.join(os.tmpdir(), "qev-alert-node-"));
  writeFileSync(path.join(folder, "node"), `#!/bin/sh\nexec ${process.execPath} ${alertHost}\n`);
  chmodSync(path.join(folder, "node"), 0o755);
  return folder;
}

function windowsNamed(name) {
  return (xdotool(display.display, "search", "--onlyvisible", "--name", name) ?? "").split("\n").filter(Boolean);
}

describe("page dialogs", { concurrency: false }, () => {
  test("while a page dialog is open, alert returns at once, confirm is false and prompt is null", async () => {
    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const script = `
      const report = (value) => fetch("/report", { method: "POST", body: JSON.stringify(value) });
      if (document.documentElement.getAttribute("data-shell") === "desktop") (async () => {
        window.qev.dialog.ask("Keep this open?");
        // The ask is open once another dialog is refused.
        for (;;) {
          const refused = await window.qev.dialog.message("probe").then(() => false, (e) => String(e).includes("already open"));
          if (refused) break;
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        const start = performance.now();
        alert("Not now");
        const alertMs = performance.now() - start;
        report({ alertMs, confirm: confirm("Sure?"), prompt: prompt("Name?", "desk"), totalMs: performance.now() - start });
      })();`;
    const host = await startTestHost({ port: 7480, pageScript: script });
    const app = startApp(appEnvironment(display.display));
    try {
      await mainWindow(display.display, app);
      const got = await waitFor("the page's report", () => host.reports.find((r) => "alertMs" in r), 40000);
      assert.equal(got.confirm, false);
      assert.equal(got.prompt, null);
      assert.ok(got.totalMs < 1000, `the three answered in ${got.totalMs} ms`);
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
  });

  test("an alert is a native dialog that holds the page; Quit while it is open ends the app and its host", async () => {
    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const app = startApp(appEnvironment(display.display, { PATH: `${alertHostNode()}:${standIns}:${process.env.PATH}` }));
    try {
      const window = await mainWindow(display.display, app);
      await waitFor("the page before its alert", async () =>
        (await getJson("http://127.0.0.1:7480/reports").catch(() => [])).some((r) => r.before), 40000);
      const dialog = await waitFor("the alert's window", () => windowsNamed("^KELVO Desk$").find((w) => w !== window));
      await sleep(1000);
      const reports = await getJson("http://127.0.0.1:7480/reports");
      assert.ok(!reports.some((r) => r.after), "the page waits for the alert");
      assert.equal(processesRunning(alertHost).length, 1, "the app's own host runs");

      pressKeys(display.display, dialog, "ctrl+q");
      const ended = await Promise.race([app.exited, sleep(5000).then(() => null)]);
      assert.deepEqual(ended, { code: 0, signal: null });
      await waitFor("the owned host to stop", async () =>
        processesRunning(alertHost).length === 0 && !(await portAnswers(7480)), 3000);
    } finally {
      await stopProcess(app.child, "SIGKILL");
      for (const pid of processesRunning(alertHost)) process.kill(Number(pid), "SIGKILL");
    }
  });
});
