"""The assembled "KELVO Desk.app", its Info.plist, icons and Node.js runtime,
and the refusals of the assembly and icon scripts. Paths come from CTest's
environment (see CMakeLists.txt)."""

import base64
import hashlib
import io
import os
import plistlib
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zlib

ENV = os.environ
APP = ENV["QEV_MAC_APP"]
PROJECT = ENV["QEV_PROJECT_DIR"]
RELEASE = os.path.join(PROJECT, "release")
PIN = os.path.join(PROJECT, "binaries", "node-runtime.pin")

# Each .icns type the package carries and the pixel size it holds: 16, 32, 128,
# 256 and 512 points at 1x and 2x, and the 64-pixel type.
ICNS_TYPES = {b"icp4": 16, b"ic11": 32, b"icp5": 32, b"ic12": 64, b"icp6": 64, b"ic07": 128,
              b"ic13": 256, b"ic08": 256, b"ic14": 512, b"ic09": 512, b"ic10": 1024}
PACKAGE_ICONS = ["icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                 "icons/icon.icns", "icons/icon.png"]


def read_pin(path=PIN):
    pin = {}
    with open(path) as lines:
        for line in lines:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep and not key.startswith("#"):
                pin[key] = value
    return pin


def integrity(data):
    return "sha512-" + base64.b64encode(hashlib.sha512(data).digest()).decode()


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    assert data[12:16] == b"IHDR"
    return struct.unpack(">II", data[16:24])


def icns_entries(data):
    assert data[:4] == b"icns", "not an icns file"
    assert struct.unpack(">I", data[4:8])[0] == len(data), "icns length is not the file's"
    entries, at = {}, 8
    while at < len(data):
        kind, length = data[at:at + 4], struct.unpack(">I", data[at + 4:at + 8])[0]
        assert length > 8 and at + length <= len(data), f"{kind} overruns the file"
        entries[kind] = data[at + 8:at + length]
        at += length
    return entries


def png_bytes(width, height):
    """A small opaque RGBA PNG."""
    rows = b"".join(b"\0" + b"\x00\x0b\x1c\xff" * width for _ in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


class PackageTree(unittest.TestCase):
    def test_the_tree_is_exactly_the_package(self):
        found = set()
        for folder, dirs, files in os.walk(APP):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(folder, name), APP))
        self.assertEqual(found, {
            "Contents", "Contents/Info.plist", "Contents/PkgInfo", "Contents/MacOS",
            "Contents/MacOS/qev-desk", "Contents/MacOS/node", "Contents/Resources",
            "Contents/Resources/icon.icns"})
        for name in ("qev-desk", "node"):
            self.assertTrue(os.access(os.path.join(APP, "Contents/MacOS", name), os.X_OK), name)
        self.assertEqual(read_file(os.path.join(APP, "Contents/MacOS/qev-desk")),
                         read_file(ENV["QEV_EXECUTABLE"]))
        self.assertEqual(read_file(os.path.join(APP, "Contents/Resources/icon.icns")),
                         read_file(os.path.join(PROJECT, "icons/icon.icns")))
        self.assertEqual(read_file(os.path.join(APP, "Contents/PkgInfo")), b"APPL????")

    def test_info_plist_holds_the_identity(self):
        with open(os.path.join(APP, "Contents/Info.plist"), "rb") as f:
            info = plistlib.load(f)
        self.assertEqual(info, {
            "CFBundleDevelopmentRegion": "en",
            "CFBundleDisplayName": "KELVO Desk",
            "CFBundleExecutable": "qev-desk",
            "CFBundleIconFile": "icon.icns",
            "CFBundleIdentifier": ENV["QEV_APP_IDENTIFIER"],
            "CFBundleInfoDictionaryVersion": "6.0",
            "CFBundleName": "KELVO Desk",
            "CFBundlePackageType": "APPL",
            "CFBundleShortVersionString": ENV["QEV_VERSION"],
            "CFBundleVersion": ENV["QEV_VERSION"],
            "LSApplicationCategoryType": "public.app-category.productivity",
            "LSMinimumSystemVersion": "14.0",
            "NSHighResolutionCapable": True,
            "NSHumanReadableCopyright": ENV["QEV_COPYRIGHT"],
            "NSPrincipalClass": "NSApplication",
            "NSLocalNetworkUsageDescription":
                "KELVO Desk connects to the desk host on the office Mac mini over your local network.",
            "NSAppTransportSecurity": {
                "NSAllowsLocalNetworking": True,
                "NSExceptionDomains": {
                    ENV["QEV_OFFICE_MINI_ADDRESS"]: {
                        "NSExceptionAllowsInsecureHTTPLoads": True,
                        "NSIncludesSubdomains": False,
                    },
                },
            },
        })

    def test_the_updaters_identity_check_reads_the_identifier(self):
        read = subprocess.run([ENV["QEV_TOOL_DEFAULTS"], "read",
                               os.path.join(APP, "Contents/Info.plist"), "CFBundleIdentifier"],
                              capture_output=True, text=True)
        self.assertEqual(read.returncode, 0, read.stderr)
        self.assertEqual(read.stdout, ENV["QEV_APP_IDENTIFIER"] + "\n")

    def test_node_is_the_pinned_mac_arm64_runtime(self):
        node = read_file(os.path.join(APP, "Contents/MacOS/node"))
        magic, cpu_type, _, file_type = struct.unpack("<IiiI", node[:16])
        self.assertEqual(magic, 0xFEEDFACF, "64-bit Mach-O")
        self.assertEqual(cpu_type, 0x0100000C, "arm64")
        self.assertEqual(file_type, 2, "executable")
        pin = read_pin()
        tarball = read_file(ENV["QEV_NODE_PACKAGE"])
        self.assertEqual(integrity(tarball), pin["integrity"])
        with tarfile.open(fileobj=io.BytesIO(tarball)) as package:
            published = package.extractfile("package/bin/node").read()
        self.assertEqual(hashlib.sha256(node).hexdigest(), hashlib.sha256(published).hexdigest())


