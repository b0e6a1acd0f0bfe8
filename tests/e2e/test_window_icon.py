"""The window carries the program's own icon, pixel for pixel the 48 px
picture that the desktop entry installs."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import E2ETest  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON = os.path.join(SOURCE, "data", "macrovane-48.png")


def png_rgba(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True,
                          timeout=30).stdout


class WindowIconTest(E2ETest):
    def test_window_icon_is_the_installed_picture(self):
        w = self.window()
        out = subprocess.run(["xprop", "-id", w.xid, "-notype", "32c", "_NET_WM_ICON"], env=self.server.env(),
                             capture_output=True, text=True, timeout=20).stdout
        self.assertIn("=", out, "the window has no _NET_WM_ICON")
        cardinals = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
        width, height, pixels = cardinals[0], cardinals[1], cardinals[2:]
        self.assertEqual((width, height), (48, 48))
        expected = png_rgba(ICON)
        self.assertEqual(len(expected), 48 * 48 * 4)
        differing = 0
        for i in range(48 * 48):
            r, g, b, a = expected[4 * i:4 * i + 4]
            argb = pixels[i]
            got = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24)
            # Where the picture is clear its colour does not matter.
            if abs(got[3] - a) > 2 or (a > 8 and max(abs(x - y) for x, y in zip(got[:3], (r, g, b))) > 8):
                differing += 1
        self.assertEqual(differing, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
