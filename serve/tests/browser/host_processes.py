"""Simulated cameras (tavik-camsim) and a tavik serve over them, each a
process of its own on 127.0.0.1, for the browser tests."""
import base64
import os
import re
import subprocess
import tempfile
import time
import urllib.request


def _read_line(proc, pattern, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        m = re.search(pattern, line)
        if m:
            return m
    raise RuntimeError(f"no line matching {pattern!r} from {proc.args[0]}")


class Camsim:
    """One tavik-camsim; `port` is its HTTP or TCP-mode listener."""

    def __init__(self, binary, mode, password, extra=()):
        args = [binary, "--mode", mode, "--user", f"admin:{password}", "--size", "320x240", "--fps", "10"]
        if mode == "tcp":
            args += ["--tcp-port", "0", "--frame-rate", "9"]
        else:
            args += ["--http-port", "0"]
        self.proc = subprocess.Popen(args + list(extra), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.port = int(_read_line(self.proc, rf"camsim: {mode} 127\.0\.0\.1:(\d+)").group(1))
        self.auth = "Basic " + base64.b64encode(f"admin:{password}".encode()).decode()

    def http_get(self, path):
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", headers={"Authorization": self.auth})
        with urllib.request.urlopen(req, timeout=5) as r:
            return r.read()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


class Serve:
    """tavik serve with `cameras` ([(id, name, camsim, extra TOML lines)]) and one web user."""

    def __init__(self, tavik, cameras, user, password, camera_password):
        self.dir = tempfile.mkdtemp(prefix="tavik-browser-")
        hashed = subprocess.run([tavik, "serve", "--hash-password"], input=password + "\n", capture_output=True,
                                text=True, check=True).stdout.strip()
        lines = ['[server]', f'data_dir = "{self.dir}/data"', '',
                 '[[server.user]]', f'name = "{user}"', f'password_hash = "{hashed}"', '']
        for cam_id, name, cam, extra in cameras:
            lines += ['[[camera]]', f'id = "{cam_id}"', f'name = "{name}"', f'host = "127.0.0.1:{cam.port}"',
                      'password_env = "TAVIK_TEST_CAMERA_PW"'] + list(extra) + ['']
        self.config = os.path.join(self.dir, "serve.toml")
        with open(self.config, "w") as f:
            f.write("\n".join(lines))
        env = dict(os.environ, TAVIK_TEST_CAMERA_PW=camera_password)
        self.log = open(os.path.join(self.dir, "serve.log"), "w+")
        self.proc = subprocess.Popen([tavik, "serve", "--config", self.config, "--listen", "127.0.0.1:0"],
                                     stdout=subprocess.PIPE, stderr=self.log, text=True, env=env)
        self.base = _read_line(self.proc, r"(http://127\.0\.0\.1:\d+)/").group(1)

    def log_text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(20)
        return self.proc.returncode
