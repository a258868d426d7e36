#!/usr/bin/env python3
"""Builds the Debian package and checks it: check_package.py BUILD_FOLDER

The package is checked with lintian (no errors, no warnings), inspected with dpkg-deb, unpacked
into a scratch root with dpkg -x, and the unpacked launcher is started (under Xvfb, with a private session bus and an empty data folder) to see the
program come up and install the shipped learning data from the archive beside it.
"""
import contextlib
import gzip
import hashlib
import json
import os
import signal
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

BUILD = Path(sys.argv[1]).resolve()
APP_ID = "kr.tovek.English"
START_TIMEOUT = 90  # seconds for the first start, which installs the learning data


def run(*argv, **options):
    return subprocess.run([str(arg) for arg in argv], check=True, capture_output=True, text=True, **options).stdout


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="tovek-package-"))
        run("cpack", "--config", BUILD / "CPackConfig.cmake", "-G", "DEB", "-B", cls.work)
        (cls.deb,) = cls.work.glob("*.deb")
        cls.root = cls.work / "root"
        run("dpkg", "-x", cls.deb, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "tovek-english")
        self.assertEqual(self.field("Architecture"), run("dpkg", "--print-architecture").strip())
        depends = self.field("Depends")
        for package in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libzip4", "gstreamer1.0-plugins-good", "fonts-nanum"):
            self.assertIn(package, depends)

    def test_every_linked_library_is_a_dependency(self):
        if not shutil.which("dpkg-shlibdeps"):
            self.skipTest("dpkg-shlibdeps (dpkg-dev) lists the libraries the program links")
        scratch = self.work / "shlibdeps"
        (scratch / "debian").mkdir(parents=True)
        (scratch / "debian" / "control").write_text("Source: scratch\n\nPackage: scratch\nArchitecture: any\n")
        found = run("dpkg-shlibdeps", "-O", self.root / "usr/lib/tovek-english/tovek-english", cwd=scratch)
        needed = {entry.split()[0] for entry in found.split("=", 1)[1].split(",")}
        declared = {entry.split()[0] for entry in self.field("Depends").split(",")}
        self.assertEqual(needed - declared, set())

    def test_files_lie_where_the_desktop_looks_for_them(self):
        listed = run("dpkg-deb", "-c", self.deb)
        for path in ("./usr/bin/tovek-english", "./usr/lib/tovek-english/tovek-english",
                     "./usr/lib/tovek-english/tovek-cli", "./usr/lib/tovek-english/libtovek-media.so",
                     "./usr/share/man/man1/tovek-english.1.gz",
                     "./usr/share/man/man1/tovek-cli.1.gz", "./usr/share/doc/tovek-english/copyright",
                     "./usr/share/doc/tovek-english/changelog.gz",
                     "./usr/lib/tovek-english/TovekData.zip", f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
                     f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                     f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png"):
            with self.subTest(path=path):
                self.assertIn(f" {path}\n", listed)

    def test_shipped_archive_is_the_built_one(self):
        packaged = self.root / "usr/lib/tovek-english/TovekData.zip"
        built = BUILD / "TovekData.zip"
        self.assertEqual(hashlib.sha256(packaged.read_bytes()).hexdigest(), hashlib.sha256(built.read_bytes()).hexdigest())

    def test_desktop_entry_names_the_launcher_and_icon(self):
        entry = dict(line.split("=", 1) for line in
                     (self.root / f"usr/share/applications/{APP_ID}.desktop").read_text(encoding="utf-8").splitlines()
                     if "=" in line)
        self.assertTrue(os.access(self.root / "usr/bin" / entry["Exec"].split()[0], os.X_OK))
        self.assertEqual(entry["Icon"], APP_ID)

    def test_lintian_reports_no_errors_and_no_warnings(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is installed by scripts/install-deps")
        # lintian exits non-zero for errors only; its tag lines say what else it found.
        done = subprocess.run(["lintian", "--fail-on", "none", "--no-tag-display-limit", self.deb],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        complaints = [line for line in done.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual(complaints, [])

    def test_copyright_names_the_licences_of_everything_inside(self):
        copyright_text = (self.root / "usr/share/doc/tovek-english/copyright").read_text(encoding="utf-8")
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        licences = ("Expat", "CC-BY-4.0", "EST-2003", "OFL-1.1", "SCOWL", "WordNet-3.0", "Apache-2.0")
        for licence in licences:
            with self.subTest(licence=licence):
                self.assertIn(f"\nLicense: {licence}\n", copyright_text)
        # A page library copied in from npm ships inside the program: it must be named here.
        for name in self.embedded_vendor_modules():
            with self.subTest(vendor=name):
                self.assertIn(name, copyright_text)

    def embedded_vendor_modules(self):
        if not shutil.which("gresource"):
            return []
        listed = run("gresource", "list", self.root / "usr/lib/tovek-english/tovek-english")
        return [Path(path).stem for path in listed.split() if "/vendor/" in path]

    def test_manual_pages_render(self):
        for program in ("tovek-english", "tovek-cli"):
            with self.subTest(program=program):
                page = self.root / f"usr/share/man/man1/{program}.1.gz"
                self.assertIn(b".SH ENVIRONMENT", gzip.decompress(page.read_bytes()))
                rendered = run("man", "-l", page, env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": ""})
                self.assertIn("TOVEK_DATA_DIR", rendered)

    def test_cli_is_on_the_path_and_finds_the_shipped_archive(self):
        cli = self.root / "usr/bin/tovek-cli"
        self.assertTrue(cli.is_symlink())
        self.assertEqual(cli.resolve(), (self.root / "usr/lib/tovek-english/tovek-cli").resolve())
        with tempfile.TemporaryDirectory() as data_dir:
            env = {**os.environ, "TOVEK_DATA_DIR": data_dir}
            summary = json.loads(run(cli, "prepare_data", env=env))
            self.assertEqual(summary["unitsAdded"], 36)

    def test_cli_makes_a_unit_through_the_media_module_beside_it(self):
        cli = self.root / "usr/bin/tovek-cli"
        with tempfile.TemporaryDirectory() as scratch:
            table = Path(scratch) / "lesson.csv"
            table.write_text("나는 학생이다.,I am a student.\n", encoding="utf-8")
            archive = Path(scratch) / "lesson.zip"
            request = json.dumps({"source": str(table), "path": str(archive), "title": "시험"})
            made = json.loads(run(cli, "make_archive", request, env={**os.environ, "TOVEK_DATA_DIR": scratch}))
            self.assertEqual((made["recorded"], made["missingAudio"]), (1, []))
            with zipfile.ZipFile(archive) as written:
                self.assertIn("images/Unit01.png", written.namelist())

    def test_every_library_of_the_program_resolves(self):
        linked = run("ldd", self.root / "usr/lib/tovek-english/tovek-english")
        self.assertNotIn("not found", linked)

    def test_launcher_starts_the_program_which_installs_the_shipped_data(self):
        if not shutil.which("xvfb-run") or not shutil.which("dbus-run-session"):
            self.skipTest("xvfb-run and dbus-run-session are needed to start the program")
        data_dir = self.work / "user-data"
        log_path = self.work / "program.log"
        env = {**os.environ, "TOVEK_DATA_DIR": str(data_dir), "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
               "GST_PLUGIN_FEATURE_RANK": "fakeaudiosink:MAX"}
        with open(log_path, "wb") as log:
            program = subprocess.Popen(["xvfb-run", "-a", "dbus-run-session", "--", self.root / "usr/bin/tovek-english"],
                                       env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            marker = data_dir / "data" / ".bundle"
            deadline = time.monotonic() + START_TIMEOUT
            while not marker.exists() and program.poll() is None and time.monotonic() < deadline:
                time.sleep(0.5)
            ended = program.poll() is not None
        finally:
            # The program, Xvfb and the session bus share the process group started above.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(program.pid, signal.SIGTERM)
            program.wait(timeout=30)
        self.assertFalse(ended, "the program ended early: " + log_path.read_text(errors="replace")[-2000:])
        self.assertTrue(marker.exists(), "the shipped data was not installed on the first start")
        toc = json.loads((data_dir / "data" / "toc.json").read_text(encoding="utf-8"))
        self.assertEqual(len(toc), 36)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
