// A real start of the packaged app, the same here and on the Mac runner: a
// desk host of the test's own on a free loopback port, the app pointed at it
// with QEV_DESK_HOST, the boot page handing over to the desk's /login, three
// page commands answered exactly, then SIGTERM: status 0 and nothing left.
// QEV_SMOKE_QUIT=apple-event (Mac only) ends it as the Dock's Quit and a
// logout do instead: an Apple Event, which takes AppKit's terminate path.
// Only pieces that run on both systems: no xdotool, no /proc; on Linux the
// app gets a private Xvfb display, on the Mac the runner's own session.
//
// QEV_APP: the executable inside the package ("…/KELVO Desk.app/Contents/MacOS/qev-desk").
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, realpathSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { repoRoot, standIns, startDisplay, startTestHost, stopProcess, waitFor } from "./harness.mjs";

const mac = process.platform === "darwin";
const executable = path.resolve(process.env.QEV_APP ?? "");
const bundle = path.resolve(executable, "../../..");
const quitBy = process.env.QEV_SMOKE_QUIT ?? "SIGTERM";

// On /login: two admitted commands and one the permission list refuses.
const pageScript = `
(async function () {
  if (location.pathname !== "/login") return;
  const report = { path: location.pathname, dataShell: document.documentElement.getAttribute("data-shell"), results: {} };
  for (const name of ["app_info", "host_status", "window.set_size"]) {
    try { report.results[name] = { ok: true, value: JSON.stringify(await window.qev.invoke(name)) }; }
    catch (error) { report.results[name] = { ok: false, value: JSON.stringify(error) }; }
  }
  fetch("/report", { method: "POST", body: JSON.stringify(report) });
})();`;

function plistString(info, key) {
  const found = new RegExp(`<key>${key}</key>\\s*<string>([^<]*)</string>`).exec(info);
  assert.ok(found, `${key} in Info.plist`);
  return found[1];
}

// Every process of the app's group (it leads one of its own) and every
// descendant it has now, whatever group that one moved to.
function processTable() {
  const listed = spawnSync("ps", ["-A", "-o", "pid=,ppid=,pgid=,command="], { encoding: "utf8" });
  assert.equal(listed.status, 0, listed.stderr);
  return listed.stdout.trim().split("\n").map((line) => {
    const [pid, ppid, pgid, ...command] = line.trim().split(/\s+/);
    return { pid: Number(pid), ppid: Number(ppid), pgid: Number(pgid), command: command.join(" ") };
  });
}

function processesOf(leader, known = []) {
  const table = processTable();
  const family = new Set([leader]);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of table)
      if (!family.has(p.pid) && (family.has(p.ppid) || p.pgid === leader)) {
        family.add(p.pid);
        grown = true;
      }
  }
  // A process seen before counts only while its pid still runs the same command.
  const stillKnown = (p) => known.some((k) => k.pid === p.pid && k.command === p.command);
  return table.filter((p) => family.has(p.pid) || stillKnown(p));
}

let display;
before(async () => {
  if (!mac) display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

test(`the packaged app boots to the desk, answers page commands exactly and ends cleanly on ${quitBy}`, async () => {
  const info = readFileSync(path.join(bundle, "Contents/Info.plist"), "utf8");
  const host = await startTestHost({ pageScript });
  const env = { ...process.env, QEV_DESK_HOST: host.base };
  delete env.QEV_DESK_PORT;
  if (!mac) {
    Object.assign(env, {
      DISPLAY: display.display,
      HOME: mkdtempSync(path.join(os.tmpdir(), "qev-smoke-home-")),
      PATH: `${standIns}:${process.env.PATH}`,
      GSETTINGS_BACKEND: "memory",
      NO_AT_BRIDGE: "1",
    });
  }
  // Its own process group, so that whatever it starts can be found and,
  // should the test fail, stopped with it.
  const app = spawn(executable, [], { env, detached: true, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  app.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => app.on("exit", (code, signal) => resolve({ code, signal })));
  let seen = [];
  try {
    const login = await waitFor("the desk page's report", () => {
      if (app.exitCode !== null || app.signalCode !== null)
        throw new Error(`the app ended early (${app.exitCode ?? app.signalCode}): ${stderr}`);
      return host.reports.find((r) => r.path === "/login");
    }, 60000);

    assert.equal(login.dataShell, "desktop", "the desk page runs inside the app");
    assert.deepEqual(login.results, {
      app_info: { ok: true, value: JSON.stringify({
        version: plistString(info, "CFBundleShortVersionString"),
        identifier: plistString(info, "CFBundleIdentifier"),
        installPath: realpathSync(bundle),
        bundled: true,
        autoUpdate: false,
        autoUpdateNote: "No signed auto-update sparkle feed. Update Now downloads the notarized DMG from the invite " +
          "page, then Relaunch. Automatic Updates only run while KELVO Desk is open.",
      }) },
      host_status: { ok: true, value: JSON.stringify({
        ok: true, ownedByApp: false, base: host.base, message: "Desk host is up." }) },
      "window.set_size": { ok: false, value: JSON.stringify("Command window.set_size not allowed by ACL") },
    });

    if (!mac) {
      const artifacts = path.join(repoRoot, "artifacts");
      mkdirSync(artifacts, { recursive: true });
      const shot = spawnSync("import", ["-window", "root", path.join(artifacts, "smoke-desk.png")], {
        env: { ...process.env, DISPLAY: display.display }, timeout: 20000 });
      assert.equal(shot.status, 0, "a screenshot of the desk is kept");
    }

    seen = processesOf(app.pid);
    if (quitBy === "apple-event") {
      assert.ok(mac, "Apple Events reach the app on the Mac only");
      // Addressed by process: another copy of the same package on the disk
      // (the hardened one beside the built one) must not take the event.
      const quit = spawnSync("osascript", ["-l", "JavaScript", "-e", `Application(${app.pid}).quit()`],
        { encoding: "utf8", timeout: 20000 });
      assert.equal(quit.status, 0, `osascript: ${quit.stderr}`);
    } else {
      app.kill("SIGTERM");
    }
    const ended = await Promise.race([exited, new Promise((r) => setTimeout(() => r(null), 20000))]);
    assert.deepEqual(ended, { code: 0, signal: null }, `${quitBy} ends the app with status 0: ${stderr}`);
    const left = await waitFor("every process of the app to end", () => {
      const remaining = processesOf(app.pid, seen);
      return remaining.length === 0 ? [] : null;
    }, 15000).catch(() => processesOf(app.pid, seen));
    assert.deepEqual(left, [], "no process of the app is left");
  } finally {
    for (const p of processesOf(app.pid, seen)) {
      try {
        process.kill(p.pid, "SIGKILL");
      } catch {}
    }
    await stopProcess(app, "SIGKILL");
    await host.stop();
  }
});
