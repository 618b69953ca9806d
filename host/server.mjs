// Development desk host: the desk's sections as small pages, the update feed
// from a file, and a report sink for the end-to-end tests.
//
// Environment: QEV_DESK_BIND (default 127.0.0.1), QEV_DESK_PORT (default 7480),
// QEV_DESK_FEED_FILE (the update feed document; /api/update/feed is 404 without it),
// QEV_DESK_DESKTOP ("1" when the desktop app started this host: it then ends,
// with every process it started, once the app is gone; see lifeline.mjs).
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { endWithApp } from "./lifeline.mjs";

const bind = process.env.QEV_DESK_BIND || "127.0.0.1";
const portText = process.env.QEV_DESK_PORT || "7480";
const port = Number(portText);
if (!/^\d+$/.test(portText) || port > 65535) {
  process.stderr.write(`desk host: QEV_DESK_PORT is not a port: ${portText}\n`);
  process.exit(2);
}

const MAX_REPORT_BYTES = 1 << 20;
const KEPT_REPORTS = 200;
const reports = [];

const sections = [
  { path: "/", title: "Studio" },
  { path: "/library", title: "Graphics library" },
  { path: "/kit", title: "Brand kit" },
  { path: "/watches", title: "Watches" },
  { path: "/alerts", title: "Alerts" },
  { path: "/config", title: "Sources" },
  { path: "/settings", title: "Settings" },
];

const intros = {
  "/login": "Sign in to the producer desk of The Varnel Show.",
  "/": "The live rundown and the graphics on air.",
  "/library": "Every graphic the show has made, ready to reuse.",
  "/kit": "Colours, type and logos of the show.",
  "/watches": "Feeds and searches the desk keeps an eye on.",
  "/alerts": "What needs the producer's attention.",
  "/config": "Where the desk takes its stories and data from.",
  "/settings": "Settings of the desk and of the KELVO Desk app.",
};

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function updateSection() {
  return `
<section class="panel" id="update-app">
  <h2>Update app</h2>
  <p class="note" data-update-missing hidden>The update section works only in the Mac app.</p>
  <div data-update-controls hidden>
    <h3>This app</h3>
    <pre data-app-info>…</pre>
    <h3>Update feed</h3>
    <pre data-feed-status>…</pre>
    <div class="actions">
      <button type="button" data-action="update">Update Now</button>
      <button type="button" data-action="install">Install from disk</button>
      <button type="button" data-action="relaunch">Relaunch</button>
    </div>
    <h3>Update job</h3>
    <dl class="job">
      <dt>Phase</dt><dd data-job="phase">–</dd>
      <dt>Progress</dt><dd><progress max="100" value="0" data-job="progress"></progress></dd>
      <dt>Error</dt><dd data-job="error">–</dd>
    </dl>
    <pre data-job="logTail"></pre>
    <p data-update-message></p>
  </div>
</section>`;
}

function page(path, title) {
  const nav = sections
    .map((s) => `<a href="${escapeHtml(s.path)}"${s.path === path ? ' aria-current="page"' : ""}>${escapeHtml(s.title)}</a>`)
    .join("");
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)} · KELVO Desk</title>
<link rel="stylesheet" href="/desk.css">
<script src="/desk.js" defer></script>
<script src="/probe.js" defer></script>
</head>
<body>
<header class="bar">
  <span class="brand">KELVO Desk</span>
  <nav>${nav}</nav>
</header>
<main>
  <h1>${escapeHtml(title)}</h1>
  <p class="intro">${escapeHtml(intros[path] ?? "")}</p>
  <p class="shell" data-shell-note>…</p>
  ${path === "/login" ? '<p><a class="button" href="/">Open the desk</a></p>' : ""}
  ${path === "/settings" ? updateSection() : ""}
  <section class="panel" id="desk-status">
    <h2>Desk status</h2>
    <pre data-desk-status>…</pre>
  </section>
</main>
</body>
</html>
`;
}

const stylesheet = `
:root { color-scheme: dark; }
* { box-sizing: border-box; }
body { margin: 0; background: #000b1c; color: #f4f7ff;
  font-family: Montserrat, Helvetica, Arial, sans-serif; line-height: 1.5; }
.bar { display: flex; align-items: center; gap: 2rem; padding: 0.9rem 2rem;
  border-bottom: 1px solid rgba(244, 247, 255, 0.12); }
