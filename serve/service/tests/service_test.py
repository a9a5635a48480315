#!/usr/bin/python3
"""The recording service and its events from outside, against real peers on
127.0.0.1: MQTT with Home Assistant discovery (a mosquitto broker), a service
killed in the middle of its segments and started again, web hooks (one that
answers, one that never does), mail on motion over STARTTLS (aiosmtpd with a
test CA), and an MP4 recording played in headless Chromium.

  service_test.py --tavik PATH --camsim PATH --smtp-server SCRIPT
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

from peers import (Broker, Camsim, HookReceiver, Serve, SilentHook, Subscriber, TestCa, _read_line, decode_errors,
                   packets, wait_until)

CAMERA_PASSWORD = "campw42"
ENV = {"TAVIK_TEST_CAMERA_PW": CAMERA_PASSWORD}
ARGS = None


def camera(cam_id, cam, extra=""):
    return (f'[[camera]]\nid = "{cam_id}"\nhost = "127.0.0.1:{cam.port}"\npassword_env = "TAVIK_TEST_CAMERA_PW"\n'
            + extra + "\n")


class BlinkingCamera:
    """A camera whose picture changes once every three seconds (black, then
    white for 29 pictures), so motion begins and ends."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tavik-blink-")
        files = []
        for name, colour in (("a", "black"), ("b", "white")):
            path = os.path.join(self.dir, name + ".jpg")
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", f"color={colour}:s=320x240",
                            "-frames:v", "1", path], check=True)
            files.append(path)
        args = ["--jpeg", files[0]] + sum((["--jpeg", files[1]] for _ in range(29)), [])
        self.cam = Camsim(ARGS.camsim, "http", CAMERA_PASSWORD, args)


class Mqtt(unittest.TestCase):
    def test_states_discovery_commands_and_last_will(self):
        broker = Broker()
        sub = Subscriber(broker)
        blink = BlinkingCamera()
        serve = Serve(ARGS.tavik, f'[mqtt]\nhost = "127.0.0.1"\nport = {broker.port}\n\n' +
                      camera("door", blink.cam, 'name = "Front door"\nmotion = true\nmotion_off_seconds = 1'), ENV)
        try:
            self.assertTrue(sub.wait_for("tavik/status", b"online"))
            sub.wait_for("tavik/door/connected", b"ON")
            # Discovery: one device, its entities with what Home Assistant needs.
            configs = wait_until(lambda: (lambda c: c if len(c) == 8 else None)(
                {t: json.loads(p) for _, t, p in sub.messages if t.startswith("homeassistant/") and p}), 10,
                "eight discovery messages")
            for topic, c in configs.items():
                self.assertEqual(c["device"]["identifiers"], ["tavik_door"], topic)
                self.assertEqual(c["device"]["name"], "Front door")
                self.assertIn("unique_id", c)
                self.assertIn("name", c)
                self.assertEqual(c["availability"][0]["topic"], "tavik/status")
                if "/switch/" in topic:
                    self.assertEqual(c["command_topic"], c["state_topic"] + "/set")
                elif "/camera/" in topic:
                    self.assertEqual(c["topic"], "tavik/door/snapshot")
                else:
                    self.assertTrue(c["state_topic"].startswith("tavik/door/"), topic)
            motion = configs["homeassistant/binary_sensor/tavik_door/motion/config"]
            self.assertEqual(motion["device_class"], "motion")
            # Sent again with what the camera says about itself.
            wait_until(lambda: [p for _, t, p in sub.messages
                                if t.endswith("/motion/config") and json.loads(p)["device"].get("model")], 10,
                       "the camera's model in its device entry")
            # Motion begins and ends; its picture is a JPEG.
            sub.wait_for("tavik/door/motion", b"ON", 20)
            sub.wait_for("tavik/door/motion", b"OFF", 20)
            snapshot = sub.wait_for("tavik/door/snapshot")[2]
            self.assertTrue(snapshot.startswith(b"\xff\xd8"), snapshot[:20])
            # An output switched through MQTT changes the camera's and comes back.
            self.assertIn(b"Trigger1=0", blink.cam.http_get("/IOCONTROL.CGI"))
            broker.publish("tavik/door/output1/set", "ON")
            wait_until(lambda: b"Trigger1=1" in blink.cam.http_get("/IOCONTROL.CGI"), 10, "output 1 on at the camera")
            sub.wait_for("tavik/door/output1", b"ON")
            for leaf in ("input1", "input2", "output2"):
                sub.wait_for(f"tavik/door/{leaf}", b"OFF")
            # Killed: the broker tells everyone it is offline.
            serve.kill()
            sub.wait_for("tavik/status", b"offline", 30)
        finally:
            if serve.proc.poll() is None:
                serve.kill()
            serve.remove()
            sub.stop()
            broker.stop()
            blink.cam.stop()


