// The real qev-desk binary under Xvfb: boot to the desk, menu navigation,
// page commands and refusals, window close.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  appEnvironment, getJson, mainWindow, portAnswers, pressKeys, processesRunning, repoRoot,
  runApp, shellProbePath, startApp, startDisplay, startTestHost, stopProcess, waitFor, xdotool,
} from "./harness.mjs";

const serverPath = path.join(repoRoot, "host/server.mjs");
const artifacts = path.join(repoRoot, "artifacts");

// Reports the page's path and marker; on /login also calls page commands.
const pageProbe = `
(async function () {
  const report = { path: location.pathname, origin: location.origin,
    dataShell: document.documentElement.getAttribute("data-shell"),
    storage: sessionStorage.getItem("qev-shell"), results: [] };
  if (location.pathname === "/login") {
    for (const name of ["host_status", "app_info", "update_job_status", "preflight_report",
                        "no_such_command", "window.set_size", "window.title"]) {
      try { report.results.push({ name, ok: true, value: JSON.stringify(await window.qev.invoke(name, { ignored: [1, 2] })) }); }
      catch (error) { report.results.push({ name, ok: false, value: JSON.stringify(error) }); }
    }
    const circular = {}; circular.self = circular;
    for (const [name, args] of [["huge", { blob: "x".repeat(2 << 20) }], ["circular", circular]]) {
      try { report.results.push({ name, ok: true, value: JSON.stringify(await window.qev.invoke("app_info", args)) }); }
      catch (error) { report.results.push({ name, ok: false, value: JSON.stringify(error) }); }
    }
  }
  fetch("/report", { method: "POST", body: JSON.stringify(report) });
})();`;

let display;
before(async () => {
  mkdirSync(artifacts, { recursive: true });
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
  // A test that failed midway may have killed the app hard, which leaves the
  // host it owned running: stop it here so no run leaves a listener behind.
  for (const pid of processesRunning(serverPath)) process.kill(Number(pid), "SIGKILL");
});

function byName(results) {
  return Object.fromEntries(results.map((r) => [r.name, r]));
}

async function closeWindow(app, window) {
  pressKeys(display.display, window, "ctrl+w");
  const result = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 15000))]);
  if (!result) await stopProcess(app.child, "SIGKILL");
  return result;
}

describe("boot page in the real engine", () => {
  test("served under the policy: hashed script runs, nonce'd style applies, injected script is blocked", async () => {
    const child = spawn(shellProbePath, [], { env: appEnvironment(display.display), stdio: ["ignore", "pipe", "ignore"] });
    let out = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    try {
      await waitFor("the shell probe's report", () => out.includes("\n"), 30000);
    } finally {
      await stopProcess(child);
    }
    const { stage, ...page } = JSON.parse(out.split("\n")[0]);
    assert.deepEqual(page, {
      origin: "qev://localhost", hooks: "function/function", injectedRan: false,
      violations: ["script-src-elem"], background: "rgb(0, 11, 28)", montserrat: true,
      storage: "desktop", dataShell: "desktop", missingStatus: 404,
    });
    // The page's own timers have moved the stage text on.
    assert.ok(["Starting the desk", "Almost ready"].includes(stage), stage);
  });

  test("no display: the failed-to-start message and a non-zero exit", () => {
    const result = runApp([], appEnvironment(""));
    assert.notEqual(result.status, 0);
    assert.match(result.stderr, /^KELVO Desk failed to start: /);
  });

  test("support flags", () => {
    const env = appEnvironment(display.display);
    assert.equal(runApp(["--version"], env).stdout, "KELVO Desk 0.1.7\n");
    const preflight = runApp(["--preflight"], env);
    assert.equal(preflight.status, 0);
    assert.equal(JSON.parse(preflight.stdout).ok, true);
    const failing = runApp(["--preflight"], { ...env, QEV_STANDIN_MACOS_VERSION: "13.6.1" });
    assert.equal(failing.status, 1);
  });
});