class Icons(unittest.TestCase):
    def check_icns(self, path):
        entries = icns_entries(read_file(path))
        self.assertEqual(set(entries), set(ICNS_TYPES), path)
        for kind, size in ICNS_TYPES.items():
            self.assertEqual(png_size(entries[kind]), (size, size), kind)

    def test_the_icns_holds_every_size(self):
        self.check_icns(os.path.join(PROJECT, "icons/icon.icns"))

    def test_each_package_icon_is_the_size_its_name_says(self):
        sizes = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256, "icon.png": 512}
        for icon in PACKAGE_ICONS:
            path = os.path.join(PROJECT, icon)
            self.assertTrue(os.path.isfile(path), icon)
            name = os.path.basename(icon)
            if name in sizes:
                self.assertEqual(png_size(read_file(path)), (sizes[name], sizes[name]), icon)
        self.assertEqual(len(read_file(os.path.join(PROJECT, "icons/window-icon-32.rgba"))),
                         32 * 32 * 4)

    def test_the_icon_script_makes_every_size_from_the_source(self):
        with tempfile.TemporaryDirectory() as out:
            made = subprocess.run(["bash", os.path.join(PROJECT, "tools/make_icons.sh"),
                                   os.path.join(PROJECT, "icons/icon-source.png"), out],
                                  capture_output=True, text=True)
            self.assertEqual(made.returncode, 0, made.stderr)
            self.assertEqual(sorted(os.listdir(out)), sorted(
                ["32x32.png", "128x128.png", "128x128@2x.png", "icon.icns", "icon.png",
                 "window-icon-32.rgba"]))
            self.check_icns(os.path.join(out, "icon.icns"))

    def test_a_source_of_another_size_changes_nothing(self):
        cases = [("512x512.png", png_bytes(512, 512), "must be a 1024×1024 PNG"),
                 ("1024x512.png", png_bytes(1024, 512), "must be a 1024×1024 PNG"),
                 ("text.png", b"not an image", "is not an image")]
        for name, data, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as work:
                source, out = os.path.join(work, name), os.path.join(work, "icons")
                os.mkdir(out)
                with open(source, "wb") as f:
                    f.write(data)
                with open(os.path.join(out, "icon.icns"), "wb") as f:
                    f.write(b"previous")
                made = subprocess.run(["bash", os.path.join(PROJECT, "tools/make_icons.sh"),
                                       source, out], capture_output=True, text=True)
                self.assertNotEqual(made.returncode, 0)
                self.assertIn(message, made.stderr)
                self.assertEqual(os.listdir(out), ["icon.icns"])
                self.assertEqual(read_file(os.path.join(out, "icon.icns")), b"previous")