.brand { font-weight: 700; letter-spacing: 0.08em; text-transform: uppercase; }
nav { display: flex; flex-wrap: wrap; gap: 1.2rem; }
nav a { color: rgba(244, 247, 255, 0.72); text-decoration: none; }
nav a:hover, nav a[aria-current="page"] { color: #f4f7ff; border-bottom: 2px solid #005ce2; }
main { max-width: 60rem; padding: 2rem; }
h1 { font-size: 2rem; margin: 0 0 0.4rem; }
h2 { font-size: 1.1rem; margin: 0 0 0.6rem; }
h3 { font-size: 0.95rem; margin: 1rem 0 0.3rem; color: rgba(244, 247, 255, 0.72); }
.intro, .shell { color: rgba(244, 247, 255, 0.72); }
.panel { margin-top: 1.5rem; padding: 1rem 1.2rem; border-radius: 12px;
  background: rgba(244, 247, 255, 0.05); border: 1px solid rgba(244, 247, 255, 0.1); }
pre { margin: 0; white-space: pre-wrap; word-break: break-word; font-size: 0.85rem; }
button, .button { font: inherit; color: #f4f7ff; background: #005ce2; border: 0;
  border-radius: 8px; padding: 0.5rem 1rem; cursor: pointer; text-decoration: none; }
button:disabled { opacity: 0.5; cursor: default; }
.actions { display: flex; gap: 0.8rem; margin-top: 1rem; }
.job { display: grid; grid-template-columns: 6rem 1fr; gap: 0.2rem 1rem; margin: 0 0 0.6rem; }
.job dt { color: rgba(244, 247, 255, 0.72); }
.job dd { margin: 0; }
`;

// Page logic: the shell marker, the desk status panel and the update section.
const deskScript = `"use strict";
(() => {
  const qev = window.qev;
  const show = (value) => (typeof value === "string" ? value : JSON.stringify(value, null, 2));
  const set = (selector, value) => {
    const node = document.querySelector(selector);
    if (node) node.textContent = show(value);
  };

  set("[data-shell-note]", document.documentElement.dataset.shell === "desktop"
    ? "Running inside the KELVO Desk app."
    : "Running in a browser, outside the app.");

  if (qev) {
    qev.invoke("host_status").then(
      (status) => set("[data-desk-status]", status),
      (error) => set("[data-desk-status]", "host_status failed: " + show(error)));
  } else {
    set("[data-desk-status]", "Desk status is shown inside the app.");
  }

  const section = document.getElementById("update-app");
  if (!section) return;
  if (!qev) {
    section.querySelector("[data-update-missing]").hidden = false;
    return;
  }
  section.querySelector("[data-update-controls]").hidden = false;
  const buttons = section.querySelectorAll("button");
  const busy = (on) => buttons.forEach((button) => { button.disabled = on; });
  const message = (value) => set("[data-update-message]", value);

  const renderJob = (job) => {
    set('[data-job="phase"]', job.phase || "–");
    set('[data-job="error"]', job.error ?? "–");
    set('[data-job="logTail"]', job.logTail || "");
    section.querySelector('[data-job="progress"]').value = Number(job.progress) || 0;
  };
  const follow = () => qev.invoke("update_job_status").then((job) => {
    renderJob(job);
    if (job.running && !job.done) {
      setTimeout(follow, 500);
    } else {
      busy(false);
      if (job.done) message(job.success ? "Update installed. Relaunch to run the new build." : "The update failed.");
    }
  }, (error) => { busy(false); message(error); });

  qev.invoke("app_info").then((info) => set("[data-app-info]", info), (error) => set("[data-app-info]", error));
  qev.invoke("update_feed_status").then((feed) => set("[data-feed-status]", feed), (error) => set("[data-feed-status]", error));
  qev.invoke("update_job_status").then(renderJob, () => {});

  section.querySelector('[data-action="update"]').addEventListener("click", () => {
    busy(true);
    message("Starting the update…");
    qev.invoke("start_feed_update").then(follow, (error) => { message(error); follow(); });
  });
  section.querySelector('[data-action="install"]').addEventListener("click", () => {
    busy(true);
    message("Choose the app to install…");
    qev.invoke("install_app_from_disk").then(
      (result) => { message(result); follow(); },
      (error) => { message(error); follow(); });
  });
  section.querySelector('[data-action="relaunch"]').addEventListener("click", () => {
    qev.invoke("relaunch_app").catch((error) => message(error));
  });
})();
`;

// Every page reports where it is and whether it runs inside the app; with
// ?probe=1 it also calls a fixed set of commands and reports what it saw.
const probeScript = `"use strict";
(() => {
  const probing = new URLSearchParams(location.search).get("probe") === "1";
  const calls = probing ? [
    ["host_status"], ["app_info"], ["update_job_status"], ["preflight_report"],
    ["no_such_command"], ["window.set_size", { width: 800, height: 600 }],
  ] : [];
  const call = ([name, args]) => {
    if (!window.qev) return Promise.resolve({ name, ok: false, value: "window.qev is missing" });
    return window.qev.invoke(name, args).then(
      (value) => ({ name, ok: true, value }),
      (value) => ({ name, ok: false, value: value instanceof Error ? String(value) : value }));
  };
  let storage = null;
  try { storage = sessionStorage.getItem("qev-shell"); } catch {}
  Promise.all(calls.map(call)).then((results) => fetch("/report", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ path: location.pathname, dataShell: document.documentElement.getAttribute("data-shell"),
      storage, results }),
  }));
})();
`;

const statics = {
  "/desk.css": ["text/css; charset=utf-8", stylesheet],
  "/desk.js": ["text/javascript; charset=utf-8", deskScript],
  "/probe.js": ["text/javascript; charset=utf-8", probeScript],
};

function send(response, status, type, body, head = false) {
  response.writeHead(status, {
    "Content-Type": type,
    "Content-Length": Buffer.byteLength(body),
    "Cache-Control": "no-store",
    "X-Content-Type-Options": "nosniff",
  });
  response.end(head ? undefined : body);
}

function sendJson(response, status, value) {
  send(response, status, "application/json; charset=utf-8", JSON.stringify(value));
}

async function serveFeed(response, head) {
  const file = process.env.QEV_DESK_FEED_FILE;
  if (!file) return sendJson(response, 404, { error: "no update feed" });
  let body;
  try {
    body = await readFile(file);
  } catch {
    return sendJson(response, 404, { error: "no update feed" });
  }
  response.writeHead(200, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": body.length,
    "Cache-Control": "no-store",
  });
  response.end(head ? undefined : body);
}

function receiveReport(request, response) {
  const chunks = [];
  let size = 0;
  let tooLarge = false;
  request.on("data", (chunk) => {
    size += chunk.length;
    if (size > MAX_REPORT_BYTES) tooLarge = true;
    else chunks.push(chunk);
  });
  request.on("end", () => {
    if (tooLarge) return sendJson(response, 413, { error: "report too large" });
    let report;
    try {
      report = JSON.parse(Buffer.concat(chunks).toString("utf8"));
    } catch {
      return sendJson(response, 400, { error: "report is not JSON" });
    }
    const line = JSON.stringify(report);
    process.stdout.write(`report ${line}\n`);
    reports.push(report);
    if (reports.length > KEPT_REPORTS) reports.splice(0, reports.length - KEPT_REPORTS);
    sendJson(response, 200, { ok: true });
  });
}

function handle(request, response) {
  const path = request.url.split("?")[0];
  const head = request.method === "HEAD";
  if (request.method === "POST" && path === "/report") return receiveReport(request, response);
  if (request.method !== "GET" && !head) {
    response.setHeader("Allow", "GET, HEAD");
    return send(response, 405, "text/plain; charset=utf-8", "method not allowed\n");
  }
  if (path === "/reports") return sendJson(response, 200, reports);
  if (path === "/api/update/feed") return serveFeed(response, head);
  if (statics[path]) return send(response, 200, statics[path][0], statics[path][1], head);
  const section = path === "/login" ? { title: "Sign in" } : sections.find((s) => s.path === path);
  if (section) return send(response, 200, "text/html; charset=utf-8", page(path, section.title), head);
  return send(response, 404, "text/plain; charset=utf-8", "not found\n", head);
}

const server = createServer((request, response) => {
  response.on("finish", () => {
    process.stdout.write(`${new Date().toISOString()} ${request.method} ${request.url} ${response.statusCode}\n`);
  });
  Promise.resolve(handle(request, response)).catch((error) => {
    process.stderr.write(`desk host: ${error.stack || error}\n`);
    if (!response.headersSent) send(response, 500, "text/plain; charset=utf-8", "internal error\n");
  });
});

server.on("error", (error) => {
  process.stderr.write(`desk host: cannot listen on ${bind}:${port}: ${error.message}\n`);
  process.exit(1);
});

server.listen(port, bind, () => {
  process.stdout.write(`desk host listening on http://${bind}:${server.address().port}\n`);
});

function shutDown(signal) {
  process.stdout.write(`desk host stopping on ${signal}\n`);
  server.close(() => process.exit(0));
  server.closeAllConnections();
}
process.on("SIGTERM", () => shutDown("SIGTERM"));
process.on("SIGINT", () => shutDown("SIGINT"));

endWithApp({ server });
