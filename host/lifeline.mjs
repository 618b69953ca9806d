// How a desk host that the desktop app started (QEV_DESK_DESKTOP=1) ends with
// the app, however the app ends, killed outright included.
//
// The app starts the host as the leader of a process group of its own, with
// a pipe on its standard input whose other end only the app holds and never
// writes to: the input ends when the app is gone. The parent check stays for
// a host whose input is no such pipe. Either way the host then ends its whole
// group, so the helpers it started end with it: SIGTERM first, SIGKILL after
// a short grace for those that ignore it. When node runs under a wrapper that
// does not exec it (a version manager's shim), the wrapper leads the group the
// app made and the host ends that one. A host in any other group ends only
// itself.
import { spawnSync } from "node:child_process";
import { fstatSync } from "node:fs";

const PARENT_CHECK_MS = 200;
const GRACE_MS = 500;

// A group whose id is a process's pid can only be the one that process leads.
function leadsGroup(pid) {
  try {
    process.kill(-pid, 0);
    return true;
  } catch {
    return false;
  }
}

// This process's group as ps tells it; null when it cannot.
function groupId() {
  const listed = spawnSync("ps", ["-o", "pgid=", "-p", String(process.pid)], { encoding: "utf8", timeout: 2000 });
  const id = Number(listed.stdout?.trim());
  return listed.status === 0 && Number.isSafeInteger(id) && id > 0 ? id : null;
}

// The group this host ends along with itself: the one it leads, or the one
// led by what started it; else none.
function groupToEnd(startedBy) {
  if (leadsGroup(process.pid)) return process.pid;
  return groupId() === startedBy ? startedBy : null;
}

function inputIsPipe() {
  try {
    return fstatSync(0).isFIFO();
  } catch {
    return false;
  }
}

// `server`, when given, stops listening as soon as the app is gone.
export function endWithApp({ server } = {}) {
  if (process.env.QEV_DESK_DESKTOP !== "1") return;
  const parent = process.ppid;
  let ending = false;
  const end = (why) => {
    if (ending) return;
    ending = true;
    process.stdout.write(`desk host stopping: ${why}\n`);
    server?.close();
    server?.closeAllConnections();
    const group = groupToEnd(parent);
    if (group === null) process.exit(0);
    // The group's SIGTERM reaches this host too: it stays for the SIGKILL,
    // which ends it with whatever of the group is left.
    process.removeAllListeners("SIGTERM");
    process.on("SIGTERM", () => {});
    process.kill(-group, "SIGTERM");
    setTimeout(() => process.kill(-group, "SIGKILL"), GRACE_MS);
  };

  setInterval(() => {
    if (process.ppid !== parent) end("the app that started it is gone");
  }, PARENT_CHECK_MS).unref();

  if (inputIsPipe()) {
    process.stdin.on("end", () => end("its lifeline to the app closed"));
    process.stdin.on("error", () => end("its lifeline to the app broke"));
    process.stdin.resume();
    process.stdin.unref();
  }
}