describe("the app with its desk host", { concurrency: false }, () => {
  test("starts the development desk host, enters /login, Ctrl+5 goes to /alerts, closing stops the host", async () => {
    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const app = startApp(appEnvironment(display.display));
    try {
      const window = await mainWindow(display.display, app);
      const geometry = xdotool(display.display, "getwindowgeometry", window);
      assert.match(geometry, /Position: 80,48/);
      assert.match(geometry, /Geometry: 1440x900/);
      assert.equal(xdotool(display.display, "getwindowname", window), "KELVO Desk");

      const reports = () => getJson("http://127.0.0.1:7480/reports").catch(() => []);
      const login = await waitFor("the desk's /login in the app", async () =>
        (await reports()).find((r) => r.path === "/login" && r.dataShell === "desktop"), 40000);
      assert.equal(login.storage, "desktop");
      pressKeys(display.display, window, "ctrl+5");
      await waitFor("/alerts after Ctrl+5", async () => (await reports()).find((r) => r.path === "/alerts"), 15000);
      await new Promise((r) => setTimeout(r, 1500));
      const shot = spawnSync("import", ["-window", "root", path.join(artifacts, "e2e-desk.png")], {
        env: { ...process.env, DISPLAY: display.display }, timeout: 20000 });
      assert.equal(shot.status, 0, "a screenshot of the desk is kept");

      const hosts = processesRunning(serverPath);
      assert.equal(hosts.length, 1, "one desk host started by the app");
      const ended = await closeWindow(app, window);
      assert.deepEqual(ended, { code: 0, signal: null });
      assert.equal(await portAnswers(7480), false, "the owned desk host is stopped");
      assert.deepEqual(processesRunning(serverPath), []);
    } finally {
      await stopProcess(app.child, "SIGKILL");
    }
  });

  test("reuses a host already answering on 7480; page commands answer exact JSON; the host survives", async () => {
    const host = await startTestHost({ port: 7480, pageScript: pageProbe });
    const env = appEnvironment(display.display);
    const app = startApp(env);
    try {
      const window = await mainWindow(display.display, app);
      const login = await waitFor("the probe of /login", () => host.reports.find((r) => r.path === "/login"), 40000);
      const results = byName(login.results);
      assert.deepEqual(results.host_status, { name: "host_status", ok: true,
        value: '{"ok":true,"ownedByApp":false,"base":"http://127.0.0.1:7480","message":"Desk host is up."}' });
      assert.equal(results.app_info.value,
        '{"version":"0.1.7","identifier":"show.varnel.kelvo-desk","installPath":"/Applications/KELVO Desk.app",' +
        '"bundled":false,"autoUpdate":false,"autoUpdateNote":"No signed auto-update sparkle feed. Update Now downloads ' +
        'the notarized DMG from the invite page, then Relaunch. Automatic Updates only run while KELVO Desk is open."}');
      assert.equal(results.update_job_status.value,
        '{"running":false,"phase":"","progress":0,"logTail":"","error":null,"done":false,"success":false}');
      const expected = JSON.parse(runApp(["--preflight"], env).stdout);
      const got = JSON.parse(results.preflight_report.value);
      const withoutDisk = (r) => ({ ...r, checks: r.checks.filter((c) => c.id !== "disk") });
      assert.deepEqual(withoutDisk(got), withoutDisk(expected));
      assert.deepEqual(results.no_such_command, { name: "no_such_command", ok: false, value: '"Command no_such_command not found"' });
      assert.deepEqual(results["window.set_size"], { name: "window.set_size", ok: false, value: '"Command window.set_size not allowed by ACL"' });
      assert.deepEqual(results["window.title"], { name: "window.title", ok: true, value: '"KELVO Desk"' });
      assert.deepEqual(results.huge, { name: "huge", ok: false, value: '"Invalid call"' });
      assert.deepEqual(results.circular, { name: "circular", ok: false, value: '"Invalid call: arguments are not JSON"' });

      const ended = await closeWindow(app, window);
      assert.deepEqual(ended, { code: 0, signal: null });
      assert.equal(await portAnswers(7480), true, "a host the app did not start keeps running");
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
  });

  test("a page from an origin outside the permission list is refused", async () => {
    const outsider = await startTestHost({ host: "127.0.0.9", pageScript: pageProbe });
    const app = startApp(appEnvironment(display.display, { QEV_DESK_HOST: outsider.base }));
    try {
      const login = await waitFor("the outsider page's report", () => outsider.reports.find((r) => r.path === "/login"), 40000);
      const results = byName(login.results);
      for (const name of ["host_status", "app_info", "no_such_command", "window.title"])
        assert.deepEqual(results[name], { name, ok: false, value: JSON.stringify(`Command ${name} not allowed by ACL`) });
      assert.equal(login.dataShell, "desktop");
      await stopProcess(app.child, "SIGTERM");
      assert.deepEqual(await app.exited, { code: 0, signal: null });
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await outsider.stop();
    }
  });

  test("relaunch_app opens a new instance of the install destination and ends the app with status 0", async () => {
    const host = await startTestHost({ port: 7480,
      pageScript: 'if (location.pathname === "/login") window.qev.invoke("relaunch_app");' });
    const openLog = path.join(mkdtempSync(path.join(os.tmpdir(), "qev-e2e-open-")), "open.log");
    const app = startApp(appEnvironment(display.display, { QEV_STANDIN_OPEN_LOG: openLog }));
    try {
      const ended = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 40000))]);
      assert.deepEqual(ended, { code: 0, signal: null });
      const opened = await waitFor("the open tool's record", () =>
        existsSync(openLog) && readFileSync(openLog, "utf8"), 10000);
      assert.equal(opened, "-n\t/Applications/KELVO Desk.app\n", "a new instance of the install destination");
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
  });
});
