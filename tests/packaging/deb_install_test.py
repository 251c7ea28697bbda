"""The Debian package on this machine (as root): lintian finds no error and notes no missing
hardening, on a machine without lp and xdg-open apt would pull them in, apt installs it, lvctl runs
from PATH, the preview printer opens its file through xdg-open, the desktop entry's command opens
the Lumenvale window on a private Xvfb display, and removal leaves nothing of the package behind.
   /usr/bin/python3 deb_install_test.py --deb <lumenvale_*.deb>"""
import argparse
import json
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from webdriver import Display, wait_for  # noqa: E402

OPTIONS = None
DESKTOP_ENTRY = "/usr/share/applications/com.lumenvale.pos.desktop"


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def installed():
    return run("dpkg-query", "-W", "-f=${Status}", "lumenvale").stdout == "install ok installed"


def package_paths():
    """The files and folders the package ships, as absolute paths."""
    archive = subprocess.run(["dpkg-deb", "--fsys-tarfile", OPTIONS.deb], capture_output=True, check=True).stdout
    names = subprocess.run(["tar", "-t"], input=archive, capture_output=True, check=True).stdout.decode()
    return [os.path.normpath("/" + name) for name in names.splitlines() if name != "./"]


def status_without(packages):
    """dpkg's status file as it would be on a machine without these packages (and without what
    needs them), for apt to plan against."""
    with open("/var/lib/dpkg/status") as f:
        entries = [entry for entry in f.read().strip("\n").split("\n\n")]
    names = {entry: re.search(r"^Package: (\S+)$", entry, re.M).group(1) for entry in entries}
    gone = set(packages)
    while True:
        needing = {names[e] for e in entries if names[e] not in gone and any(
            name in gone for name in re.findall(r"^(?:Pre-)?Depends: (.*)$", e, re.M)
            for name in re.findall(r"(?:^|[,|]\s*)([a-z0-9.+-]+)", name))}
        if not needing:
            break
        gone |= needing
    return "\n\n".join(e for e in entries if names[e] not in gone) + "\n"


def top_level_windows(display):
    """The app's top-level windows on screen; GTK's unmapped helper windows are not among them."""
    tree = run("xwininfo", "-display", display, "-root", "-children").stdout
    return [line for line in tree.splitlines() if '"Lumenvale"' in line and viewable(display, line.split()[0])]


