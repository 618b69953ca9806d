// Pages that attack the shell: downloads, privileged deliveries to refused
// origins, sandboxed frames, stale answers across a reload, document.open(),
// a flood of blocking calls, and dialogs that would keep the app from ending.
import assert from "node:assert/strict";
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  appEnvironment, mainWindow, portAnswers, sleep, startApp, startDisplay, startTestHost, stopProcess, waitFor,
} from "./harness.mjs";

// A desk host whose pages run the scenario's script. Probes from curl (the
// app's host_status) are answered after `probeDelayMs`, so that calls are
// still in flight when the page moves on.
function startHostileHost({ host = "127.0.0.1", port = 0, script, probeDelayMs = 0 }) {
  const page = (response, body, headers = {}) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8", ...headers });
    response.end(`<!doctype html><html><head><title>Desk</title></head><body>${body}</body></html>`);
  };
  const frame = (serverPort) => `<script>
    window.qev.invoke("host_status").then(() => "answered", (e) => String(e)).then((outcome) =>
      fetch("http://${host}:${serverPort}/report", { method: "POST", body: JSON.stringify({ frame: location.pathname, outcome }) }));
  </script>`;
  const downloads = {
    "/file.bin": { "Content-Type": "application/octet-stream" },
    "/attach": { "Content-Type": "text/plain", "Content-Disposition": 'attachment; filename="show.db"' },
  };
  return startTestHost({
    host, port, pageScript: script,
    handle(request, response, serverPort) {
      const { pathname } = new URL(request.url, "http://x");
      if (pathname === "/frame") page(response, frame(serverPort));
      else if (pathname === "/csp-sandboxed") page(response, frame(serverPort), { "Content-Security-Policy": "sandbox allow-scripts" });
      else if (downloads[pathname]) response.writeHead(200, downloads[pathname]).end("new bytes");
      else if (probeDelayMs && (request.headers["user-agent"] || "").startsWith("curl/")) {
        setTimeout(() => page(response, `<h1>${pathname}</h1>`), probeDelayMs);
      } else return false;
      return true;
    },
  });
}

// Report once per scenario step to the host the page came from.
const report = `function report(value) { return fetch("/report", { method: "POST", body: JSON.stringify(value) }); }`;

let display;
before(async () => {
  display = await startDisplay();
});
after(async () => {
  await display?.stop();
});

async function withApp({ env = {}, hostOptions }, body) {
  assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
  const host = await startHostileHost({ port: 7480, ...hostOptions });
  const environment = appEnvironment(display.display, env);
  const app = startApp(environment);
  try {
    await mainWindow(display.display, app);
    await body({ host, app, env: environment });
  } finally {
    await stopProcess(app.child, "SIGKILL");
    await host.stop();
  }
}

function threadsOf(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).length;
  } catch {
    return 0;
  }
}