class Crash(unittest.TestCase):
    def test_killed_in_the_middle_of_its_segments(self):
        cam = Camsim(ARGS.camsim, "http", CAMERA_PASSWORD)
        text = (camera("door", cam, '[camera.record]\nmode = "continuous"\nformat = "mp4-h264"') +
                camera("yard", cam, '[camera.record]\nmode = "continuous"\nformat = "avi-mjpeg"') +
                camera("gate", cam, '[camera.record]\nmode = "continuous"\nformat = "avi-mp43"'))
        serve = Serve(ARGS.tavik, text, ENV)
        try:
            wait_until(lambda: all(c["written"] >= 40 for c in serve.get("/api/recordings/status")["cameras"]), 20,
                       "four seconds of pictures")
            written = {c["camera"]: c["written"] for c in serve.get("/api/recordings/status")["cameras"]}
            serve.kill()
            parts = [f for f in serve.files() if f.endswith(".part")]
            self.assertEqual(len(parts), 3, serve.files())
            serve.start()
            wait_until(lambda: serve.log_text().count("recovered") >= 3, 20, "three recovered segments")
            self.assertEqual(serve.stop(), 0)
            files = serve.files()
            self.assertFalse([f for f in files if f.endswith(".part")])
            for f in files:  # the recovered ones and those after the restart
                rc, errors = decode_errors(f)
                self.assertEqual((rc, errors), (0, ""), f)
            for part in parts:
                # The pictures written before the kill are in the recovered
                # file, all but at most the last second's (10 pictures a second).
                recovered = part[:-len(".part")]
                self.assertIn(recovered, files)
                cam_id = recovered.split("/")[-3]
                self.assertGreaterEqual(packets(recovered), written[cam_id] - 10, recovered)
        finally:
            if serve.proc.poll() is None:
                serve.kill()
            serve.remove()
            cam.stop()


class Hooks(unittest.TestCase):
    def test_events_reach_a_hook_and_a_silent_one_stalls_nothing(self):
        cam = Camsim(ARGS.camsim, "http", CAMERA_PASSWORD)
        good, silent = HookReceiver(), SilentHook()
        text = (f'[[hook]]\nurl = "http://127.0.0.1:{silent.port}/never"\ntimeout_seconds = 30\n\n'
                f'[[hook]]\nurl = "http://127.0.0.1:{good.port}/events?token=hook-secret-9"\n'
                f'events = ["connection", "motion"]\n\n' + camera("door", cam, "motion = true"))
        serve = Serve(ARGS.tavik, text, ENV)
        try:
            wait_until(lambda: any(b["kind"] == "connection" and b["state"] == "playing" for _, _, b in good.received),
                       15, "the connection event at the hook")
            wait_until(lambda: any(b["kind"] == "motion" and b.get("active") for _, _, b in good.received), 15,
                       "the motion event at the hook")
            path, ctype, body = good.received[0]
            self.assertEqual(path, "/events?token=hook-secret-9")
            self.assertEqual(ctype, "application/json")
            self.assertEqual(body["camera"], "door")
            self.assertFalse([b for _, _, b in good.received if b["kind"] not in ("connection", "motion")])
            # The silent hook holds its requests; the host answers at once.
            self.assertGreaterEqual(len(silent.held), 1)
            t0 = time.time()
            self.assertEqual(serve.get("/api/cameras")[0]["state"], "playing")
            self.assertLess(time.time() - t0, 1.0)
            self.assertEqual(serve.stop(), 0)
            self.assertNotIn("hook-secret-9", serve.log_text())
        finally:
            if serve.proc.poll() is None:
                serve.kill()
            serve.remove()
            good.stop()
            silent.stop()
            cam.stop()


