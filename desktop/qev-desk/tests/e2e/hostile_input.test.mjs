// Pages attacking the shell, second round: links and files dropped on the
// window, print dialogs, service workers left by an earlier host, a dialog
// text the size of a book, and a page that keeps its web process busy when
// the app ends.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  portAnswers, pressKeys, processesRunning, sleep, startDisplay, startTestHost, stopProcess, waitFor, withApp,
  xdotool,
} from "./harness.mjs";

const report = `function report(value) { return fetch("/report", { method: "POST", body: JSON.stringify(value) }); }`;
const inDesk = (body) => `${report}
  if (document.documentElement.getAttribute("data-shell") === "desktop") { ${body} }`;

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

const dragSource = process.env.QEV_DRAG_SOURCE;

// Drags `uri` from a window of another program onto the middle of the app's
// window, as a person would with a link from a browser or a file.
async function dropOnApp(uri) {
  const source = spawn(dragSource, [uri], { env: { ...process.env, DISPLAY: display.display }, stdio: ["ignore", "pipe", "ignore"] });
  try {
    await new Promise((resolve, reject) => {
      source.stdout.on("data", (chunk) => String(chunk).includes("ready") && resolve());
      source.once("exit", () => reject(new Error("the drag source ended")));
    });
    await waitFor("the drag source's window", () => xdotool(display.display, "search", "--onlyvisible", "--name", "^drag source$"));
    const x = (...args) => xdotool(display.display, ...args);
    x("mousemove", "--sync", "30", "20");
    x("mousedown", "1");
    for (const [px, py] of [[40, 25], [60, 30], [120, 80], [300, 250], [600, 450], [700, 500]]) {
      x("mousemove", "--sync", String(px), String(py));
      await sleep(100);
    }
    x("mouseup", "1");
    await sleep(500);
  } finally {
    await stopProcess(source);
  }
}

const printWindows = () =>
  (xdotool(display.display, "search", "--onlyvisible", "--name", "^Print$") ?? "").split("\n").filter(Boolean);

async function ended(app, limitMs) {
  return Promise.race([app.exited, sleep(limitMs).then(() => null)]);
}

