#!/usr/bin/env bash
# Runs the Node.js runtime inside a signed "KELVO Desk.app" as it is signed
# (macOS only): under the hardened runtime V8 may compile code only as its
# entitlements allow, and a runtime that cannot is useless in the package.
#
#   check_node.sh "path/KELVO Desk.app"
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=node_package.sh
source "$here/node_package.sh"

[ $# -eq 1 ] || die "usage: check_node.sh \"path/KELVO Desk.app\""
node="$1/Contents/MacOS/node"
[ -x "$node" ] || die "$1 holds no Node.js runtime."
codesign -dv --verbose=2 "$node" 2>&1 | grep -E '^(CodeDirectory|Signature)' || true

# The optimizing compiler (a hot loop), WebAssembly, code built at run time
# and a worker thread: each needs executable memory of its own.
expected="node runs under its signature"
answer="$("$node" -e '
  let sum = 0;
  for (let i = 0; i < 5e6; i++) sum += i % 7;
  const wasm = new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 7, 1, 96, 2, 127, 127, 1, 127, 3, 2, 1, 0, 7, 7, 1, 3, 97,
    100, 100, 0, 0, 10, 9, 1, 7, 0, 32, 0, 32, 1, 106, 11])));
  const built = new Function("a", "b", "return a * b");
  const { Worker } = require("node:worker_threads");
  const worker = new Worker("require(\"node:worker_threads\").parentPort.postMessage(6 * 7)",
    { eval: true });
  worker.once("message", (n) => {
    if (sum !== 14999995 || wasm.exports.add(40, 2) !== 42 || built(6, 7) !== 42 || n !== 42)
      process.exit(1);
    console.log("node runs under its signature");
  });
')" || die "The Node.js runtime in $1 does not run under its signature: check entitlements/node.plist."
[ "$answer" = "$expected" ] ||
  die "The Node.js runtime in $1 answered \"$answer\" instead of \"$expected\"."
echo "check_node: $expected."