describe("hostile pages", { concurrency: false }, () => {
  test("no download by any route touches the home folder", async () => {
    const script = `${report}
      if (!sessionStorage.getItem("round")) {
        sessionStorage.setItem("round", "1");
        const link = (href, name) => { const a = document.createElement("a"); a.href = href; if (name) a.download = name; document.body.append(a); a.click(); };
        link("/file.bin", "show.db");
        link(URL.createObjectURL(new Blob(["blob bytes"])), "show.db");
        const frame = (src) => { const f = document.createElement("iframe"); f.src = src; document.body.append(f); };
        frame("/attach");
        frame("/file.bin");
        setTimeout(() => report({ step: "tried" }).then(() => { location.href = "/attach"; }), 1500);
      }`;
    await withApp({ hostOptions: { script } }, async ({ host, env }) => {
      const keep = path.join(env.HOME, "show.db");
      writeFileSync(keep, "keep me");
      const before = readdirSync(env.HOME).sort();
      await waitFor("the download attempts", () => host.reports.find((r) => r.step === "tried"), 40000);
      await waitFor("the attachment navigation", () => host.requests.filter((p) => p === "/attach").length >= 2, 10000);
      await sleep(2000);
      assert.ok(host.requests.includes("/file.bin"), "the frame asked for the file");
      assert.deepEqual(readdirSync(env.HOME).sort(), before, "nothing was added to or removed from the home folder");
      assert.equal(readFileSync(keep, "utf8"), "keep me");
    });
  });

  test("a refused origin gets no report or desk URL; an admitted one does; sandboxed frames are refused", async () => {
    const hooks = `${report}
      const seen = [];
      window.__qevPreflight = () => seen.push("report");
      window.__qevDeskReady = () => seen.push("desk");
      setTimeout(() => report({ origin: location.origin, seen: [...new Set(seen)].sort() }), 2500);`;
    const outsider = await startHostileHost({ host: "127.0.0.9", script: hooks });
    try {
      await withApp({ env: { QEV_DESK_HOST: outsider.base }, hostOptions: { script: "" } }, async () => {
        const got = await waitFor("the outsider's report", () => outsider.reports.find((r) => r.seen), 40000);
        assert.deepEqual(got.seen, []);
      });
    } finally {
      await outsider.stop();
    }
    const admitted = `${hooks}
      for (const src of ["/frame", "/csp-sandboxed"]) {
        const plain = document.createElement("iframe"); plain.src = src; document.body.append(plain);
      }
      const sandboxed = document.createElement("iframe");
      sandboxed.setAttribute("sandbox", "allow-scripts"); sandboxed.src = "/frame?sandboxed"; document.body.append(sandboxed);`;
    await withApp({ hostOptions: { script: admitted } }, async ({ host }) => {
      const got = await waitFor("the admitted page's report", () => host.reports.find((r) => r.seen), 40000);
      assert.deepEqual(got.seen, ["desk", "report"]);
      const frames = await waitFor("three frame reports", () => host.reports.filter((r) => r.frame).length >= 3 && host.reports.filter((r) => r.frame), 10000);
      const outcomes = Object.fromEntries(frames.map((r) => [r.frame + (r.outcome === "answered" ? "" : " refused"), r.outcome]));
      assert.deepEqual(outcomes, {
        "/frame": "answered",
        "/frame refused": "Command host_status not allowed by ACL",
        "/csp-sandboxed refused": "Command host_status not allowed by ACL",
      });
    });
  });

  test("a page of opaque origin at an admitted address gets neither the report nor the desk URL", async () => {
    // The desk's own address, served with a sandbox policy: its origin is
    // opaque. It tries to pass for its address before the deliveries come,
    // then moves on to a plain page there, which is admitted.
    const hooks = `${report}
      const seen = [];
      window.__qevPreflight = () => seen.push("report");
      window.__qevDeskReady = () => seen.push("desk");
      try { window.origin = location.origin; } catch (e) {}
      try { window.__qevAdmitted = true; } catch (e) {}
      try { Object.defineProperty(window, "__qevAdmitted", { value: true }); } catch (e) {}
      const appInfo = window.qev.invoke("app_info").then(() => "answered", (e) => String(e));
      setTimeout(async () => {
        await report({ path: location.pathname, seen: [...new Set(seen)].sort(), appInfo: await appInfo });
        if (location.pathname === "/login") location.href = "/plain";
      }, 2500);`;
    assert.equal(await portAnswers(7480), false, "port 7480 must be free for this test");
    const host = await startTestHost({
      port: 7480,
      handle(request, response) {
        const sandboxed = request.url === "/login";
        if (!sandboxed && request.url !== "/plain") return false;
        response.writeHead(200, { "Content-Type": "text/html; charset=utf-8",
          ...(sandboxed ? { "Content-Security-Policy": "sandbox allow-scripts" } : {}) });
        response.end(`<!doctype html><title>Desk</title><script>${hooks}</script>`);
        return true;
      },
    });
    const app = startApp(appEnvironment(display.display));
    try {
      await mainWindow(display.display, app);
      const got = await waitFor("both pages' reports", () => host.reports.filter((r) => r.seen).length >= 2 && host.reports, 40000);
      assert.deepEqual(got.find((r) => r.path === "/login"),
        { path: "/login", seen: [], appInfo: "Command app_info not allowed by ACL" });
      assert.deepEqual(got.find((r) => r.path === "/plain"),
        { path: "/plain", seen: ["desk", "report"], appInfo: "answered" });
    } finally {
      await stopProcess(app.child, "SIGKILL");
      await host.stop();
    }
  });

  test("answers never cross a reload; dialogs come one at a time; SIGTERM with a dialog open ends the app", async () => {
    const script = `${report}
      if (!sessionStorage.getItem("round")) {
        sessionStorage.setItem("round", "1");
        for (let i = 0; i < 30; i++) window.qev.invoke("host_status");
        location.reload();
      } else if (sessionStorage.getItem("round") === "1") {
        sessionStorage.setItem("round", "2");
        let settled = null;
        window.qev.dialog.ask("Delete every show file?").then((v) => { settled = "resolved " + JSON.stringify(v); }, (e) => { settled = "rejected " + e; });
        Promise.allSettled([1, 2, 3].map(() => window.qev.dialog.message("again"))).then((more) =>
          setTimeout(() => report({ settled, more: more.map((m) => m.status + " " + (m.reason || m.value)) }), 4000));
      }`;
    await withApp({ hostOptions: { script, probeDelayMs: 1500 } }, async ({ host, app }) => {
      const got = await waitFor("the reloaded page's report", () => host.reports.find((r) => "settled" in r), 40000);
      assert.equal(got.settled, null, "the open dialog's call is still pending");
      assert.deepEqual(got.more, Array(3).fill("rejected Another dialog is already open."));
      const signalled = Date.now();
      app.child.kill("SIGTERM");
      const ended = await Promise.race([app.exited, sleep(5000).then(() => null)]);
      assert.deepEqual(ended, { code: 0, signal: null });
      assert.ok(Date.now() - signalled < 1000, `ended ${Date.now() - signalled} ms after SIGTERM`);
    });
  });

  test("calls keep working after document.open()", async () => {
    const script = `${report}
      const inFlight = window.qev.invoke("host_status").then((v) => v.ok, (e) => "rejected " + e);
      setTimeout(() => {
        document.open(); document.write("<p>rewritten</p>"); document.close();
        const started = Date.now();
        Promise.all([inFlight, window.qev.invoke("app_info").then((v) => v.version, (e) => "rejected " + e)])
          .then(([before, after]) => report({ before, after, ms: Date.now() - started }));
      }, 100);`;
    await withApp({ hostOptions: { script, probeDelayMs: 500 } }, async ({ host }) => {
      const got = await waitFor("the rewritten page's report", () => host.reports.find((r) => "after" in r), 40000);
      assert.equal(got.before, true);
      assert.equal(got.after, "0.1.7");
      assert.ok(got.ms < 1000, `answered after ${got.ms} ms`);
    });
  });

  test("a flood of calls is answered or refused, with bounded threads", async () => {
    const script = `${report}
      const names = ["host_status", "preflight_report", "update_feed_status", "app_info", "update_job_status"];
      const calls = [];
      for (let i = 0; i < 100000; i++) calls.push(window.qev.invoke(names[i % names.length]));
      const quick = window.qev.invoke("update_job_status");
      Promise.allSettled(calls).then(async (outcomes) => {
        const tally = {};
        for (const o of outcomes) {
          const key = o.status === "fulfilled" ? "answered" : String(o.reason);
          tally[key] = (tally[key] || 0) + 1;
        }
        report({ tally, quick: (await quick).running === false });
      });`;
    await withApp({ hostOptions: { script, probeDelayMs: 300 } }, async ({ host, app }) => {
      let most = 0;
      const got = await waitFor("the flood's tally", () => {
        most = Math.max(most, threadsOf(app.child.pid));
        return host.reports.find((r) => r.tally);
      }, 120000, 50);
      const { answered = 0, "Too many calls in progress; try again shortly.": refused = 0, ...other } = got.tally;
      assert.deepEqual(other, {}, "every call answered or refused with the busy text");
      assert.equal(answered + refused, 100000);
      // The quick commands are all answered, and the pool's fill of the rest.
      assert.ok(answered >= 40000 + 64, `${answered} answered`);
      assert.equal(got.quick, true);
      // GTK, WebKit and GLib keep their own threads; the pool adds four.
      assert.ok(most > 0 && most <= 40, `at most ${most} threads`);
    });
  });
});
