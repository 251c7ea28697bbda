"""Files and links dragged onto the real app window under Xvfb from a GTK drag source, moved with
xdotool: the app reports each drag to the page as events, and the window neither navigates to
what is dropped nor types it into a text field.
   /usr/bin/python3 drop_test.py --app <lumenvale>"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from gi.repository import GLib

from webdriver import APP_ORIGIN, AppSession, Display, wait_for

OPTIONS = None
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_AT = (1420, 860)  # the drag source's window, beside the app's 1366 x 820 window

# A text field and a plain area of the test's own at fixed places, and a record of the drag events.
PREPARE = """
const done = arguments[0];
window.dropTest = { marker: 'still here', log: [] };
for (const [id, tag, left] of [['drop-text', 'textarea', 100], ['drop-area', 'div', 600]]) {
  const element = document.createElement(tag);
  element.id = id;
  element.style.cssText = `position:fixed;left:${left}px;top:200px;width:300px;height:150px;z-index:99999;` +
    'background:#ddd;';
  if (tag === 'textarea') element.value = 'Receipt text';
  document.body.appendChild(element);
}
Promise.all(['drag-enter', 'drag-over', 'drag-drop', 'drag-leave'].map((name) =>
  window.lumenvaleEvents.listen(name, (e) => window.dropTest.log.push([e.event, e.payload]))))
  .then(() => done(true), (e) => done(String(e)));
"""


class Drops(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.data_home = tempfile.mkdtemp(prefix="lv-data-")
        cls.files = tempfile.mkdtemp(prefix="lv-drop-")
        cls.logo = os.path.join(cls.files, "Shop logo ü.png")
        cls.menu = os.path.join(cls.files, "menu.txt")
        for path in (cls.logo, cls.menu):
            with open(path, "wb") as f:
                f.write(b"x")
        try:
            cls.app = AppSession(OPTIONS.app, cls.display, cls.data_home)
        except BaseException:
            cls.display.close()
            raise
        cls.app.navigate(APP_ORIGIN + "/")
        wait_for(lambda: cls.app.execute("return !!window.lumenvaleEvents && document.readyState === 'complete'"),
                 15, "the page")
        assert cls.app.execute_async(PREPARE) is True
        position = cls.app.invoke("plugin:window|inner_position")[1]
        cls.view_at = (position["x"], position["y"])  # scale factor 1 under Xvfb

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.display.close()
        shutil.rmtree(cls.data_home, ignore_errors=True)
        shutil.rmtree(cls.files, ignore_errors=True)

    def drag(self, addresses, to, drop=True):
        """Drags `addresses` from the source window to the CSS point `to` of the view and lets go
        there, or (drop False) brings them back to the source and lets go there. Returns the
        page's record of the drag events."""
        self.app.execute("window.dropTest.log = []")
        env = dict(os.environ, DISPLAY=self.display.name, GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        source = subprocess.Popen([sys.executable, os.path.join(HERE, "drag_source.py"), str(SOURCE_AT[0]),
                                   str(SOURCE_AT[1])] + addresses, env=env, stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(source.stdout.readline().strip(), "ready")
            start = (SOURCE_AT[0] + 60, SOURCE_AT[1] + 60)
            target = (self.view_at[0] + to[0], self.view_at[1] + to[1])
            path = [(start[0] - 20, start[1] - 20), (start[0] - 200, start[1] - 200)]
            path += [(target[0] + dx, target[1] + dy) for dx, dy in [(40, 30), (20, 15), (5, 5), (0, 0)]]
            if not drop:
                path += [(start[0] - 200, start[1] - 200), start]
            moves = ["mousemove", str(start[0]), str(start[1]), "mousedown", "1", "sleep", "0.3"]
            for x, y in path:
                moves += ["mousemove", str(x), str(y), "sleep", "0.15"]
            moves += ["sleep", "0.3", "mouseup", "1"]
            subprocess.run(["xdotool"] + moves, env=env, check=True, timeout=30)
            self.assertEqual(source.stdout.readline().strip(), "drag-end")
        finally:
            source.terminate()
            source.wait(10)
            source.stdout.close()
        last = "drag-drop" if drop else "drag-leave"
        wait_for(lambda: any(name == last for name, _ in self.app.execute("return window.dropTest.log")), 10,
                 f"the {last} event")
        # Let anything that would follow the last event arrive before the record is read.
        self.app.execute_async("setTimeout(arguments[0], 300)")
        return self.app.execute("return window.dropTest.log")

    def assert_page_stayed(self):
        self.assertEqual(self.app.command("GET", "/url"), APP_ORIGIN + "/")
        self.assertEqual(self.app.execute("return window.dropTest && window.dropTest.marker"), "still here")
        self.assertEqual(self.app.execute("return document.getElementById('drop-text').value"), "Receipt text")

    def test_drops_are_reported_and_change_nothing(self):
        logo_uri, menu_uri = GLib.filename_to_uri(self.logo), GLib.filename_to_uri(self.menu)
        cases = [
            # what is dragged, onto (CSS px), the paths reported
            ("two files on a plain area", [logo_uri, menu_uri], (750, 275), [self.logo, self.menu]),
            ("a file on the text field", [menu_uri], (250, 275), [self.menu]),
            ("a link on the text field", ["https://example.test/menu"], (250, 275), []),
            ("a link on a plain area", ["https://example.test/"], (750, 275), []),
        ]
        for what, addresses, to, paths in cases:
            with self.subTest(what):
                log = self.drag(addresses, to)
                names = [name for name, _ in log]
                self.assertEqual(names[0], "drag-enter", log)
                self.assertEqual(names[-1], "drag-drop", log)
                self.assertEqual(set(names[1:-1]), {"drag-over"}, log)
                self.assertEqual(log[0][1]["paths"], paths)
                self.assertEqual(log[-1][1], {"paths": paths, "position": {"x": to[0], "y": to[1]}})
                for _, payload in log[1:-1]:
                    self.assertIn(payload["paths"], ([], paths))
                self.assert_page_stayed()

    def test_a_drag_taken_back_is_entered_and_left_without_a_drop(self):
        log = self.drag([GLib.filename_to_uri(self.logo)], (750, 275), drop=False)
        names = [name for name, _ in log]
        self.assertEqual(names[0], "drag-enter", log)
        self.assertEqual(names[-1], "drag-leave", log)
        self.assertNotIn("drag-drop", names)
        self.assertEqual(log[0][1]["paths"], [self.logo])
        self.assertEqual(log[-1][1]["paths"], [])
        self.assert_page_stayed()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
