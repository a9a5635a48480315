#!/usr/bin/python3
"""tavik serve in a real browser (headless Chromium): logging in, the grid of
live pictures, rotation, an output switched and read back, motion in the
events list, a refused login, and pages that fit a phone.

  browser_test.py --tavik PATH --camsim PATH
"""
import argparse
import base64
import json
import sys
import time
import unittest
import urllib.request

from selenium.webdriver.common.by import By

from host_processes import Camsim, Serve
from pixels import median_difference, rgb
from tavik_browser import PHONE, Browser

USER, PASSWORD, CAMERA_PASSWORD = "viewer", "web-pass-5150", "campw42"
ARGS = None


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.door = Camsim(ARGS.camsim, "http", CAMERA_PASSWORD)
        cls.yard = Camsim(ARGS.camsim, "tcp", CAMERA_PASSWORD)
        cls.serve = Serve(ARGS.tavik, [("door", "Front door", cls.door, ["motion = true"]),
                                       ("yard", "Yard", cls.yard, ['mode = "tcp"'])],
                          USER, PASSWORD, CAMERA_PASSWORD)
        cls.browser = Browser()
        if not cls.browser.login(cls.serve.base, USER, PASSWORD):
            raise AssertionError("the right login was refused")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        status = cls.serve.stop()
        cls.door.stop()
        cls.yard.stop()
        assert status == 0, f"tavik serve ended with {status}"
        log = cls.serve.log_text()
        for secret in (PASSWORD, CAMERA_PASSWORD):
            assert secret not in log, "a password in the log"

    def open(self, fragment):
        d = self.browser.driver
        d.get(self.serve.base + "/" + fragment)
        return d

    def picture_of(self, img):
        """The <img>'s drawn picture (object-fit: contain) as a screenshot's PNG crop."""
        d = self.browser.driver
        w, h, nw, nh = d.execute_script(
            "const i = arguments[0]; const r = i.getBoundingClientRect();"
            "return [r.width, r.height, i.naturalWidth, i.naturalHeight];", img)
        scale = min(w / nw, h / nh)
        dw, dh = int(nw * scale), int(nh * scale)
        return img.screenshot_as_png, f"{dw}x{dh}+{int((w - dw) / 2)}+{int((h - dh) / 2)}", (nw, nh)

    def wait_for_pictures(self, selector):
        d = self.browser.driver
        self.browser.wait(lambda _: d.execute_script(
            "const i = [...document.querySelectorAll(arguments[0])];"
            "return i.length > 0 && i.every((x) => x.naturalWidth > 0);", selector), 20)
        return d.find_elements(By.CSS_SELECTOR, selector)

    def test_grid_shows_each_cameras_picture(self):
        self.open("#/")
        imgs = self.wait_for_pictures("#grid .tile img")
        self.assertEqual(len(imgs), 2)
        for img, cam in zip(imgs, (self.door, self.yard)):
            shot, crop, size = self.picture_of(img)
            self.assertEqual(size, (320, 240))
            # The pattern from the camera itself, both scaled alike; the top
            # two thirds only (the state badge lies over the bottom).
            seen = rgb(shot, 80, 60, crop)
            sent = rgb(self.frame(cam), 80, 60)
            self.assertLess(median_difference(seen, sent, rows=40, width=80), 12)
            self.assertGreater(median_difference(seen, bytes(len(seen)), rows=40, width=80), 40, "not black")

    def frame(self, cam):
        """One raw picture of the camera, through the web host."""
        auth = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        cam_id = "door" if cam is self.door else "yard"
        req = urllib.request.Request(f"{self.serve.base}/api/cameras/{cam_id}/frame.jpeg?raw=1",
                                     headers={"Authorization": auth})
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.read()

    def test_rotation_turns_the_picture(self):
        d = self.open("#/camera/yard")
        self.wait_for_pictures(".camera-layout img.live")
        buttons = self.browser.wait(lambda _: d.find_elements(By.CSS_SELECTOR, ".segmented button[data-value='90']"))
        buttons[0].click()
        self.browser.wait(lambda _: d.execute_script(
            "const i = document.querySelector('.camera-layout img.live');"
            "return i.naturalWidth === 240 && i.naturalHeight === 320;"), 15)
        shot, crop, size = self.picture_of(d.find_element(By.CSS_SELECTOR, ".camera-layout img.live"))
        seen = rgb(shot, 60, 80, crop)
        raw = self.frame(self.yard)
        turned = min(median_difference(seen, rgb(raw, 60, 80, rotate=a), rows=60, width=60) for a in (90, -90))
        self.assertLess(turned, 12, "the shown picture is the camera's turned a quarter")
        d.find_element(By.CSS_SELECTOR, ".segmented button[data-value='0']").click()

    def test_output_switched_and_read_back(self):
        d = self.open("#/camera/door")
        button = self.browser.css("#out1")
        self.browser.wait(lambda _: "on" in button.text)
        self.assertIn(b"Trigger1=0", self.door.http_get("/IOCONTROL.CGI"))
        button.click()
        self.browser.wait(lambda _: b"Trigger1=1" in self.door.http_get("/IOCONTROL.CGI"), 10)
        self.browser.wait(lambda _: button.text == "Turn output 1 off", 10)
        lit = d.find_elements(By.CSS_SELECTOR, "#io .lamp .dot.lit")
        self.assertEqual(len(lit), 1, "the page shows the output the camera reports")
        self.browser.wait(lambda _: button.is_enabled())
        button.click()
        self.browser.wait(lambda _: b"Trigger1=0" in self.door.http_get("/IOCONTROL.CGI"), 10)

    def test_motion_shows_in_the_events_list(self):
        self.open("#/camera/door")
        item = self.browser.css("#events li.kind-motion", timeout=20)
        self.assertIn("Motion", item.text)

    def test_pages_fit_a_phone(self):
        with Browser(PHONE) as phone:
            self.assertTrue(phone.login(self.serve.base, USER, PASSWORD))
            for fragment, ready in (("#/", "#grid .tile"), ("#/camera/door", "#io"),
                                    ("#/camera/door/admin", "#config tbody tr"), ("#/discovery", "#agree")):
                phone.driver.get(self.serve.base + "/" + fragment)
                phone.css(ready, timeout=20)
                wide = phone.driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth;")
                self.assertLessEqual(wide, 0, f"{fragment} is wider than the phone")

    def test_macs_shown_as_people_read_them(self):
        d = self.open("#/camera/door/admin")
        shown = self.browser.wait(lambda _: (lambda t: t if ":" in t else None)(
            d.find_element(By.CSS_SELECTOR, "dd[data-key='mac']").text), 15)
        dotted = json.loads(self.api("/api/cameras/door/device"))["mac"]
        self.assertEqual(shown, ":".join(f"{int(n):02X}" for n in dotted.split(".")))
        # Either form is taken where a MAC is typed; the camera is sent the dotted one.
        cases = [["0.80.194.1.2.3", "00:50:C2:01:02:03", "0.80.194.1.2.3"],
                 ["255.0.16.9.10.200", "FF:00:10:09:0A:C8", "255.0.16.9.10.200"],
                 ["00:50:c2:01:02:ff", "00:50:c2:01:02:ff", "0.80.194.1.2.255"],
                 ["00-50-C2-01-02-03", "00-50-C2-01-02-03", "0.80.194.1.2.3"],
                 ["0.80.194.1.2", "0.80.194.1.2", None], ["0.80.194.1.2.256", "0.80.194.1.2.256", None],
                 ["00:50:C2:01:02", "00:50:C2:01:02", None], ["00:50:C2:01:02:0G", "00:50:C2:01:02:0G", None]]
        seen = d.execute_async_script(
            "const done = arguments[1]; import('/js/mac.js').then((m) =>"
            " done(arguments[0].map(([t]) => [t, m.macText(t), m.macDotted(t)])));", cases)
        self.assertEqual(seen, cases)

    def api(self, path):
        auth = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        req = urllib.request.Request(self.serve.base + path, headers={"Authorization": auth})
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.read()

    def test_wrong_login_is_refused(self):
        with Browser() as other:
            self.assertFalse(other.login(self.serve.base, USER, "not-the-password"))
            self.assertIn("/login?error=refused", other.driver.current_url)
            self.assertIn("Wrong user name or password", other.css(".login-error").text)
            other.driver.get(self.serve.base + "/#/camera/door")
            self.assertIn("/login", other.driver.current_url, "no page without a login")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tavik", required=True)
    parser.add_argument("--camsim", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