def viewable(display, window):
    return "Map State: IsViewable" in run("xwininfo", "-display", display, "-id", window).stdout


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if installed():
            run("apt-get", "purge", "-y", "lumenvale", check=True)

    @classmethod
    def tearDownClass(cls):
        if installed():
            run("apt-get", "purge", "-y", "lumenvale")

    def test_1_lintian_finds_no_error_and_no_missing_hardening(self):
        lint = run("lintian", "--fail-on", "error", "--display-level", ">=info", OPTIONS.deb)
        print(lint.stdout, end="", file=sys.stderr)
        self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)
        # The hardening notes (no PIE, RELRO, BIND_NOW, fortified calls) are informational tags.
        self.assertEqual([line for line in lint.stdout.splitlines() if " hardening-" in line], [])

    def test_2a_a_machine_without_lp_or_xdg_open_gets_them_and_the_libraries_loaded_on_first_need_are_named(self):
        depends = run("dpkg-deb", "-f", OPTIONS.deb, "Depends").stdout
        # libcups and libcurl are loaded when first needed, so no program names them: the package does.
        for package in ["cups-client", "xdg-utils", "libcups2", "libcurl4"]:
            self.assertRegex(depends, rf"(^|, ){re.escape(package)}( |,|$)")
        # Most of the system needs those two libraries, so only the programs are left out here.
        programs = ["cups-client", "xdg-utils"]
        with tempfile.NamedTemporaryFile("w", suffix=".status") as status:
            status.write(status_without(programs))
            status.flush()
            plan = run("apt-get", "install", "-s", "--no-install-recommends", "-o", f"Dir::State::status={status.name}",
                       os.path.abspath(OPTIONS.deb))
        self.assertEqual(plan.returncode, 0, plan.stdout + plan.stderr)
        planned = re.findall(r"^Inst (\S+)", plan.stdout, re.M)
        for package in programs:
            self.assertIn(package, planned, plan.stdout)

    def test_2_apt_installs_it(self):
        install = run("apt-get", "install", "-y", "--no-install-recommends", os.path.abspath(OPTIONS.deb),
                      env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
        self.assertTrue(installed())

    def test_3_lvctl_runs_from_path(self):
        self.assertEqual(run("sh", "-c", "command -v lvctl").stdout.strip(), "/usr/bin/lvctl")
        info = run("lvctl", "invoke", "lv_app_info")
        self.assertEqual(info.returncode, 0, info.stderr)
        reply = json.loads(info.stdout)
        self.assertEqual((reply["name"], reply["platform"]), ("Lumenvale", "linux"))
        control_version = run("dpkg-query", "-W", "-f=${Version}", "lumenvale").stdout
        self.assertEqual(reply["version"], control_version)

    def test_3a_the_preview_printer_opens_its_file(self):
        # The shell's `command -v` looks up one name only: one lookup a program.
        self.assertEqual([run("sh", "-c", f"command -v {program}").stdout.strip() for program in ("lp", "lpstat", "xdg-open")],
                         ["/usr/bin/lp", "/usr/bin/lpstat", "/usr/bin/xdg-open"])
        # A user whose HTML viewer is a program that notes the file it was given. Without a
        # display, xdg-open skips the desktop's file associations and starts the $BROWSER.
        with tempfile.TemporaryDirectory() as home:
            opened = os.path.join(home, "opened.txt")
            viewer = os.path.join(home, "viewer")
            with open(viewer, "w") as f:
                f.write(f'#!/bin/sh\nprintf %s "$1" > {opened}\n')
            os.chmod(viewer, 0o755)
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env.update(HOME=home, BROWSER=viewer, TMPDIR=home)
            request = {"request": {"printer_id": "preview-pdf", "html": "<p>Hi</p>", "job_name": "Preview"}}
            reply = run("lvctl", "invoke", "lv_print_html", json.dumps(request), env=env)
            self.assertEqual(reply.returncode, 0, reply.stdout + reply.stderr)
            self.assertEqual(json.loads(reply.stdout)["ok"], True, reply.stdout)
            wait_for(lambda: os.path.exists(opened), 30, "the viewer to be started")
            with open(opened) as f:
                self.assertTrue(f.read().endswith("/lumenvale-print-Preview-80mm.html"))

    def test_4_desktop_entry_opens_the_window(self):
        self.assertEqual(run("desktop-file-validate", DESKTOP_ENTRY).stdout, "")
        with open(DESKTOP_ENTRY) as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        icon = f"/usr/share/icons/hicolor/32x32/apps/{entry['Icon']}.png"
        self.assertTrue(os.path.isfile(icon), icon)
        # The Exec line without its field codes, as a launcher runs it: from PATH, in a fresh home.
        command = [word for word in shlex.split(entry["Exec"]) if not word.startswith("%")]
        display = Display()
        try:
            with tempfile.TemporaryDirectory() as home:
                env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
                env.update(DISPLAY=display.name, GDK_BACKEND="x11", NO_AT_BRIDGE="1", HOME=home,
                           XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))
                errors = open(os.path.join(home, "errors.txt"), "w+")
                app = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=errors, cwd=home)
                try:
                    windows = wait_for(lambda: app.poll() is not None or top_level_windows(display.name), 60,
                                       "the Lumenvale window")
                    if app.poll() is not None:
                        errors.seek(0)
                        self.fail(f"the app ended with {app.returncode}: {errors.read()}")
                    self.assertEqual(len(windows), 1, windows)
                finally:
                    app.send_signal(signal.SIGTERM)
                    app.wait(30)
                    errors.close()
        finally:
            display.close()

    def test_5_removal_leaves_nothing_behind(self):
        paths = package_paths()
        ours = [p for p in paths if "lumenvale" in p]
        self.assertIn("/usr/bin/lumenvale", ours)
        remove = run("apt-get", "purge", "-y", "lumenvale")
        self.assertEqual(remove.returncode, 0, remove.stdout + remove.stderr)
        self.assertFalse(installed())
        self.assertEqual([p for p in paths if os.path.isfile(p) or os.path.islink(p)], [])
        self.assertEqual([p for p in ours if os.path.exists(p)], [])
        self.assertEqual(run("dpkg-query", "-W", "lumenvale").returncode, 1, "dpkg still knows the package")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest], failfast=True)


if __name__ == "__main__":
    main()