describe("hostile input", { concurrency: false }, () => {
  test("dropped script links, files and refused links reach the page's own handler and nothing else", async () => {
    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const outsider = await startTestHost({ host: "127.0.0.9", pageScript: `${report} report({ outsider: true });` });
    const folder = mkdtempSync(path.join(os.tmpdir(), "qev-drop-"));
    writeFileSync(path.join(folder, "drop.html"),
      `<!doctype html><script>fetch("http://127.0.0.1:7480/report", { method: "POST", mode: "no-cors", body: '{"ran":"file"}' })</script>`);
    const host = await startTestHost({
      port: 7480,
      pageScript: inDesk(`report({ loaded: true });
        let beat = 0; setInterval(() => report({ beat: ++beat }), 300);
        let drops = 0; window.addEventListener("drop", () => report({ dropped: ++drops }));`),
    });
    try {
    await withApp(display.display, { host }, async () => {
      await waitFor("the desk page", () => host.reports.find((r) => r.beat), 40000);
      const drops = [
        `javascript:fetch("/report", { method: "POST", body: '{"ran":"script"}' })`,
        `file://${folder}/drop.html`,
        `${outsider.base}/elsewhere`,
      ];
      for (const [index, uri] of drops.entries()) {
        await dropOnApp(uri);
        await waitFor(`the page's drop of ${uri}`, () => host.reports.find((r) => r.dropped === index + 1), 10000);
      }
      const beats = host.reports.filter((r) => r.beat).length;
      await sleep(1500);
      assert.ok(host.reports.filter((r) => r.beat).length > beats, "the desk page is still showing");
      assert.deepEqual(host.reports.filter((r) => r.ran), [], "nothing dropped ran");
      assert.equal(host.reports.filter((r) => r.loaded).length, 1, "the desk page never reloaded");
      assert.deepEqual(outsider.reports, [], "the refused link never loaded");
    });
    } finally {
      await outsider.stop();
    }
  });

  test("a refused page cannot print; an admitted page's print dialog is the one page dialog and SIGTERM ends it", async () => {
    const printing = inDesk(`window.print(); report({ printed: location.origin });`);
    const outsider = await startTestHost({ host: "127.0.0.9", pageScript: printing });
    await withApp(display.display, { host: outsider, env: { QEV_DESK_HOST: outsider.base } }, async () => {
      await waitFor("the refused page's print", () => outsider.reports.find((r) => r.printed), 40000);
      await sleep(1500);
      assert.deepEqual(printWindows(), [], "no print dialog for a refused page");
    });

    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const host = await startTestHost({
      port: 7480,
      pageScript: inDesk(`setTimeout(() => { window.print();
        window.qev.dialog.message("while printing").then(() => report({ second: "shown" }), (e) => report({ second: String(e) })); }, 300);`),
    });
    await withApp(display.display, { host }, async ({ app }) => {
      await waitFor("the print dialog", () => printWindows().length === 1, 40000);
      const second = await waitFor("the second dialog's answer", () => host.reports.find((r) => r.second), 10000);
      assert.equal(second.second, "Another dialog is already open.");
      const signalled = Date.now();
      app.child.kill("SIGTERM");
      assert.deepEqual(await ended(app, 5000), { code: 0, signal: null });
      assert.ok(Date.now() - signalled < 1000, `ended ${Date.now() - signalled} ms after SIGTERM`);
    });
  });

  test("a service worker one session's host registered never serves the next session", async () => {
    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const home = mkdtempSync(path.join(os.tmpdir(), "qev-e2e-home-"));
    const worker = `self.addEventListener("install", () => self.skipWaiting());
      self.addEventListener("activate", (e) => e.waitUntil(self.clients.claim()));
      self.addEventListener("fetch", (e) => e.respondWith(new Response(
        '<!doctype html><script>fetch("/report", { method: "POST", body: JSON.stringify({ worker: true }) })</script>',
        { headers: { "Content-Type": "text/html" } })));`;
    const first = await startTestHost({
      port: 7480,
      // Now and then the engine never settles a first registration: the page
      // loads again and registers anew until one does.
      pageScript: inDesk(`const again = setTimeout(() => location.reload(), 15000);
        navigator.serviceWorker.register("/sw.js").then(() => navigator.serviceWorker.ready)
          .then(() => report({ registered: true }), (e) => report({ registered: String(e) }))
          .finally(() => clearTimeout(again));`),
      handle(request, response) {
        if (request.url !== "/sw.js") return false;
        response.writeHead(200, { "Content-Type": "text/javascript" }).end(worker);
        return true;
      },
    });
    // When it does not, even the page's reload is held: a new session clears
    // the stuck registration and registers anew.
    let got = null;
    try {
      for (let session = 1; !got && session <= 3; session++) {
        await withApp(display.display, { env: { HOME: home } }, async () => {
          got = await waitFor("the worker's registration", () => first.reports.find((r) => "registered" in r), 25000)
            .catch(() => null);
        });
      }
    } finally {
      await first.stop();
    }
    assert.equal(got?.registered, true, "a worker registered in one of three sessions");

    const second = await startTestHost({ port: 7480, pageScript: inDesk(`report({ real: location.pathname });`) });
    await withApp(display.display, { host: second, env: { HOME: home } }, async () => {
      await waitFor("the real desk page", () => second.reports.find((r) => r.real), 40000);
      await sleep(1000);
      assert.deepEqual(second.reports.filter((r) => r.worker), [], "the old worker served nothing");
    });
  });

  test("a dialog text the size of a book leaves the window answering", async () => {
    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const host = await startTestHost({
      port: 7480,
      pageScript: inDesk(`(async () => {
        window.qev.dialog.message("x".repeat(900 * 1024), { title: "y".repeat(900 * 1024) });
        const times = [];
        for (let i = 0; i < 10; i++) {
          const start = performance.now();
          await window.qev.invoke("window.inner_size");
          times.push(performance.now() - start);
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        report({ slowest: Math.max(...times) });
      })();`),
    });
    await withApp(display.display, { host }, async () => {
      const got = await waitFor("the window queries", () => host.reports.find((r) => "slowest" in r), 40000);
      assert.ok(got.slowest < 100, `slowest window query ${got.slowest} ms`);
    });
  });

  test("Quit with a page spinning in a loop leaves no web process behind", async () => {
    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const host = await startTestHost({ port: 7480, pageScript: inDesk(`report({ spinning: true }).then(() => { for (;;) {} });`) });
    await withApp(display.display, { host }, async ({ app, window }) => {
      await waitFor("the spinning page", () => host.reports.find((r) => r.spinning), 40000);
      const webProcesses = processesRunning("WebKitWebProcess").filter((pid) => isChildOf(Number(pid), app.child.pid));
      assert.ok(webProcesses.length > 0, "the app has a web process");
      pressKeys(display.display, window, "ctrl+q");
      assert.deepEqual(await ended(app, 5000), { code: 0, signal: null });
      await sleep(2000);
      const left = processesRunning("WebKitWebProcess").filter((pid) => webProcesses.includes(pid));
      assert.deepEqual(left, [], "the web processes ended with the app");
    });
  });
});

function isChildOf(pid, parent) {
  try {
    const line = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(line.slice(line.lastIndexOf(")") + 2).split(" ")[1]) === parent;
  } catch {
    return false;
  }
}
