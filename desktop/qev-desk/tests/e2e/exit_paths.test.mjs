// The real qev-desk binary under Xvfb, ended every way it can end: nothing it
// started may outlive it — neither the desk host (started or still starting)
// nor an update download.
import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  appEnvironment, getJson, mainWindow, packagedApp, portAnswers, pressKeys, repoRoot, sleep, standIns,
  startApp, startDisplay, startFeedHost, startPackagedApp, stopProcess, waitFor, xdotool,
} from "./harness.mjs";

const serverPath = path.join(repoRoot, "host/server.mjs");
const RUNS = Number(process.env.QEV_EXIT_RUNS ?? 3);
// After the app has ended, its hosts and downloads must be gone within this.
const GONE_WITHIN_MS = 2000;

let display;
const leftovers = new Set();
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
  for (const pid of leftovers) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {}
  }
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

// Alive and not a zombie, whoever its parent is now.
function alive(pid) {
  const stat = procStat(pid);
  return stat !== null && stat.state !== "Z";
}

function cmdline(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").join(" ");
  } catch {
    return "";
  }
}

function childrenOf(pid) {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((child) => procStat(child)?.ppid === pid);
}

function processesMatching(text) {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map(Number)
    .filter((pid) => pid !== process.pid && alive(pid) && cmdline(pid).includes(text));
}

function hostsOf(app) {
  return childrenOf(app.child.pid).filter((pid) => cmdline(pid).includes(serverPath));
}

// A child that has just ended is a zombie until its waiter reaps it; one
// that stays a zombie was left unreaped.
async function assertNoZombies(app) {
  const zombies = () => childrenOf(app.child.pid).filter((pid) => procStat(pid)?.state === "Z");
  const first = zombies();
  await sleep(300);
  const staying = zombies().filter((pid) => first.includes(pid));
  assert.deepEqual(staying.map((pid) => procStat(pid)?.name), [], "no zombie while the app runs");
}

// A node that waits before it runs the desk host, so the app ends while its
// host is still starting.
function slowNodeFolder(delayMs) {
  const folder = mkdtempSync(path.join(os.tmpdir(), "qev-slow-node-"));
  const node = path.join(folder, "node");
  writeFileSync(node, `#!/bin/sh
exec ${process.execPath} -e 'setTimeout(() => import(require("node:url").pathToFileURL(process.argv[1])), ${delayMs})' "$@"
`);
  chmodSync(node, 0o755);
  return folder;
}

async function deskShows() {
  return waitFor("the desk's /login in the app", async () => {
    const reports = await getJson("http://127.0.0.1:7480/reports").catch(() => []);
    return reports.find((r) => r.path === "/login" && r.dataShell === "desktop");
  }, 40000);
}

async function ended(app, limitMs = 15000) {
  const result = await Promise.race([app.exited, sleep(limitMs).then(() => null)]);
  assert.ok(result, "the app ended");
  return { ...result, at: Date.now() };
}

// Within the bound after the end: no host of this run alive, nothing on 7480.
async function assertNothingLeft(hosts, endedAt) {
  await waitFor("the app's hosts and port to be gone", async () =>
    hosts.every((pid) => !alive(pid)) && !(await portAnswers(7480)), GONE_WITHIN_MS + 1000, 50);
  const took = Date.now() - endedAt;
  assert.ok(took <= GONE_WITHIN_MS, `gone ${took} ms after the app ended`);
}

const press = (keys) => async ({ app }) => pressKeys(display.display, await mainWindow(display.display, app), keys);
const signal = (name) => async ({ app }) => app.child.kill(name);

const cases = [
  { name: "Quit", end: press("ctrl+q"), outcome: { code: 0, signal: null } },
  { name: "Close Window", end: press("ctrl+w"), outcome: { code: 0, signal: null } },
  { name: "SIGTERM", end: signal("SIGTERM"), outcome: { code: 0, signal: null } },
  { name: "SIGINT", end: signal("SIGINT"), outcome: { code: 0, signal: null } },
  { name: "SIGHUP", end: signal("SIGHUP"), outcome: { code: 0, signal: null } },
  { name: "SIGKILL", end: signal("SIGKILL"), outcome: { code: null, signal: "SIGKILL" } },
  { name: "SIGABRT", end: signal("SIGABRT"), outcome: { code: null, signal: "SIGABRT" } },
  {
    name: "window killed by another client",
    end: async ({ app }) => xdotool(display.display, "windowkill", await mainWindow(display.display, app)),
    outcome: { code: 1, signal: null },
  },
  { name: "Quit while the host starts", starting: true, end: press("ctrl+q"), outcome: { code: 0, signal: null } },
  { name: "SIGTERM while the host starts", starting: true, end: signal("SIGTERM"), outcome: { code: 0, signal: null } },
];

