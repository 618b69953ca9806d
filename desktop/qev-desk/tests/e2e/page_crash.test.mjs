// The real qev-desk binary under Xvfb with its development desk host, its
// page's web content process killed from outside as the out-of-memory killer
// does: the desk comes back by itself, a crash loop ends on the app's own
// page, whose Reload and the menu still work, and Quit still ends the app.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  appEnvironment, getJson, mainWindow, portAnswers, pressKeys, repoRoot, startApp, startDisplay, stopProcess,
  waitFor,
} from "./harness.mjs";

const artifacts = path.join(repoRoot, "artifacts");
// The desk must be back within this after its web content process died.
const BACK_WITHIN_MS = 5000;
const STOPPED_PAGE = "qev://localhost/stopped.html";

let display;
before(async () => {
  mkdirSync(artifacts, { recursive: true });
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

function procStat(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = line.slice(line.lastIndexOf(")") + 2).split(" ");
    return { name: line.slice(line.indexOf("(") + 1, line.lastIndexOf(")")), state: fields[0], ppid: Number(fields[1]) };
  } catch {
    return null;
  }
}

function descendantsOf(root) {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const stat = procStat(Number(name));
    if (stat && stat.state !== "Z") parents.set(Number(name), stat);
  }
  const found = [];
  const walk = (pid) => {
    for (const [child, stat] of parents) {
      if (stat.ppid !== pid) continue;
      found.push({ pid: child, name: stat.name });
      walk(child);
    }
  };
  walk(root);
  return found;
}

// The app's web content processes (the one showing the page, and any the
// engine keeps ready).
function webProcessesOf(app) {
  return descendantsOf(app.child.pid).filter((p) => p.name.startsWith("WebKitWebProces")).map((p) => p.pid);
}

// Kills the web content process showing the page: every one the app has,
// so that no spare one is mistaken for it. Returns when they were killed.
async function killWebContent(app) {
  const pids = await waitFor("a web content process of the app", () => {
    const found = webProcessesOf(app);
    return found.length > 0 && found;
  }, 15000);
  for (const pid of pids) process.kill(pid, "SIGKILL");
  return { at: Date.now(), killed: pids.length };
}

const reports = () => getJson("http://127.0.0.1:7480/reports").catch(() => null);

// The next desk page to report after `seen` reports; how long it took from `since`.
async function deskBack(seen, since, what) {
  await waitFor(what, async () => ((await reports()) ?? []).length > seen, 30000, 25);
  return Date.now() - since;
}

// The pages the app committed, in order, and whether the last one finished
// loading, from its start-up trace.
const traced = (app) => app.stderr().split("\n").filter((l) => l.startsWith("startup_trace "));
const committed = (app) => traced(app).filter((l) => l.includes(" page load committed: ")).map((l) => l.split(" page load committed: ")[1]);
function lastPageFinished(app) {
  const lines = traced(app);
  const last = lines.findLastIndex((l) => l.includes(" page load committed: "));
  return last >= 0 && lines.slice(last).some((l) => l.endsWith(" page load finished"));
}

function screenshot(file) {
  const shot = spawnSync("import", ["-window", "root", file], { env: { ...process.env, DISPLAY: display.display }, timeout: 20000 });
  assert.equal(shot.status, 0, `a screenshot is kept at ${file}`);
}

test("a killed web content process comes back; a crash loop ends on the app's own page, whose Reload works", async (t) => {
  assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
  const app = startApp(appEnvironment(display.display, { QEV_STARTUP_TRACE: "1" }));
  try {
    const window = await mainWindow(display.display, app);
    await waitFor("the desk's /login in the app", async () =>
      ((await reports()) ?? []).find((r) => r.path === "/login" && r.dataShell === "desktop"), 40000);

    // Two crashes: each time the desk is back by itself.
    const backAfter = [];
    for (let round = 1; round <= 2; round++) {
      const seen = ((await reports()) ?? []).length;
      const { at, killed } = await killWebContent(app);
      backAfter.push(await deskBack(seen, at, `the desk back after crash ${round}`));
      t.diagnostic(`crash ${round}: ${killed} web content process(es) killed`);
    }
    t.diagnostic(`desk back after a crash in ${backAfter.join(" ms and ")} ms`);
    for (const ms of backAfter) assert.ok(ms < BACK_WITHIN_MS, `desk back in ${ms} ms`);

    // The third within a minute: the app's own page, and no desk reload.
    let seen = ((await reports()) ?? []).length;
    await killWebContent(app);
    await waitFor("the app's own page after the third crash", () => committed(app).at(-1) === STOPPED_PAGE, 15000);
    await waitFor("the app's own page loaded", () => lastPageFinished(app), 10000);
    // Its fonts and poster settle before the picture is taken.
    await new Promise((r) => setTimeout(r, 1500));
    const shot = path.join(artifacts, "e2e-page-crash-stopped.png");
    screenshot(shot);
    t.diagnostic(`the crash loop's page: ${shot}`);
    assert.equal((await reports()).length, seen, "the desk was not loaded again in the loop");

    // Reload brings the desk back.
    const pressed = Date.now();
    pressKeys(display.display, window, "Return");
    const reloadedIn = await deskBack(seen, pressed, "the desk after Reload");
    t.diagnostic(`desk back ${reloadedIn} ms after Reload`);
    assert.equal((await reports()).at(-1).path, "/login");

    // Still in the loop: the next crash goes straight to the app's own page,
    // where the menu still works.
    const pages = committed(app).length;
    await killWebContent(app);
    await waitFor("the app's own page again", () => committed(app).length > pages && committed(app).at(-1) === STOPPED_PAGE, 15000);
    seen = ((await reports()) ?? []).length;
    pressKeys(display.display, window, "ctrl+5");
    await waitFor("/alerts from the menu on the app's own page", async () =>
      ((await reports()) ?? []).slice(seen).some((r) => r.path === "/alerts"), 15000);

    writeFileSync(path.join(artifacts, "e2e-page-crash.json"),
      JSON.stringify({ deskBackAfterCrashMs: backAfter, deskBackAfterReloadMs: reloadedIn, stoppedPage: shot }, null, 2));

    // Quit still ends the app at once, its web content with it.
    app.child.kill("SIGTERM");
    const ended = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 10000))]);
    assert.deepEqual(ended, { code: 0, signal: null });
    assert.equal(committed(app).at(-1), "http://127.0.0.1:7480/alerts", "nothing was loaded as the app ended");
  } finally {
    await stopProcess(app.child, "SIGKILL");
  }
});
