"""The Windows installer's tables, read back with msitools: what the install, the upgrades and the
Add/Remove Programs entry rely on.
   /usr/bin/python3 msi_tables_test.py --msi <installer> --version <version> --upgrade-code <GUID>
       --icon <icon.ico> --program <built file>... """
import argparse
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest
import uuid

OPTIONS = None


def table(name):
    """The rows of a table as lists of column texts (msiinfo export: three header lines, then rows)."""
    text = subprocess.run(["msiinfo", "export", OPTIONS.msi, name], check=True, capture_output=True,
                          text=True).stdout
    return [line.split("\t") for line in text.splitlines()[3:] if line]


class Tables(unittest.TestCase):
    def setUp(self):
        self.properties = {row[0]: row[1] for row in table("Property")}

    def test_identity_and_scope(self):
        p = self.properties
        self.assertEqual(p["ProductName"], "Lumenvale")
        self.assertEqual(p["Manufacturer"], "Lumenvale")  # the entry's publisher
        self.assertEqual(p["ProductVersion"], OPTIONS.version)
        self.assertEqual(p["ALLUSERS"], "1")  # per machine
        self.assertEqual(p["UpgradeCode"], "{" + OPTIONS.upgrade_code + "}")
        # One product code a version: the same for two builds of it, another for the next one.
        expected = uuid.uuid5(uuid.UUID(OPTIONS.upgrade_code), f"lumenvale {OPTIONS.version}")
        self.assertEqual(p["ProductCode"], "{" + str(expected).upper() + "}")
        self.assertTrue(p["ARPHELPLINK"].startswith("https://"), p["ARPHELPLINK"])
        suminfo = subprocess.run(["msiinfo", "suminfo", OPTIONS.msi], check=True, capture_output=True,
                                 text=True).stdout
        self.assertIn("Template: x64;1033", suminfo)

    def test_programs_go_to_program_files_in_64_bit_components(self):
        directories = {row[0]: (row[1], row[2]) for row in table("Directory")}
        self.assertEqual(directories["INSTALLDIR"], ("ProgramFiles64Folder", "Lumenvale"))
        components = {row[0]: row for row in table("Component")}
        files = {row[2]: row[1] for row in table("File")}
        self.assertEqual(sorted(files), sorted(os.path.basename(p) for p in OPTIONS.program))
        for name, component in files.items():
            self.assertEqual(components[component][2], "INSTALLDIR", name)
            self.assertTrue(int(components[component][3]) & 256, f"{name} is not in a 64-bit component")

    def test_cabinet_holds_the_built_programs(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["msiextract", "-C", folder, OPTIONS.msi], check=True, capture_output=True)
            extracted = {os.path.basename(os.path.join(d, f)): os.path.join(d, f)
                         for d, _, names in os.walk(folder) for f in names}
            for program in OPTIONS.program:
                name = os.path.basename(program)
                self.assertIn(name, extracted)
                self.assertTrue(filecmp.cmp(extracted[name], program, shallow=False), name)

    def test_shortcut_and_entry_show_the_app_icon(self):
        (shortcut,) = table("Shortcut")
        self.assertEqual(shortcut[1:5], ["ProgramMenuFolder", "Lumenvale", "LumenvaleExe", "[#LumenvaleExe]"])
        icon_name = self.properties["ARPPRODUCTICON"]
        self.assertEqual(shortcut[8], icon_name)
        icons = [row[0] for row in table("Icon")]
        self.assertEqual(icons, [icon_name])
        stored = subprocess.run(["msiinfo", "extract", OPTIONS.msi, f"Icon.{icon_name}"], check=True,
                                capture_output=True).stdout
        with open(OPTIONS.icon, "rb") as f:
            self.assertEqual(stored, f.read())

    def test_major_upgrade_and_downgrade_refusal(self):
        code = "{" + OPTIONS.upgrade_code + "}"
        rows = {row[-1]: row for row in table("Upgrade")}
        # Older versions (up to this one, exclusive) are found and removed before the files go in.
        self.assertEqual(rows["WIX_UPGRADE_DETECTED"][:5], [code, "", OPTIONS.version, "", "1"])
        # Newer ones are only detected, and a launch condition refuses to go on.
        self.assertEqual(rows["WIX_DOWNGRADE_DETECTED"][:5], [code, OPTIONS.version, "", "", "2"])
        conditions = dict((row[0], row[1]) for row in table("LaunchCondition"))
        self.assertIn("A newer version of Lumenvale is already installed",
                      conditions["NOT WIX_DOWNGRADE_DETECTED"])
        sequence = {row[0]: int(row[2]) for row in table("InstallExecuteSequence")}
        self.assertLess(sequence["FindRelatedProducts"], sequence["LaunchConditions"])
        self.assertLess(sequence["InstallValidate"], sequence["RemoveExistingProducts"])
        self.assertLess(sequence["RemoveExistingProducts"], sequence["InstallInitialize"])

    def test_webview2_runtime_search(self):
        locators = {row[0]: row for row in table("RegLocator")}
        searches = {row[0]: row[1] for row in table("AppSearch")}
        key = r"\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
        # Per machine in the 32-bit view (type 2: raw value, no 64-bit flag), per user in HKCU.
        self.assertEqual(locators[searches["WEBVIEW2_MACHINE_VERSION"]][1:], ["2", "SOFTWARE" + key, "pv", "2"])
        self.assertEqual(locators[searches["WEBVIEW2_USER_VERSION"]][1:], ["1", "Software" + key, "pv", "2"])
        sequence = {row[0]: int(row[2]) for row in table("InstallUISequence")}
        self.assertLess(sequence["AppSearch"], sequence["LaunchConditions"])


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    for name in ("--msi", "--version", "--upgrade-code", "--icon"):
        parser.add_argument(name, required=True)
    parser.add_argument("--program", action="append", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
