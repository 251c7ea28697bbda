"""The Windows installer under Wine's msiexec, in a fresh prefix: install, upgrade to a newer version,
refuse a downgrade, uninstall; the user's data outlives all of it. The launch conditions (the WebView2
runtime check, the downgrade refusal) are also asked of Wine's installer engine directly, because
Wine shows their messages only in a message box, never in the log.
   /usr/bin/python3 msi_install_test.py --msi <installer> --next-msi <installer of a newer version>
       --version <its version> --next-version <the newer one> --program <built file>...
       --icon <icon.ico> --probe <launch_condition_probe.exe> --watch <lv_watched_start.exe>
       --wine-run <tools/wine-run.sh> --prefix <Wine prefix, made anew>"""
import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import unittest

OPTIONS = None
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS_KEY = r"HKLM\Software\Classes\Installer\Products"
RUNTIME_KEY = r"SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
DOWNGRADE_MESSAGE = "A newer version of Lumenvale is already installed on this computer."
RUNTIME_MESSAGE = "Lumenvale needs the Microsoft Edge WebView2 Runtime"
NO_RUNTIME = "error while running Lumenvale: no usable WebView2 runtime: "
INSTALLED_APP = "C:\\Program Files\\Lumenvale\\lumenvale.exe"
USER_DATA = '{"printer":"Kitchen Receipt"}'


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*arguments, timeout=300):
    return subprocess.run([OPTIONS.wine_run, OPTIONS.prefix, *arguments], capture_output=True, text=True,
                          errors="replace", timeout=timeout, stdin=subprocess.DEVNULL)


def drive_c(*parts):
    return os.path.join(OPTIONS.prefix, "drive_c", *parts)


def unix_path(path):
    """A C: path of the prefix as a path on this machine."""
    assert path.upper().startswith("C:\\"), path
    return drive_c(*[part for part in path[3:].split("\\") if part])


def msiexec(*arguments):
    """msiexec, unattended, with a verbose log: (exit code as Windows gives it, log text)."""
    logs = OPTIONS.prefix + "-logs"
    log = os.path.join(logs, f"msiexec-{len(os.listdir(logs))}.log")
    run = wine("msiexec", *arguments, "/qn", "/l*v", windows_path(log))
    text = ""
    if os.path.exists(log):
        with open(log, "rb") as f:
            raw = f.read()
        text = raw.decode("utf-16") if raw.startswith(b"\xff\xfe") else raw.decode("utf-8", "replace")
    return run.returncode, text


def logged_property(log, name):
    match = re.search(rf"^Property\(S\): {name} = (.*)$", log, re.MULTILINE)
    return match.group(1).strip() if match else None


def registry_values(key, *flags):
    """{subkey name: {value name: data}} below a key, from reg query /s."""
    run = wine("reg", "query", key, "/s", *flags)
    entries, subkey = {}, None
    for line in run.stdout.splitlines():
        if line.startswith("HKEY_"):
            subkey = line.rsplit("\\", 1)[-1]
            entries[subkey] = {}
        elif subkey is not None and line.startswith("    ") and "    REG_" in line:
            name, _, rest = line.strip().partition("    ")
            _, _, data = rest.strip().partition("    ")
            entries[subkey][name] = data.strip()
    return entries


def lumenvale_entries(key):
    return {k: v for k, v in registry_values(key).items()
            if v.get("DisplayName") == "Lumenvale" or v.get("ProductName") == "Lumenvale"}


def launch_conditions(msi, ui_level):
    """{message: "pass" or "fail"} for the installer's launch conditions on the prefix as it is."""
    run = wine(OPTIONS.probe, windows_path(msi), str(ui_level))
    assert run.returncode == 0, run.stderr
    outcomes = {}
    for line in run.stdout.splitlines():
        outcome, _, message = line.partition("\t")
        for known in (DOWNGRADE_MESSAGE, RUNTIME_MESSAGE):
            if message.startswith(known):
                outcomes[known] = outcome
    return outcomes


