// Shared pieces of the end-to-end tests: a private X display, the app under
// test, loopback HTTP servers, and bounded waits. Everything started here is
// stopped again, also when a test fails.
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync } from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";

export const repoRoot = path.resolve(import.meta.dirname, "../../../..");
export const standIns = path.join(repoRoot, "desktop/qev-desk/tools/macos");
export const appPath = process.env.QEV_APP;
export const shellProbePath = process.env.QEV_SHELL_PROBE;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, check, timeoutMs = 20000, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

export async function startDisplay() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  let text = "";
  const display = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("Xvfb did not start")), 15000);
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.on("exit", () => reject(new Error("Xvfb ended")));
  });
  return { display, stop: () => stopProcess(xvfb) };
}

export function stopProcess(child, signal = "SIGTERM") {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill(signal);
  });
}

export function appEnvironment(display, extra = {}) {
  const home = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-home-"));
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    PATH: `${standIns}:${process.env.PATH}`,
    GSETTINGS_BACKEND: "memory",
    NO_AT_BRIDGE: "1",
  };
  delete env.QEV_DESK_HOST;
  delete env.QEV_DESK_PORT;
  Object.assign(env, extra);
  for (const [key, value] of Object.entries(extra)) if (value === undefined) delete env[key];
  return env;
}

// Starts the app (or a copy of it); resolves its exit code and signal through
// `exited`.
export function startApp(env, executable = appPath) {
  const child = spawn(executable, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return { child, exited, stderr: () => stderr };
}

export function xdotool(display, ...args) {
  const result = spawnSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8", timeout: 10000 });
  return result.status === 0 ? result.stdout.trim() : null;
}

export async function mainWindow(display, app) {
  return waitFor("the KELVO Desk window", () => {
    if (app.child.exitCode !== null || app.child.signalCode !== null)
      throw new Error(`the app ended early (${app.child.exitCode ?? app.child.signalCode}): ${app.stderr()}`);
    return xdotool(display, "search", "--onlyvisible", "--name", "^KELVO Desk$")?.split("\n")[0];
  }, 30000);
}

// The app on `display`, its desk host the test's own at 7480 (`host`, stopped
// afterwards); `env` may name a HOME. The app is killed when `body` is done.
export async function withApp(display, { host, env = {} }, body) {
  const app = startApp(appEnvironment(display, env));
  try {
    const window = await mainWindow(display, app);
    await body({ app, window });
  } finally {
    await stopProcess(app.child, "SIGKILL");
    await host?.stop();
  }
}

export function pressKeys(display, window, keys) {
  xdotool(display, "windowfocus", "--sync", window);
  return xdotool(display, "key", "--clearmodifiers", keys);
}

export function portAnswers(port, host = "127.0.0.1") {
  return new Promise((resolve) => {
    const socket = net.connect({ port, host });
    socket.setTimeout(2000);
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
    socket.once("timeout", () => {
      socket.destroy();
      resolve(false);
    });
  });
}

export function getJson(url) {
  return new Promise((resolve, reject) => {
    http
      .get(url, (response) => {
        let body = "";
        response.on("data", (chunk) => (body += chunk));
        response.on("end", () => {
          try {
            resolve(JSON.parse(body));
          } catch (error) {
            reject(error);
          }
        });
      })
      .on("error", reject);
  });
}

// Takes what a page POSTs to /report into `reports` (a body that is not JSON
// as { invalid }). True when the request was such a report.
export function takeReport(request, response, reports) {
  if (request.method !== "POST" || request.url !== "/report") return false;
  let body = "";
  request.on("data", (chunk) => (body += chunk));
  request.on("end", () => {
    try {
      reports.push(JSON.parse(body));
    } catch {
      reports.push({ invalid: body });
    }
    response.writeHead(204, { "Access-Control-Allow-Origin": "*" }).end();
  });
  return true;
}

async function listening(server, port, host) {
  await new Promise((resolve, reject) => server.listen(port, host, resolve).once("error", reject));
  return () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(resolve);
  });
}

// A desk host of the test's own: answers /login and every section with a page
// that runs `pageScript`, and collects what pages POST to /report. `handle`
// may answer a request itself (it returns true when it did).
export async function startTestHost({ host = "127.0.0.1", port = 0, pageScript = "", handle = () => false } = {}) {
  const reports = [];
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    if (takeReport(request, response, reports)) return;
    if (handle(request, response, server.address().port)) return;
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(`<!doctype html><html><head><title>Test desk</title></head><body><h1>${request.url}</h1><script>${pageScript}</script></body></html>`);
  });
  const stop = await listening(server, port, host);
  return { base: `http://${host}:${server.address().port}`, reports, requests, stop };
}

// A desk host on 7480 serving the update feed (version 0.1.8) and its disk
// image, which `serveImage(response)` answers; every page starts the update
// and reports the finished job, or the refusal.
export async function startFeedHost(serveImage) {
  const reports = [];
  const server = http.createServer((request, response) => {
    if (takeReport(request, response, reports)) return;
    if (request.url === "/api/update/feed") {
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(JSON.stringify({ version: "0.1.8", dmg: "http://127.0.0.1:7480/image.dmg" }));
      return;
    }
    if (request.url === "/image.dmg") return serveImage(response);
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(`<!doctype html><title>Feed desk</title><script>
      const report = (body) => fetch("/report", { method: "POST", body: JSON.stringify(body) });
      const follow = () => window.qev.invoke("update_job_status").then((job) =>
        job.done ? report(job) : setTimeout(follow, 200));
      window.qev.invoke("start_feed_update").then(follow, (error) => report({ refused: error }));
    </script>`);
  });
  return { reports, stop: await listening(server, 7480, "127.0.0.1") };
}

// The app as it runs from a package (only then does it update itself), with
// a home and temporary folder of the test's own, kept across its runs.
export function packagedApp() {
  const folder = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-package-"));
  const macos = path.join(folder, "KELVO Desk.app/Contents/MacOS");
  mkdirSync(macos, { recursive: true });
  const executable = path.join(macos, "qev-desk");
  copyFileSync(appPath, executable);
  chmodSync(executable, 0o755);
  const temp = path.join(folder, "tmp");
  const home = path.join(folder, "home");
  mkdirSync(temp);
  mkdirSync(home);
  return { folder, executable, temp, home };
}

// Starts a packaged app on `display`, its desk host the one on 7480 unless
// `extra` names another.
export function startPackagedApp(display, { executable, temp, home }, extra = {}) {
  const env = appEnvironment(display, { QEV_DESK_HOST: "http://127.0.0.1:7480", TMPDIR: temp, HOME: home, ...extra });
  return startApp(env, executable);
}

export function processesRunning(pattern) {
  const result = spawnSync("pgrep", ["-f", pattern], { encoding: "utf8" });
  return result.stdout.trim().split("\n").filter(Boolean);
}

export function runApp(args, env) {
  return spawnSync(appPath, args, { env, encoding: "utf8", timeout: 60000 });
}