class Notarization(unittest.TestCase):
    """notarytool ends with 0 whatever Apple decided: release/notary.sh reads
    the verdict from its JSON answer. xcrun here is a stand-in that answers
    what the case gives it and notes each call."""

    XCRUN = """#!/bin/sh
printf '%s\\n' "$*" >> "$QEV_TEST_XCRUN_CALLS"
case "$2" in
  submit) cat "$QEV_TEST_NOTARY_ANSWER" ;;
  log) echo '{"issues": [{"severity": "error", "message": "The binary is not signed."}]}' ;;
esac
"""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        os.makedirs(os.path.join(self.work, "bin"))
        xcrun = os.path.join(self.work, "bin", "xcrun")
        with open(xcrun, "w") as f:
            f.write(self.XCRUN)
        os.chmod(xcrun, 0o755)

    def notarize(self, answer):
        answer_file = os.path.join(self.work, "answer")
        calls = os.path.join(self.work, "calls")
        with open(answer_file, "w") as f:
            f.write(answer)
        if os.path.exists(calls):
            os.remove(calls)
        env = dict(ENV, PATH=os.path.join(self.work, "bin") + os.pathsep + ENV["PATH"],
                   QEV_NOTARY_PROFILE="kelvo", QEV_TEST_NOTARY_ANSWER=answer_file,
                   QEV_TEST_XCRUN_CALLS=calls)
        script = ('source "$1/node_package.sh"; source "$1/notary.sh"; '
                  'notarize "KELVO Desk.zip"; echo notarized')
        run = subprocess.run(["bash", "-c", script, "-", RELEASE], env=env,
                             capture_output=True, text=True, timeout=60)
        with open(calls) as f:
            return run, f.read().splitlines()

    def test_only_an_accepted_verdict_passes(self):
        submit = "notarytool submit KELVO Desk.zip --keychain-profile kelvo --wait --output-format json"
        run, calls = self.notarize(
            '{"id": "2efe2717-52ef-43a5-96dc-0797e4ca1041", "status": "Accepted",'
            ' "message": "Processing complete"}')
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "notarized\n")
        self.assertEqual(calls, [submit])

    def test_an_invalid_verdict_fails_with_apples_log(self):
        run, calls = self.notarize(
            '{"id": "2efe2717-52ef-43a5-96dc-0797e4ca1041", "status": "Invalid",'
            ' "message": "Processing complete"}')
        self.assertNotEqual(run.returncode, 0)
        self.assertNotIn("notarized\n", run.stdout)
        self.assertIn('Apple\'s verdict on KELVO Desk.zip is "Invalid", not "Accepted".', run.stderr)
        self.assertIn("The binary is not signed.", run.stderr)
        self.assertIn("KELVO Desk.zip is not notarized.", run.stderr)
        self.assertEqual(calls[1], "notarytool log 2efe2717-52ef-43a5-96dc-0797e4ca1041"
                                   " --keychain-profile kelvo")

    def test_an_answer_without_json_fails(self):
        for answer in ["Error: HTTP status code: 401. Unable to authenticate.", "",
                       '["Accepted"]', '{"status": 1}']:
            with self.subTest(answer=answer):
                run, calls = self.notarize(answer)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn("notarytool gave no verdict on KELVO Desk.zip", run.stderr)
                self.assertIn(answer, run.stderr)
                self.assertEqual(len(calls), 1, "no submission to read a log of")


class AssemblyRefusals(unittest.TestCase):
    """Each bad input stops the assembly with a clear message and leaves no
    package, not even the one an earlier run left, where a release looks."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def package(self, name, members):
        path = os.path.join(self.work, name)
        with tarfile.open(path, "w:gz") as archive:
            for member, data in members.items():
                info = tarfile.TarInfo(member)
                info.size, info.mode = len(data), 0o755
                archive.addfile(info, io.BytesIO(data))
        return path

    def pin(self, name, integrity_value):
        path = os.path.join(self.work, name)
        pin = read_pin()
        with open(path, "w") as f:
            f.write(f"package={pin['package']}\nversion={pin['version']}\n"
                    f"integrity={integrity_value}\n")
        return path

    def assemble(self, package, pin):
        output = os.path.join(self.work, "out", "KELVO Desk.app")
        os.makedirs(os.path.join(output, "Contents"))
        with open(os.path.join(output, "Contents", "Info.plist"), "w") as f:
            f.write("from an earlier run")
        run = subprocess.run(
            ["bash", os.path.join(RELEASE, "assemble_app.sh"), "--output", output,
             "--executable", ENV["QEV_EXECUTABLE"],
             "--info-plist", os.path.join(APP, "Contents/Info.plist"),
             "--icon", os.path.join(PROJECT, "icons/icon.icns"),
             "--node-pin", pin, "--node-package", package], capture_output=True, text=True)
        return run, os.path.dirname(output)

    def test_bad_node_packages_stop_the_assembly(self):
        real = ENV["QEV_NODE_PACKAGE"]
        corrupt = os.path.join(self.work, "corrupt.tgz")
        with open(real, "rb") as source, open(corrupt, "wb") as f:
            f.write(source.read(1 << 20))
        elf = b"\x7fELF\x02\x01\x01" + bytes(64)
        linux_node = self.package("linux.tgz", {"package/bin/node": elf})
        no_node = self.package("empty.tgz", {"package/README.md": b"node"})
        other_integrity = integrity(b"another package")
        cases = [
            ("missing package", os.path.join(self.work, "absent.tgz"), PIN,
             "is missing. Fetch it with scripts/install-deps.sh"),
            ("corrupt package", corrupt, PIN, "does not match its pinned integrity"),
            ("wrong checksum", real, self.pin("wrong.pin", other_integrity),
             "does not match its pinned integrity: expected " + other_integrity),
            ("pin without integrity", real, self.pin("bare.pin", "sha1-abc"),
             "holds no sha512 integrity"),
            ("not a Mac arm64 binary", linux_node,
             self.pin("linux.pin", integrity(read_file(linux_node))),
             "is not a Mach-O arm64 executable"),
            ("no runtime inside", no_node, self.pin("empty.pin", integrity(read_file(no_node))),
             "holds no package/bin/node"),
        ]
        for name, package, pin, message in cases:
            with self.subTest(name):
                run, out = self.assemble(package, pin)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(message, run.stderr)
                self.assertEqual(os.listdir(out), [], "something was left where a release looks")
                shutil.rmtree(out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
