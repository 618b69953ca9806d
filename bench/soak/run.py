"""A show's length: the real app on a local desk page that keeps calling page
commands and shell operations and reloads itself; the PSS of the app's whole
process tree sampled at a fixed interval; a verdict at the end.

Run by bench/soak.sh:  run.py APP MINUTES MODE
Environment: SOAK_QUICK=1 samples every 5 s after a 10 s warm-up and judges
only errors and progress (the test suite's run); SOAK_PAUSE_MS pauses the page
between rounds (default 5); SOAK_ROUNDS is the rounds per page in the mixed
mode (default 150).
"""

import http.server
import json
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent.parent
sys.path.insert(0, str(HERE.parent / "support"))
from proc_tree import start_display, stop, tree_memory  # noqa: E402

MODES = ("mixed", "calls", "reloads")
QUICK = os.environ.get("SOAK_QUICK") == "1"
SAMPLE_SECONDS = 5 if QUICK else 60
WARMUP_SECONDS = 10 if QUICK else 120
CEILING = 1.5     # no sample after the warm-up above this times the warm-up sample
ALLOWANCE = 1.20  # the last three samples' mean at most this times the warm-up sample


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.calls = self.rounds = self.reloads = self.errors = 0
        self.last_error = ""
        self.first_error = ""

    def add(self, report):
        with self.lock:
            self.calls += int(report.get("calls", 0))
            self.rounds += int(report.get("rounds", 0))
            self.reloads += int(report.get("reloads", 0))
            self.errors += int(report.get("errors", 0))
            if report.get("lastError"):
                self.last_error = str(report["lastError"])
                self.first_error = self.first_error or self.last_error

    def snapshot(self):
        with self.lock:
            return self.calls, self.rounds, self.reloads, self.errors


class SoakServer(http.server.ThreadingHTTPServer):
    def __init__(self, page, tally):
        super().__init__(("127.0.0.1", 0), SoakHandler)
        self.page = page
        self.tally = tally


class SoakHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(self.server.page)))
        self.end_headers()
        self.wfile.write(self.server.page)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if self.path == "/progress":
            try:
                self.server.tally.add(json.loads(body))
            except (ValueError, TypeError):
                self.server.tally.add({"errors": 1, "lastError": "unreadable progress report"})
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def page_for(mode):
    text = (HERE / "desk.html").read_text()
    text = text.replace("__MODE__", mode)
    text = text.replace("__ROUNDS__", str(int(os.environ.get("SOAK_ROUNDS", "150"))))
    text = text.replace("__PAUSE_MS__", str(int(os.environ.get("SOAK_PAUSE_MS", "5"))))
    return text.encode()


def mib(kib):
    return kib / 1024


def sample(app):
    """PSS of the tree, by process, and its anonymous part: file pages shared
    with other programs running meanwhile lower PSS, anonymous pages do not."""
    parts = {"anon": 0}
    for name, figures in tree_memory(app.pid):
        key = {"WebKitWebProcess": "web", "WebKitNetworkProcess": "network",
               "qev-desk": "app"}.get(name, "other")
        parts[key] = parts.get(key, 0) + figures["Pss"]
        parts["anon"] += figures["Pss_Anon"]
    return sum(v for k, v in parts.items() if k != "anon"), parts


def verdict(samples, tally, mode, app_alive):
    """(passed, reasons) of the run; samples are (seconds, pss_kib, ...)."""
    reasons = []
    calls, rounds, reloads, errors = tally.snapshot()
    if not app_alive:
        reasons.append("the app ended during the soak")
    if errors:
        reasons.append(f"{errors} errors; first: {tally.first_error}")
    if mode != "reloads" and rounds == 0:
        reasons.append("no round of calls finished")
    if mode != "calls" and reloads == 0:
        reasons.append("the page never reloaded")
    stalls = [s[0] for s, before in zip(samples[1:], samples) if s[3] == before[3] and s[4] == before[4]]
    if stalls:
        reasons.append(f"no progress in the interval before {len(stalls)} samples (first at {stalls[0]} s)")
    judged = [s for s in samples if s[0] >= WARMUP_SECONDS]
    memory_line = "memory: not judged in the quick mode"
    if not QUICK:
        if len(judged) < 2:
            reasons.append("too short to judge memory: run longer than the warm-up")
        else:
            base = judged[0][1]
            peak = max(s[1] for s in judged)
            tail = judged[-3:]
            end = sum(s[1] for s in tail) / len(tail)
            memory_line = (f"memory: warm-up sample {mib(base):.0f} MiB at {judged[0][0]} s, "
                           f"peak {mib(peak):.0f} MiB ({peak / base:.2f} x, ceiling {CEILING:.2f} x), "
                           f"end {mib(end):.0f} MiB ({end / base:.2f} x, allowance {ALLOWANCE:.2f} x)")
            if peak > CEILING * base:
                reasons.append(f"peak {peak / base:.2f} x the warm-up sample, above {CEILING:.2f} x")
            if end > ALLOWANCE * base:
                reasons.append(f"end {end / base:.2f} x the warm-up sample, above {ALLOWANCE:.2f} x")
    return not reasons, reasons, memory_line


def main():
    app_path, minutes, mode = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    if mode not in MODES:
        sys.exit(f"soak: mode must be one of {', '.join(MODES)}")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    tally = Tally()
    server = SoakServer(page_for(mode), tally)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    xvfb, display = start_display()
    samples = []
    app_alive = True
    with tempfile.TemporaryDirectory(prefix="soak-home-") as home:
        env = {"DISPLAY": display, "HOME": home, "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1",
               "LANG": "C.UTF-8", "QEV_DESK_HOST": base,
               "PATH": f"{REPO}/desktop/qev-desk/tools/macos:{os.environ['PATH']}"}
        app = subprocess.Popen([app_path], env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print(f"soak: {mode} mode for {minutes:g} min, a sample every {SAMPLE_SECONDS} s, "
              f"warm-up {WARMUP_SECONDS} s", flush=True)
        print("   s   tree MiB   app   web  network  anon  |  calls  rounds  reloads  errors", flush=True)
        started = time.monotonic()
        try:
            elapsed = 0
            while elapsed < minutes * 60:
                elapsed += SAMPLE_SECONDS
                time.sleep(max(0.0, started + elapsed - time.monotonic()))
                if app.poll() is not None:
                    app_alive = False
                    break
                total, parts = sample(app)
                calls, rounds, reloads, errors = tally.snapshot()
                samples.append((elapsed, total, parts, calls, reloads))
                print(f"{elapsed:5d} {mib(total):9.0f} {mib(parts.get('app', 0)):6.0f}"
                      f" {mib(parts.get('web', 0)):5.0f} {mib(parts.get('network', 0)):8.0f}"
                      f" {mib(parts['anon']):5.0f}  |"
                      f" {calls:7d} {rounds:7d} {reloads:8d} {errors:7d}", flush=True)
        finally:
            stop(app)
            stop(xvfb)
            server.shutdown()
    calls, rounds, reloads, errors = tally.snapshot()
    passed, reasons, memory_line = verdict(samples, tally, mode, app_alive)
    print(f"soak totals: {calls} calls, {rounds} rounds, {reloads} reloads, {errors} errors", flush=True)
    print(memory_line)
    print("soak verdict: " + ("pass" if passed else "FAIL: " + "; ".join(reasons)))
    sys.exit(0 if passed else 1)


if __name__ == "__main__":
    main()
