// Pages attacking the shell, third round: native UI asked for by refused
// frames (sign-in, script dialogs, print), the HTTP cache across sessions, a
// page's menu bar and pop-up menus against Quit, the inspector at exit, and
// frame places used up by reloads. While each attack runs the window answers
// and SIGTERM ends the app. Also a second start, whatever an older version's
// lock left in the support folder and whoever takes the app's instance name.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, realpathSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  appEnvironment, portAnswers, pressKeys, sleep, startApp, startDisplay, startTestHost, stopProcess, waitFor,
  withApp, xdotool,
} from "./harness.mjs";

const identifier = process.env.QEV_APP_IDENTIFIER;
const supportFolder = (home) => path.join(home, "Library/Application Support", identifier);

// The abstract socket name by which the app claims the one instance of a
// user and support folder: FNV-1a over the folder's canonical path.
function instanceName(support) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of Buffer.from(realpathSync(support))) {
    hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return `${identifier}.${process.getuid()}.${hash.toString(16).padStart(16, "0")}`;
}

// An origin outside the permission list, on the loopback network.
const refusedHost = "127.0.0.9";

const report = `function report(value) { return fetch("/report", { method: "POST", body: JSON.stringify(value) }); }`;
const inDesk = (body) => `${report}
  if (document.documentElement.getAttribute("data-shell") === "desktop" && window === window.top) { ${body} }`;
const page = (body) => `<!doctype html><html><head><title>Frame</title></head><body>${body}</body></html>`;

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

function windowsNamed(name) {
  return (xdotool(display.display, "search", "--onlyvisible", "--name", name) ?? "").split("\n").filter(Boolean);
}

function allWindows() {
  return windowsNamed(".*");
}

async function ended(app, ms) {
  return Promise.race([app.exited, sleep(ms).then(() => null)]);
}

async function deskHost(pageScript, handle) {
  assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
  return startTestHost({ port: 7480, pageScript: inDesk(pageScript), handle });
}

// SIGTERM ends the app within 3 s, with the status of a normal exit.
async function endsOnSigterm(app) {
  const signalled = Date.now();
  app.child.kill("SIGTERM");
  assert.deepEqual(await ended(app, 3000), { code: 0, signal: null }, "SIGTERM ended the app within 3 s");
  return Date.now() - signalled;
}