class Installer(unittest.TestCase):
    """One scenario in order, as a shop lives it; each step checks what it leaves behind."""

    shortcut = None

    @classmethod
    def setUpClass(cls):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=OPTIONS.prefix), capture_output=True)
        shutil.rmtree(OPTIONS.prefix, ignore_errors=True)
        shutil.rmtree(OPTIONS.prefix + "-logs", ignore_errors=True)
        os.makedirs(OPTIONS.prefix + "-logs")
        # The user's data, as the app leaves it (a store in the stores folder, where a start of the
        # installed app leaves it too); no installer step may touch it.
        local = wine("cmd", "/c", "echo %LOCALAPPDATA%").stdout.strip()
        cls.store = os.path.join(unix_path(local), "com.lumenvale.pos", "stores", "console.json")
        cls.log = os.path.join(unix_path(local), "com.lumenvale.pos", "logs", "lumenvale.log")
        os.makedirs(os.path.dirname(cls.store))
        with open(cls.store, "w") as f:
            f.write(USER_DATA)

    def assertUserDataKept(self):
        with open(self.store) as f:
            self.assertEqual(f.read(), USER_DATA)

    def assertInstalled(self, version):
        for program in OPTIONS.program:
            installed = drive_c("Program Files", "Lumenvale", os.path.basename(program))
            self.assertTrue(os.path.isfile(installed), f"{installed} not installed")
            self.assertTrue(filecmp.cmp(installed, program, shallow=False), f"{installed} differs from {program}")
        self.assertTrue(os.path.isfile(Installer.shortcut), "no Start-menu shortcut")
        entries = lumenvale_entries(UNINSTALL_KEY)
        self.assertEqual(len(entries), 1, f"Add/Remove Programs entries: {entries}")
        (entry,) = entries.values()
        self.assertEqual(entry.get("DisplayVersion"), version)
        self.assertEqual(entry.get("Publisher"), "Lumenvale")
        self.assertTrue(entry.get("HelpLink", "").startswith("https://"), entry)
        self.assertIn("MsiExec.exe /X", entry.get("UninstallString", ""))

    def test_1_runtime_check_stops_only_an_install_with_dialogs(self):
        cases = [  # (registration: (hive, view, pv) or None, UILevel, outcome)
            (None, 5, "fail"),
            (None, 2, "pass"),  # /qn
            (None, 3, "pass"),  # /qb
            (("HKLM", "/reg:32", "120.0.2210.91"), 5, "pass"),
            (("HKLM", "/reg:32", "0.0.0.0"), 5, "fail"),
            (("HKLM", "/reg:64", "120.0.2210.91"), 5, "fail"),  # not where the runtime registers
            (("HKCU", "/reg:64", "120.0.2210.91"), 5, "pass"),
        ]
        for registration, ui_level, outcome in cases:
            with self.subTest(registration=registration, ui_level=ui_level):
                if registration:
                    hive, view, version = registration
                    wine("reg", "add", f"{hive}\\{RUNTIME_KEY}", "/v", "pv", "/d", version, "/f", view)
                try:
                    self.assertEqual(launch_conditions(OPTIONS.msi, ui_level),
                                     {DOWNGRADE_MESSAGE: "pass", RUNTIME_MESSAGE: outcome})
                finally:
                    if registration:
                        wine("reg", "delete", f"{hive}\\{RUNTIME_KEY}", "/f", view)

    def test_2_install_puts_programs_shortcut_and_entry_in_place(self):
        code, log = msiexec("/i", windows_path(OPTIONS.msi))
        self.assertEqual(code, 0, log[-3000:])
        self.assertEqual(logged_property(log, "ALLUSERS"), "1")
        # Wine resolves the Start menu to the user's even for a per-machine install; Windows to the
        # common one. Either way the shortcut is in the folder the installer was given.
        Installer.shortcut = os.path.join(unix_path(logged_property(log, "ProgramMenuFolder")), "Lumenvale.lnk")
        self.assertInstalled(OPTIONS.version)
        # The shortcut starts the installed app and shows the icon the installer keeps for the product,
        # which is also the icon of the Add/Remove Programs entry.
        (product,) = lumenvale_entries(PRODUCTS_KEY).values()
        icon = product["ProductIcon"]
        with open(unix_path(icon), "rb") as kept, open(OPTIONS.icon, "rb") as committed:
            self.assertEqual(kept.read(), committed.read())
        with open(Installer.shortcut, "rb") as f:
            link = f.read()
        self.assertIn(INSTALLED_APP.encode(), link)
        self.assertIn(icon.encode("utf-16-le"), link)
        self.assertUserDataKept()

    def test_3_installed_programs_run(self):
        lvctl = wine("C:\\Program Files\\Lumenvale\\lvctl.exe", "invoke", "lv_app_info")
        self.assertEqual(lvctl.returncode, 0, lvctl.stderr)
        self.assertIn(f'"version":"{OPTIONS.version}"', lvctl.stdout)
        # Wine carries no WebView2 runtime: the app ends as it does on a till without one, with a
        # message box that says so (answered by the watch) and the reason in its log.
        app = wine(OPTIONS.watch, INSTALLED_APP, timeout=120)
        self.assertEqual(app.returncode, 0, app.stderr)
        lines = app.stdout.splitlines()
        self.assertIn("exit 101", lines, app.stdout)
        self.assertIn("windows 0", lines, app.stdout)
        boxes = [line[len("box "):].split("\t", 1) for line in lines if line.startswith("box ")]
        self.assertEqual(len(boxes), 1, app.stdout)
        (title, text), = boxes
        self.assertEqual(title, "Lumenvale")
        self.assertIn("no usable WebView2 runtime", text)
        self.assertIn("Install the Microsoft Edge WebView2 Runtime", text)
        self.assertTrue(app.stderr.startswith(NO_RUNTIME), app.stderr)
        with open(self.log, encoding="utf-8") as f:
            self.assertIn("start failed: " + NO_RUNTIME, f.read())

    def test_4_newer_version_upgrades_in_place(self):
        code, log = msiexec("/i", windows_path(OPTIONS.next_msi))
        self.assertEqual(code, 0, log[-3000:])
        self.assertInstalled(OPTIONS.next_version)
        self.assertEqual(len(lumenvale_entries(PRODUCTS_KEY)), 1)
        self.assertUserDataKept()

    def test_5_older_version_is_refused(self):
        self.assertEqual(launch_conditions(OPTIONS.msi, 2)[DOWNGRADE_MESSAGE], "fail")
        code, log = msiexec("/i", windows_path(OPTIONS.msi))
        self.assertEqual(code & 0xFF, 1603 & 0xFF, log[-3000:])  # ERROR_INSTALL_FAILURE, as Wine's exit status
        self.assertInstalled(OPTIONS.next_version)
        self.assertUserDataKept()

    def test_6_uninstall_removes_every_program_file_and_keeps_the_data(self):
        code, log = msiexec("/x", windows_path(OPTIONS.next_msi))
        self.assertEqual(code, 0, log[-3000:])
        self.assertFalse(os.path.exists(drive_c("Program Files", "Lumenvale")), "program files left behind")
        self.assertFalse(os.path.exists(Installer.shortcut), "shortcut left behind")
        self.assertEqual(lumenvale_entries(UNINSTALL_KEY), {})
        self.assertEqual(lumenvale_entries(PRODUCTS_KEY), {})
        self.assertUserDataKept()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    for name in ("--msi", "--next-msi", "--version", "--next-version", "--icon", "--probe", "--watch",
                 "--wine-run", "--prefix"):
        parser.add_argument(name, required=True)
    parser.add_argument("--program", action="append", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest], failfast=True)


if __name__ == "__main__":
    main()