describe("every way out of the app", { concurrency: false }, () => {
  test(`stops the desk host it started (${RUNS} runs each)`, async () => {
    const slowNode = slowNodeFolder(4000);
    for (const c of cases) {
      for (let run = 1; run <= RUNS; ++run) {
        const label = `${c.name}, run ${run}`;
        assert.equal(await portAnswers(7480), false, `${label}: port 7480 is free first`);
        const extra = c.starting ? { PATH: `${slowNode}:${standIns}:${process.env.PATH}` } : {};
        const app = startApp(appEnvironment(display.display, extra));
        let hosts = [];
        try {
          await mainWindow(display.display, app);
          hosts = await waitFor(`${label}: the host started by the app`, () => {
            const found = hostsOf(app);
            return found.length ? found : null;
          }, 30000);
          hosts.forEach((pid) => leftovers.add(pid));
          if (c.starting) {
            assert.equal(await portAnswers(7480), false, `${label}: the host is still starting`);
          } else {
            await deskShows();
          }
          await assertNoZombies(app);
          await c.end({ app });
          const result = await ended(app);
          assert.deepEqual({ code: result.code, signal: result.signal }, c.outcome, label);
          await assertNothingLeft(hosts, result.at);
        } catch (error) {
          error.message = `${label}: ${error.message}\n${app.stderr()}`;
          throw error;
        } finally {
          await stopProcess(app.child, "SIGKILL");
          for (const pid of hosts) if (alive(pid)) process.kill(pid, "SIGKILL");
        }
      }
    }
  });

  test("after SIGKILL the next start finds no orphan, starts its own host and stops it", async () => {
    const first = startApp(appEnvironment(display.display));
    let hosts = [];
    try {
      await mainWindow(display.display, first);
      await deskShows();
      hosts = hostsOf(first);
      assert.equal(hosts.length, 1, "the first app started a host");
      first.child.kill("SIGKILL");
      const result = await ended(first);
      await assertNothingLeft(hosts, result.at);
    } finally {
      await stopProcess(first.child, "SIGKILL");
    }

    const second = startApp(appEnvironment(display.display));
    try {
      const window = await mainWindow(display.display, second);
      await deskShows();
      const own = hostsOf(second);
      assert.equal(own.length, 1, "the second app started a host of its own");
      assert.ok(!hosts.includes(own[0]));
      pressKeys(display.display, window, "ctrl+w");
      const result = await ended(second);
      assert.deepEqual({ code: result.code, signal: result.signal }, { code: 0, signal: null });
      // Only a host the app owns is stopped when its window goes.
      await assertNothingLeft(own, result.at);
    } finally {
      await stopProcess(second.child, "SIGKILL");
    }
  });
});

// The update image: a start of it, then the connection breaks off or the
// rest never comes.
const partialImage = (end) => (response) => {
  response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": 5_000_000 });
  response.write(Buffer.alloc(1_000_000, 0x42));
  if (end === "breaks off") setTimeout(() => response.destroy(), 200);
};

// Downloads, in the jobs' own folders, and the folders themselves.
const downloads = (temp) => readdirSync(temp)
  .filter((name) => name.startsWith("KELVO-Desk"))
  .flatMap((name) => name.startsWith("KELVO-Desk-update.")
    ? [name, ...readdirSync(path.join(temp, name)).map((inner) => path.join(name, inner))]
    : [name]);

describe("update downloads", { concurrency: false }, () => {
  test("a download that breaks off fails the job and leaves no file", async () => {
    const host = await startFeedHost(partialImage("breaks off"));
    const packaged = packagedApp();
    const app = startPackagedApp(display.display, packaged);
    try {
      const window = await mainWindow(display.display, app);
      const job = await waitFor("the finished update job", () => host.reports[0], 40000);
      assert.equal(job.error, "Could not download the update.");
      assert.deepEqual(downloads(packaged.temp), []);
      pressKeys(display.display, window, "ctrl+q");
      const result = await ended(app);
      assert.deepEqual({ code: result.code, signal: result.signal }, { code: 0, signal: null });
      assert.deepEqual(processesMatching(packaged.temp), []);
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
  });

  test("Quit during a download stops the download and removes its file", async () => {
    const host = await startFeedHost(partialImage("never finishes"));
    const packaged = packagedApp();
    const app = startPackagedApp(display.display, packaged);
    let curls = [];
    try {
      const window = await mainWindow(display.display, app);
      await waitFor("the partial download", () =>
        downloads(packaged.temp).some((name) => name.endsWith(".dmg") && statSync(path.join(packaged.temp, name)).size > 0), 40000);
      curls = processesMatching(packaged.temp);
      assert.equal(curls.length, 1, "one download tool runs");
      curls.forEach((pid) => leftovers.add(pid));
      pressKeys(display.display, window, "ctrl+q");
      const result = await ended(app);
      assert.deepEqual({ code: result.code, signal: result.signal }, { code: 0, signal: null });
      assert.deepEqual(downloads(packaged.temp), [], "no download file left");
      assert.deepEqual(curls.filter(alive), [], "no download tool left");
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
  });
});
