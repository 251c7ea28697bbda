"""What the packages' programs are built with, and what no package may carry:
 - the Debian package's programs pass hardening-check (PIE, stack protector, fortified libc calls,
   RELRO, BIND_NOW, stack clash and control-flow protection), each feature found; where the C
   library's start files lack the control-flow marking (Debian 12), so that no program can carry
   it, the code is checked for the instructions -fcf-protection puts in;
 - the Windows programs in the installer are 64-bit, movable and carrying the relocations to move
   them (DYNAMIC_BASE, HIGH_ENTROPY_VA), with non-executable data (NX_COMPAT), and hold the stack
   protector's runtime (linked only when a protected function calls it);
 - no file in either package, nor the packages' own tables and archive listings, names a folder of
   the machine that built them: no path inside a folder given with --folder (the source tree, the
   temporary folder, ...), nor a temporary folder that the build scripts or mktemp make by its
   name, in UTF-8 or UTF-16.
   /usr/bin/python3 hardening_test.py --deb <lumenvale_*.deb> [--msi <lumenvale-*.msi>] --folder <folder>..."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources"))
from pe_resources import (DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT, PE32_PLUS,  # noqa: E402
                          loader_protection)

OPTIONS = None
DEB_PROGRAMS = ("usr/bin/lumenvale", "usr/bin/lvctl")
MSI_PROGRAMS = ("lumenvale.exe", "lvctl.exe")
STACK_CLASH = "Stack clash protection"
CONTROL_FLOW = "Control flow integrity"
HARDENING_FEATURES = ("Position Independent Executable", "Stack protected", "Fortify Source functions",
                      "Read-only relocations", "Immediate binding", STACK_CLASH, CONTROL_FLOW)
# libssp's message, in a program exactly when its __stack_chk_fail is linked.
STACK_SMASHING = b"*** stack smashing detected ***"
# Temporary folders by their names: tools/win-deps.sh's work folder, mktemp's default.
TEMPORARY_NAMES = (rb"lv-win-deps\.[A-Za-z0-9]{6}", rb"/tmp\.[A-Za-z0-9]{10}")


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, check=True, **kwargs)


def searchable(data):
    """The bytes as they are, and with UTF-16 text (each printable character followed by a zero
    byte, as Windows programs store wide strings) made narrow, so one pattern finds either."""
    return data, re.sub(rb"([\x20-\x7e])\x00", rb"\1", data)


def names_of_build_folders(data, pattern):
    found = set()
    for view in searchable(data):
        found.update(match.group().decode("ascii", "replace") for match in pattern.finditer(view))
    return sorted(found)


def hardening_reports(text):
    """hardening-check's output as {program: {feature: verdict}}: a program's line, then a line
    " feature: verdict" each."""
    reports = {}
    for line in text.splitlines():
        if line.startswith(" "):
            feature, verdict = line.strip().split(": ", 1)
            reports[program][feature] = verdict
        elif line.endswith(":"):
            program = line[:-1]
            reports[program] = {}
    return reports


def start_files_marked():
    """Whether the C library's start files carry the x86 control-flow marking (IBT, SHSTK). The
    linker marks a program only when every object in it is marked, and Debian 12's glibc start
    files (Scrt1.o, crti.o, crtn.o) are not: there no program is, however it was compiled."""
    for name in ("Scrt1.o", "crti.o", "crtn.o"):
        path = run("gcc", f"-print-file-name={name}", text=True).stdout.strip()
        if "x86 feature: IBT, SHSTK" not in run("readelf", "-n", path, text=True).stdout:
            return False
    return True


def files_under(folder):
    for parent, _, names in os.walk(folder):
        for name in names:
            yield os.path.join(parent, name)


class PackagedPrograms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        inside = [re.escape(folder.rstrip("/").encode() + b"/") for folder in OPTIONS.folder]
        cls.pattern = re.compile(b"|".join(inside + list(TEMPORARY_NAMES)))
        cls.deb = os.path.join(cls.work.name, "deb")
        run("dpkg-deb", "-x", OPTIONS.deb, cls.deb)
        # What the package is, besides its files: the archives with their names, owners and scripts.
        cls.deb_archives = {"data archive": run("dpkg-deb", "--fsys-tarfile", OPTIONS.deb).stdout,
                            "control archive": run("dpkg-deb", "--ctrl-tarfile", OPTIONS.deb).stdout}
        cls.msi = None
        if OPTIONS.msi:
            cls.msi = os.path.join(cls.work.name, "msi")
            os.mkdir(cls.msi)
            run("msiextract", "-C", cls.msi, OPTIONS.msi)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def msi_program(self, name):
        found = [path for path in files_under(self.msi) if os.path.basename(path) == name]
        self.assertEqual(len(found), 1, f"{name} in the installer: {found}")
        return found[0]

    def test_debian_programs_pass_hardening_check(self):
        programs = [os.path.join(self.deb, program) for program in DEB_PROGRAMS]
        marked = start_files_marked()
        check = subprocess.run(["hardening-check", *([] if marked else ["--nocfprotection"]), *programs],
                               capture_output=True, text=True)
        print(check.stdout, end="", file=sys.stderr)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        # hardening-check passes a feature it cannot judge ("unknown"); each must be there outright,
        # but stack clash probes, which only functions with large or variable frames need.
        reports = hardening_reports(check.stdout)
        self.assertEqual(sorted(reports), sorted(programs))
        for program, features in reports.items():
            with self.subTest(program=program):
                self.assertEqual(sorted(features), sorted(HARDENING_FEATURES))
                for feature, verdict in features.items():
                    if feature == STACK_CLASH and verdict.startswith("unknown"):
                        continue
                    if feature == CONTROL_FLOW and not marked:
                        self.assert_control_flow_instrumented(program)
                        continue
                    self.assertTrue(verdict.startswith("yes"), f"{program}: {feature}: {verdict}")

    def assert_control_flow_instrumented(self, program):
        """The code has endbr64 where indirect calls and jumps may land: with -fcf-protection nearly
        every function begins with one (more of them than returns, in our programs), without it
        only the compiler's start-up code has a few."""
        code = run("objdump", "-d", "--no-show-raw-insn", program, text=True).stdout
        landings = len(re.findall(r"\tendbr64\b", code))
        returns = len(re.findall(r"\tret\b", code))
        print(f"{program}: {landings} endbr64, {returns} ret", file=sys.stderr)
        self.assertGreater(returns, 0, program)
        self.assertGreater(landings, returns // 2, f"{program} was built without -fcf-protection")

    def test_windows_programs_are_protected_by_the_loader_and_the_stack_protector(self):
        if not self.msi:
            self.skipTest("no installer given (no WebView2 SDK, so no lumenvale.exe)")
        for name in MSI_PROGRAMS:
            with self.subTest(program=name), open(self.msi_program(name), "rb") as f:
                image = f.read()
                magic, characteristics, relocations = loader_protection(image)
                print(f"{name}: DllCharacteristics {characteristics:#06x}, base relocations {relocations} bytes",
                      file=sys.stderr)
                self.assertEqual(magic, PE32_PLUS)
                for flag, label in ((DYNAMIC_BASE, "DYNAMIC_BASE"), (HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA"),
                                    (NX_COMPAT, "NX_COMPAT")):
                    self.assertTrue(characteristics & flag, f"{name} lacks {label}")
                self.assertGreater(relocations, 0, f"{name} has no relocations: the loader cannot move it")
                self.assertIn(STACK_SMASHING, image, f"{name} has no stack protector")

    def test_no_package_names_a_build_folder(self):
        contents = dict(self.deb_archives)
        trees = [self.deb] + ([self.msi] if self.msi else [])
        if self.msi:
            with open(OPTIONS.msi, "rb") as f:
                contents["installer's tables and streams"] = f.read()
        for path in (p for tree in trees for p in files_under(tree)):
            with open(path, "rb") as f:
                contents[os.path.relpath(path, self.work.name)] = f.read()
        programs = [os.path.join("deb", p) for p in DEB_PROGRAMS]
        if self.msi:
            programs += [os.path.relpath(self.msi_program(name), self.work.name) for name in MSI_PROGRAMS]
        for program in programs:  # each read, and the search reads it: it finds the product's name
            self.assertIn(program, contents)
            self.assertTrue(any(re.search(rb"(?i)lumenvale", view) for view in searchable(contents[program])),
                            program)
        found = {name: names_of_build_folders(data, self.pattern) for name, data in contents.items()}
        self.assertEqual({name: names for name, names in found.items() if names}, {})


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--msi")
    parser.add_argument("--folder", action="append", required=True,
                        help="a folder of the build machine that no package may name a path in (repeatable)")
    OPTIONS, rest = parser.parse_known_args()
    for folder in OPTIONS.folder:
        if not os.path.isabs(folder) or folder.strip("/") == "":
            parser.error(f"--folder {folder!r}: give an absolute folder below the root")
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