class Mail(unittest.TestCase):
    def test_motion_mail_over_starttls(self):
        ca = TestCa()
        out = tempfile.mkdtemp(prefix="tavik-mail-")
        smtp = subprocess.Popen(["/usr/bin/python3", ARGS.smtp_server, out, "--login", "cams", "--password", "mpw-1",
                                 "--tls", "starttls", "--cert", ca.cert, "--key", ca.key], stdout=subprocess.PIPE,
                                text=True)
        port = int(smtp.stdout.readline().split()[1])
        cam = Camsim(ARGS.camsim, "http", CAMERA_PASSWORD)
        text = (f'[mail]\nserver = "127.0.0.1:{port}"\ntls = "starttls"\nca_file = "{ca.ca}"\nuser = "cams"\n'
                f'password_env = "TAVIK_TEST_MAIL_PW"\nfrom = "tavik@example.org"\n\n' +
                camera("door", cam, 'name = "Front door"\nmotion = true\n[camera.mail]\non_motion = true\n'
                       'to = ["me@example.org"]\nmin_interval_seconds = 3600'))
        serve = Serve(ARGS.tavik, text, dict(ENV, TAVIK_TEST_MAIL_PW="mpw-1"))
        try:
            wait_until(lambda: os.path.exists(os.path.join(out, "0.att.data")), 20, "the motion mail")
            with open(os.path.join(out, "0.att.data"), "rb") as f:
                self.assertTrue(f.read().startswith(b"\xff\xd8"))
            with open(os.path.join(out, "0.subject")) as f:
                self.assertTrue(f.read().startswith("Motion: Front door at "))
            with open(os.path.join(out, "0.envelope")) as f:
                self.assertEqual(f.read(), "FROM tavik@example.org\nRCPT me@example.org\nLOGIN cams\n")
            time.sleep(2)
            self.assertFalse(os.path.exists(os.path.join(out, "1.eml")), "one mail an interval")
            self.assertEqual(serve.stop(), 0)
            self.assertNotIn("mpw-1", serve.log_text())
        finally:
            if serve.proc.poll() is None:
                serve.kill()
            serve.remove()
            smtp.terminate()
            smtp.wait(10)
            cam.stop()
            ca.remove()


class Tls(unittest.TestCase):
    """The broker and the hooks over TLS, each checked against the CA of the
    configuration: a peer whose certificate another CA signed gets nothing."""

    def test_mqtt_and_hooks_over_tls_refuse_a_peer_the_ca_did_not_sign(self):
        ca, other = TestCa(), TestCa()
        broker, stranger = Broker(tls=ca), Broker(tls=other)
        sub, stranger_sub = Subscriber(broker), Subscriber(stranger)
        hook, stranger_hook = HookReceiver(tls=ca), HookReceiver(tls=other)
        cam = Camsim(ARGS.camsim, "http", CAMERA_PASSWORD)
        hooks = (f'[[hook]]\nurl = "https://127.0.0.1:{hook.port}/events"\nca_file = "{ca.ca}"\n\n'
                 f'[[hook]]\nurl = "https://127.0.0.1:{stranger_hook.port}/events"\nca_file = "{ca.ca}"\n'
                 f'retries = 0\n\n')
        mqtt = '[mqtt]\nhost = "127.0.0.1"\nport = {}\ntls = true\nca_file = "' + ca.ca + '"\n\n'
        serve = Serve(ARGS.tavik, mqtt.format(broker.port) + hooks + camera("door", cam), ENV)
        refused = Serve(ARGS.tavik, mqtt.format(stranger.port) + camera("door", cam), ENV)
        try:
            sub.wait_for("tavik/status", b"online")
            sub.wait_for("tavik/door/connected", b"ON")
            wait_until(lambda: any(b["kind"] == "connection" for _, _, b in hook.received), 15,
                       "the connection event at the https hook")
            wait_until(lambda: "given up" in serve.log_text(), 15, "the refused hook in the log")
            wait_until(lambda: "certificate verify failed" in refused.log_text(), 15, "the refused broker in the log")
            self.assertEqual(stranger_hook.received, [])
            self.assertIsNone(stranger_sub.last("tavik/status"))
            self.assertIn(f"127.0.0.1:{stranger_hook.port}", [line for line in serve.log_text().splitlines()
                                                            if "given up" in line][0])
            self.assertEqual(serve.stop(), 0)
            self.assertEqual(refused.stop(), 0)
        finally:
            for s in (serve, refused):
                if s.proc.poll() is None:
                    s.kill()
                s.remove()
            for peer in (sub, stranger_sub, broker, stranger, hook, stranger_hook):
                peer.stop()
            cam.stop()
            ca.remove()
            other.remove()