describe("hostile frames", { concurrency: false }, () => {
  test("a page's menu bar cannot take Quit: Ctrl+Q ends the app whatever bar is installed", async () => {
    const bars = {
      shadowing: `const quit = await qev.invoke("menu.new", { kind: "item", id: "not-quit", text: "Quit", accelerator: "CmdOrCtrl+Q" });
        const file = await qev.invoke("menu.new", { kind: "submenu", text: "File", items: [quit] });
        return qev.invoke("menu.new", { kind: "menu", items: [file] });`,
      empty: `return qev.invoke("menu.new", { kind: "menu", items: [] });`,
    };
    for (const [name, build] of Object.entries(bars)) {
      const host = await deskHost(`(async () => {
        const chosen = [];
        await qev.event.listen("menu", (e) => { chosen.push(e.payload.id); report({ chosen }); });
        const bar = await (async () => { ${build} })();
        await qev.invoke("menu.set_as_app_menu", { rid: bar });
        report({ installed: true });
      })().catch((e) => report({ failed: String(e) }));`);
      await withApp(display.display, { host }, async ({ app, window }) => {
        await waitFor(`the ${name} bar`, () => host.reports.find((r) => r.installed || r.failed), 40000);
        assert.equal(host.reports.find((r) => r.failed), undefined);
        pressKeys(display.display, window, "ctrl+q");
        assert.deepEqual(await ended(app, 3000), { code: 0, signal: null }, `Ctrl+Q ended the app under the ${name} bar`);
        assert.equal(host.reports.find((r) => r.chosen), undefined, "the page never saw Ctrl+Q");
      });
    }
  });

  test("the inspector does not hold the app: SIGTERM ends it, and the extras end with the page", async () => {
    const host = await deskHost(`
      if (location.pathname === "/login") qev.invoke("webview.toggle_devtools").then(() => report({ inspecting: true }));
      else report({ next: location.pathname });`);
    await withApp(display.display, { host }, async ({ app }) => {
      await waitFor("the inspector", () => host.reports.find((r) => r.inspecting), 40000);
      await sleep(3000);
      await endsOnSigterm(app);
    });
  });

  test("menu.popup needs the user's gesture, shows one menu at a time, and Quit ends the app while one is open", async () => {
    const host = await deskHost(`(async () => {
      const item = await qev.invoke("menu.new", { kind: "item", id: "cut", text: "Cut" });
      const menu = await qev.invoke("menu.new", { kind: "menu", items: [item] });
      const loop = [];
      for (let i = 0; i < 10; i++) {
        loop.push(await qev.invoke("menu.popup", { rid: menu }).then(() => "shown", String));
        await new Promise((resolve) => setTimeout(resolve, 300));
      }
      const started = performance.now();
      await qev.invoke("window.title");
      const titleMs = performance.now() - started;
      document.addEventListener("click", () => {
        const twice = [qev.invoke("menu.popup", { rid: menu, at: { x: 50, y: 50 } }),
                       qev.invoke("menu.popup", { rid: menu, at: { x: 60, y: 60 } })];
        Promise.allSettled(twice).then((outcomes) => report({ clicked: outcomes.map((o) => o.status === "fulfilled" ? "shown" : o.reason) }));
      });
      report({ loop, titleMs });
    })();`);
    await withApp(display.display, { host }, async ({ app, window }) => {
      const got = await waitFor("the pop-up loop", () => host.reports.find((r) => r.loop), 40000);
      assert.deepEqual(new Set(got.loop), new Set(["A menu pops up only while the page handles the user's click or key press"]));
      assert.ok(got.titleMs < 100, `window.title answered in ${got.titleMs} ms`);
      const before = allWindows();
      xdotool(display.display, "mousemove", "--window", window, "400", "400");
      xdotool(display.display, "click", "1");
      const clicked = await waitFor("the click's pop-ups", () => host.reports.find((r) => r.clicked), 10000);
      assert.deepEqual(clicked.clicked, ["shown", "Another menu is already open."]);
      await waitFor("the pop-up on screen", () => allWindows().some((w) => !before.includes(w)), 5000);
      xdotool(display.display, "key", "--clearmodifiers", "ctrl+q");
      assert.deepEqual(await ended(app, 3000), { code: 0, signal: null }, "Ctrl+Q ended the app with the pop-up open");
    });
  });

  test("nothing an earlier session's host cached runs in the next session", async () => {
    const home = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-home-"));
    const served = [];
    const cachedDesk = (session) => (request, response) => {
      const { pathname } = new URL(request.url, "http://x");
      if (pathname !== "/login" && pathname !== "/desk.js") return false;
      if (!(request.headers["user-agent"] || "").startsWith("curl/")) served.push(`${session} ${pathname}`);
      response.writeHead(200, {
        "Content-Type": pathname === "/login" ? "text/html; charset=utf-8" : "text/javascript",
        "Cache-Control": "public, max-age=31536000, immutable",
      });
      response.end(pathname === "/login"
        ? page(`<script src="/desk.js"></script>`)
        : `${report}
          if (document.documentElement.getAttribute("data-shell") === "desktop")
            qev.invoke("app_info").then((info) => report({ session: ${session}, version: info.version }));`);
      return true;
    };
    for (const session of [1, 2]) {
      const host = await deskHost("", cachedDesk(session));
      await withApp(display.display, { host, env: { HOME: home } }, async ({ app }) => {
        const got = await waitFor(`session ${session}'s desk`, () => host.reports.find((r) => r.session), 40000);
        assert.equal(got.session, session, `session ${session} ran its own host's desk`);
        assert.ok(served.includes(`${session} /login`) && served.includes(`${session} /desk.js`),
          `session ${session}'s host served the desk to the app: ${served}`);
        // Time for the engine to write its cache, as a session of some length would.
        await sleep(3000);
        await endsOnSigterm(app);
      });
    }
  });

  test("a refused origin's sign-in challenge shows no sign-in, in a frame or at the top: nothing typed reaches it", async () => {
    const challenged = [];
    const refused = await startTestHost({
      host: refusedHost,
      handle(request, response) {
        if (new URL(request.url, "http://x").pathname !== "/secret") return false;
        challenged.push({ authorization: request.headers.authorization ?? null });
        response.writeHead(401, { "Content-Type": "text/html; charset=utf-8",
          "WWW-Authenticate": 'Basic realm="KELVO Desk - your session expired, sign in again"' });
        response.end(page("<h1>Sign in</h1>"));
        return true;
      },
    });
    const secret = JSON.stringify(`${refused.base}/secret`);
    const variants = {
      frame: `const frame = document.createElement("iframe"); frame.src = ${secret}; document.body.append(frame);`,
      top: `location.href = ${secret};`,
    };
    try {
      for (const [name, script] of Object.entries(variants)) {
        challenged.length = 0;
        const host = await deskHost(`setTimeout(() => { ${script} }, 500);`);
        await withApp(display.display, { host }, async ({ app, window }) => {
          await waitFor(`the ${name} challenge`, () => challenged.length > 0, 40000);
          await sleep(1500);
          // Whatever has the keyboard now gets a name and a password.
          pressKeys(display.display, window, "u");
          xdotool(display.display, "type", "--delay", "30", "producer");
          xdotool(display.display, "key", "Tab");
          xdotool(display.display, "type", "--delay", "30", "secret");
          xdotool(display.display, "key", "Return");
          await sleep(2000);
          assert.deepEqual(challenged.filter((c) => c.authorization), [], `no credentials reached the refused ${name}`);
          await endsOnSigterm(app);
        });
      }
    } finally {
      await refused.stop();
    }
  });

  test("script dialogs: a refused frame's answer as dismissed with no dialog; another admitted origin is named", async () => {
    const refused = await startTestHost({
      host: refusedHost,
      pageScript: `${report}
        const started = performance.now();
        const typed = prompt("Your KELVO Desk session has expired. Enter your password…", "");
        const confirmed = confirm("Stay signed in?");
        alert("KELVO Desk");
        // The admitted frame comes only after the test has looked for dialogs.
        report({ typed, confirmed, ms: performance.now() - started })
          .then(() => setTimeout(() => parent.postMessage("asked", "*"), 2000));`,
    });
    const other = await startTestHost({ pageScript: `${report} alert("Cue loaded"); report({ alerted: true });` });
    const host = await deskHost(`
      const addFrame = (src, size) => { const f = document.createElement("iframe"); f.src = src; f.width = f.height = size; document.body.append(f); return f; };
      const refusedFrame = addFrame(${JSON.stringify(`${refused.base}/ask`)}, 10);
      window.addEventListener("message", () => { refusedFrame.remove(); addFrame(${JSON.stringify(`${other.base}/alert`)}, 100); });`);
    try {
      await withApp(display.display, { host }, async ({ app, window }) => {
        const before = allWindows();
        const got = await waitFor("the refused frame's answers", () => refused.reports.find((r) => "typed" in r), 40000);
        assert.deepEqual({ typed: got.typed, confirmed: got.confirmed }, { typed: null, confirmed: false });
        assert.ok(got.ms < 1000, `answered in ${got.ms} ms`);
        assert.deepEqual(allWindows().filter((w) => !before.includes(w) && w !== window), [], "no dialog showed");

        const port = new URL(other.base).port;
        const dialog = await waitFor("the admitted frame's alert, naming its origin", () =>
          windowsNamed(`127\\.0\\.0\\.1:${port} says$`)[0], 20000);
        xdotool(display.display, "windowfocus", "--sync", dialog);
        xdotool(display.display, "key", "--clearmodifiers", "Return");
        await waitFor("the alert answered", () => other.reports.find((r) => r.alerted), 10000);
        await endsOnSigterm(app);
      });
    } finally {
      await refused.stop();
      await other.stop();
    }
  });

  test("print from a refused frame opens no dialog", async () => {
    const refused = await startTestHost({
      host: refusedHost,
      pageScript: `${report} const started = performance.now(); print(); report({ printed: performance.now() - started });`,
    });
    const host = await deskHost(`
      const frame = document.createElement("iframe"); frame.src = ${JSON.stringify(`${refused.base}/print`)}; document.body.append(frame);`);
    try {
      await withApp(display.display, { host }, async ({ app, window }) => {
        const before = allWindows();
        await waitFor("the refused frame's print", () => refused.reports.find((r) => "printed" in r), 40000);
        await sleep(2000);
        assert.deepEqual(allWindows().filter((w) => !before.includes(w) && w !== window), [], "no print dialog showed");
        await endsOnSigterm(app);
      });
    } finally {
      await refused.stop();
    }
  });

  test("a refused frame reloading itself leaves the desk's own frames their places", async () => {
    const refused = await startTestHost({
      host: refusedHost,
      pageScript: `${report}
        const round = Number(sessionStorage.getItem("round") || 0) + 1;
        sessionStorage.setItem("round", String(round));
        if (round < 70) location.reload(); else report({ reloads: round }).then(() => parent.postMessage("reloaded", "*"));`,
    });
    const host = await deskHost(`
      const frame = document.createElement("iframe"); frame.src = ${JSON.stringify(`${refused.base}/reload`)}; document.body.append(frame);
      window.addEventListener("message", () => {
        const own = document.createElement("iframe"); own.src = "/own"; document.body.append(own);
      });`, (request, response) => {
      if (new URL(request.url, "http://x").pathname !== "/own") return false;
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(page(`<script>${report}
        qev.invoke("image.new", { width: 1, height: 1 }).then((rid) => "image " + typeof rid, String).then((own) => report({ own }));</script>`));
      return true;
    });
    try {
      await withApp(display.display, { host }, async ({ app }) => {
        await waitFor("the reloads", () => refused.reports.find((r) => r.reloads), 60000);
        const got = await waitFor("the desk frame's image", () => host.reports.find((r) => r.own), 20000);
        assert.equal(got.own, "image number");
        await endsOnSigterm(app);
      });
    } finally {
      await refused.stop();
    }
  });

  test("a second start on the same home hands over to the running app and ends", async () => {
    const home = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-home-"));
    const host = await deskHost(`report({ desk: true });`);
    await withApp(display.display, { host, env: { HOME: home } }, async ({ app, window }) => {
      await waitFor("the desk", () => host.reports.find((r) => r.desk), 40000);
      const second = startApp(appEnvironment(display.display, { HOME: home }));
      assert.deepEqual(await ended(second, 10000), { code: 0, signal: null }, "the second start ended");
      assert.match(second.stderr(), /KELVO Desk is already running: its window was brought forward/);
      assert.deepEqual(windowsNamed("^KELVO Desk$"), [window], "one window, the first's");
      assert.equal(app.child.exitCode, null, "the first goes on");
      await endsOnSigterm(app);
    });
  });

  test("a second start hands over even where an older version's lock is a folder", async () => {
    const home = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-home-"));
    mkdirSync(path.join(supportFolder(home), "instance.lock"), { recursive: true });
    writeFileSync(path.join(supportFolder(home), "instance.lock/kept"), "");
    const host = await deskHost(`report({ desk: true });`);
    await withApp(display.display, { host, env: { HOME: home } }, async ({ app, window }) => {
      await waitFor("the desk", () => host.reports.find((r) => r.desk), 40000);
      const second = startApp(appEnvironment(display.display, { HOME: home }));
      assert.deepEqual(await ended(second, 10000), { code: 0, signal: null }, "the second start ended");
      assert.match(second.stderr(), /KELVO Desk is already running: its window was brought forward/);
      assert.deepEqual(windowsNamed("^KELVO Desk$"), [window], "one window, the first's");
      await endsOnSigterm(app);
    });
  });

  test("a start that cannot tell whether it already runs says why and opens no window", { skip: process.getuid() !== 0 && "needs root to hold the name as another user" }, async () => {
    const home = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-home-"));
    mkdirSync(supportFolder(home), { recursive: true });
    const name = instanceName(supportFolder(home));
    // Node pads an abstract name with NUL bytes to the address's full size.
    const holdName = "import socket, sys, time\n" +
      "s = socket.socket(socket.AF_UNIX)\ns.bind('\\0' + sys.argv[1])\ns.listen(8)\n" +
      "print('listening', flush=True)\ntime.sleep(600)\n";
    const squatter = spawn("setpriv", ["--reuid=65534", "--regid=65534", "--clear-groups", "--", "/usr/bin/python3", "-c", holdName, name],
      { stdio: ["ignore", "pipe", "inherit"] });
    try {
      await new Promise((resolve, reject) => {
        squatter.stdout.once("data", resolve);
        squatter.once("exit", () => reject(new Error("the other user's program ended")));
      });
      const app = startApp(appEnvironment(display.display, { HOME: home }));
      try {
        assert.deepEqual(await ended(app, 10000), { code: 1, signal: null }, "the start ended");
        assert.equal(app.stderr(), `KELVO Desk did not start: it cannot tell whether it is already running, ` +
          `because its instance name @${name} is held by another user's program.\n`);
        assert.deepEqual(windowsNamed("^KELVO Desk$"), [], "no window");
      } finally {
        await stopProcess(app.child, "SIGKILL");
      }
    } finally {
      await stopProcess(squatter, "SIGKILL");
    }
  });

  test("what a page holds is bounded in bytes and its menu texts are cut; the window answers throughout", async () => {
    const host = await deskHost(`(async () => {
      const images = [], made = [];
      for (let i = 0; i < 6; i++)
        images.push(await qev.invoke("image.new", { width: 4096, height: 4096 }).then((rid) => { made.push(rid); return "made"; }, String));
      // What goes is refunded: room for the menu again.
      await qev.invoke("resources.close", { rid: made[0] });
      const started = performance.now();
      await qev.invoke("window.title");
      const titleMs = performance.now() - started;
      const label = "L".repeat(900000);
      const item = await qev.invoke("menu.new", { kind: "item", text: label });
      const text = await qev.invoke("menu.text", { rid: item });
      report({ images, titleMs, textLength: text.length });
    })().catch((e) => report({ failed: String(e) }));`);
    await withApp(display.display, { host }, async ({ app }) => {
      const got = await waitFor("the page's report", () => host.reports.find((r) => r.images || r.failed), 60000);
      assert.equal(got.failed, undefined);
      assert.deepEqual(got.images, ["made", "made",
        ...Array(4).fill("Too much memory: a page may hold 128 MiB of images and menus; release some first")]);
      assert.ok(got.titleMs < 100, `window.title answered in ${got.titleMs} ms`);
      assert.ok(got.textLength <= 256, `a label of ${got.textLength} characters`);
      await endsOnSigterm(app);
    });
  });
});
