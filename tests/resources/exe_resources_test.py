"""Reads the resources back from a built Windows executable: the version block, the icon group
and its images, and the manifest; and the subsystem it asks for.
   /usr/bin/python3 exe_resources_test.py --exe <program.exe> --icons <icons folder> --version <x.y.z>
                                          --subsystem gui|console"""
import argparse
import os
import sys
import unittest
import xml.etree.ElementTree as ET

from pe_resources import (RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION, fixed_versions, icon_group,
                          parse_version_node, read_resources, subsystem)

OPTIONS = None

# The icon group's images in order, with the committed PNG each must be byte for byte.
ICON_FILES = ((32, "32x32.png"), (16, "16x16.png"), (24, "24x24.png"), (48, "48x48.png"), (64, "64x64.png"),
              (256, "128x128@2x.png"))

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def one(resources, kind, name):
    found = {key: data for key, data in resources.items() if key[0] == kind and key[1] == name}
    if len(found) != 1:
        raise AssertionError(f"{len(found)} resources of type {kind} named {name}: {sorted(found)}")
    return next(iter(found.items()))


class ExecutableResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(OPTIONS.exe, "rb") as exe:
            cls.image = exe.read()
        cls.resources = read_resources(cls.image)

    def test_subsystem(self):
        self.assertEqual(subsystem(self.image), OPTIONS.subsystem)

    def test_version_block_is_language_neutral_with_the_project_version(self):
        (_, _, language), data = one(self.resources, RT_VERSION, 1)
        self.assertEqual(language, 0)
        root, end = parse_version_node(data)
        self.assertEqual(end, len(data))
        self.assertEqual(root.key, "VS_VERSION_INFO")
        numbers = tuple(int(part) for part in OPTIONS.version.split(".")) + (0,)
        self.assertEqual(fixed_versions(root), (numbers, numbers))

        strings = root.child("StringFileInfo")
        self.assertEqual([table.key for table in strings.children], ["000004b0"])
        found = {node.key: node.text() for node in strings.children[0].children}
        self.assertEqual(found.pop("LegalCopyright").split()[:2], ["Copyright", "(C)"])
        self.assertEqual(found, {"CompanyName": "Lumenvale", "FileDescription": "Lumenvale",
                                 "FileVersion": OPTIONS.version, "ProductName": "Lumenvale",
                                 "ProductVersion": OPTIONS.version})

        translation = root.child("VarFileInfo").child("Translation")
        self.assertEqual(translation.value_type, 0)
        self.assertEqual(translation.value, bytes.fromhex("0000 b004"))  # language 0, code page 1200

    def test_icon_group_32512_holds_the_committed_pngs_in_order(self):
        _, data = one(self.resources, RT_GROUP_ICON, 32512)
        group = icon_group(data)
        self.assertEqual([entry[0] for entry in group], [32, 16, 24, 48, 64, 0])  # 256 is written as 0
        self.assertEqual([entry[1] for entry in group], [32, 16, 24, 48, 64, 0])
        self.assertEqual([entry[6] for entry in group], [1, 2, 3, 4, 5, 6])
        self.assertEqual({(entry[3], entry[4]) for entry in group}, {(1, 32)})
        for (width, _, _, _, _, size, icon_id), (side, name) in zip(group, ICON_FILES):
            with self.subTest(side=side):
                with open(os.path.join(OPTIONS.icons, name), "rb") as png:
                    expected = png.read()
                _, image = one(self.resources, RT_ICON, icon_id)
                self.assertEqual(image[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(image, expected, f"icon {icon_id} is not {name}")
                self.assertEqual(size, len(expected))
        self.assertEqual(len([key for key in self.resources if key[0] == RT_ICON]), len(ICON_FILES))

    def test_manifest_asks_for_common_controls_6_and_per_monitor_dpi(self):
        _, data = one(self.resources, RT_MANIFEST, 1)
        root = ET.fromstring(data)
        self.assertEqual(root.tag, ASM_V1 + "assembly")
        identities = [node.attrib for node in root.iter(ASM_V1 + "assemblyIdentity")]
        self.assertIn({"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                       "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"},
                      identities)
        settings = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings")
        self.assertIsNotNone(settings)
        self.assertEqual(settings.findtext(SETTINGS_2005 + "dpiAware"), "true/pm")
        self.assertEqual(settings.findtext(SETTINGS_2016 + "dpiAwareness"), "PerMonitorV2, PerMonitor")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--subsystem", required=True, choices=("gui", "console"))
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