class Demo(unittest.TestCase):
    def test_the_demo_records_its_door_and_cleans_up(self):
        import base64
        import re
        import urllib.request
        proc = subprocess.Popen([ARGS.tavik, "serve", "--demo", "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        try:
            data = _read_line(proc, r"records its motion into (\S+) ").group(1)
            m = _read_line(proc, r"open (http://\S+) and log in as (\S+) / (\S+)")
            auth = "Basic " + base64.b64encode(f"{m.group(2)}:{m.group(3)}".encode()).decode()

            def listed():
                req = urllib.request.Request(m.group(1) + "api/recordings", headers={"Authorization": auth})
                with urllib.request.urlopen(req, timeout=5) as r:
                    return json.loads(r.read())
            segment = wait_until(listed, 25, "a recording of the demo's door")[0]
            self.assertEqual((segment["camera"], segment["format"]), ("door", "mp4-h264"))
            self.assertTrue(os.path.isdir(data))
        finally:
            proc.terminate()
            self.assertEqual(proc.wait(30), 0)
            proc.stdout.close()
        self.assertFalse(os.path.exists(data), "the demo's data folder goes at exit")


class Browser(unittest.TestCase):
    def test_an_mp4_recording_plays_in_the_page(self):
        from tavik_browser import Browser as Chromium
        cam = Camsim(ARGS.camsim, "http", CAMERA_PASSWORD)
        serve = Serve(ARGS.tavik, camera("door", cam, '[camera.record]\nmode = "continuous"\nsegment_seconds = 3'),
                      ENV)
        browser = None
        try:
            # A whole segment (the first one ends at the first boundary, maybe at once).
            wait_until(lambda: [r for r in serve.get("/api/recordings?camera=door") if r["seconds"] >= 2.5], 20,
                       "a whole segment")
            browser = Chromium()
            self.assertTrue(browser.login(serve.base, serve.user, serve.password))
            browser.driver.get(serve.base + "/#/recordings")
            play = browser.css("#recordings button.play")
            play.click()
            d = browser.driver
            player = "const v = document.getElementById('player');"
            try:
                browser.wait(lambda _: d.execute_script(player + "return v.currentTime") > 1.0, 15)
            except Exception:
                raise AssertionError(d.execute_script(player + "return [v.src, v.currentTime, v.duration, "
                                                      "v.readyState, v.error && v.error.message]"))
            self.assertEqual(d.execute_script("return document.getElementById('player').error"), None)
        finally:
            if browser:
                browser.close()
            serve.stop()
            serve.remove()
            cam.stop()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tavik", required=True)
    parser.add_argument("--camsim", required=True)
    parser.add_argument("--smtp-server", required=True)
    ARGS, rest = parser.parse_known_args()
    warnings.simplefilter("ignore", ResourceWarning)  # the peers' pipes, closed with their processes
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
