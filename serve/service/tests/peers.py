"""Real peers for the service tests, each a process on 127.0.0.1 started by
the test: a mosquitto broker with mosquitto_sub on it, tavik serve (which a
test may kill with SIGKILL and start again on the same files), a hook
receiver and a hook that never answers, and a certificate authority made
with the openssl command line."""
import http.server
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "browser"))
from host_processes import Camsim, _read_line  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(condition, timeout=15, what="the condition"):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"{what} did not come within {timeout} s")


class Broker:
    """mosquitto on a free loopback port; with `tls` (a TestCa), its listener
    speaks TLS only, with that CA's server certificate."""

    def __init__(self, tls=None):
        self.dir = tempfile.mkdtemp(prefix="tavik-mqtt-")
        self.tls = tls
        for _ in range(5):
            self.port = free_port()
            conf = os.path.join(self.dir, "mosquitto.conf")
            with open(conf, "w") as f:
                f.write(f"listener {self.port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
                if tls:
                    f.write(f"cafile {tls.ca}\ncertfile {tls.cert}\nkeyfile {tls.key}\n")
            self.proc = subprocess.Popen(["mosquitto", "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until(lambda: self._listens(), 3, "mosquitto")
                return
            except AssertionError:
                self.proc.kill()
                self.proc.wait()
        raise RuntimeError("mosquitto did not start")

    def _listens(self):
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", self.port)) == 0

    def client_args(self):
        """mosquitto_pub / mosquitto_sub's arguments to reach this broker."""
        return ["-h", "127.0.0.1", "-p", str(self.port)] + (["--cafile", self.tls.ca] if self.tls else [])

    def publish(self, topic, payload):
        subprocess.run(["mosquitto_pub"] + self.client_args() + ["-t", topic, "-m", payload], check=True, timeout=10)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)


class Subscriber:
    """mosquitto_sub on '#': every message as (retained, topic, payload bytes)."""

    def __init__(self, broker):
        self.proc = subprocess.Popen(["mosquitto_sub"] + broker.client_args() + ["-t", "#", "-F", "%r|%t|%x"],
                                     stdout=subprocess.PIPE, text=True)
        self.messages = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            retained, topic, hexed = line.rstrip("\n").split("|", 2)
            with self.lock:
                self.messages.append((retained == "1", topic, bytes.fromhex(hexed)))

    def wait_for(self, topic, payload=None, timeout=15):
        def found():
            with self.lock:
                for m in self.messages:
                    if m[1] == topic and (payload is None or m[2] == payload):
                        return m
            return None
        return wait_until(found, timeout, f"{topic} = {payload!r}")

    def last(self, topic):
        with self.lock:
            values = [m[2] for m in self.messages if m[1] == topic]
        return values[-1] if values else None

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


class Serve:
    """tavik serve on a configuration of the test's, with one web user; its
    files stay across kill() and start()."""

    def __init__(self, tavik, config_text, env=None, user="viewer", password="web-pass-2718"):
        self.tavik, self.user, self.password = tavik, user, password
        self.dir = tempfile.mkdtemp(prefix="tavik-service-")
        hashed = subprocess.run([tavik, "serve", "--hash-password"], input=password + "\n", capture_output=True,
                                text=True, check=True).stdout.strip()
        self.config = os.path.join(self.dir, "serve.toml")
        with open(self.config, "w") as f:
            f.write(f'[server]\ndata_dir = "{self.dir}/data"\n\n[[server.user]]\nname = "{user}"\n'
                    f'password_hash = "{hashed}"\n\n' + config_text)
        self.env = dict(os.environ, **(env or {}))
        self.storage = os.path.join(self.dir, "data", "recordings")
        self.log_path = os.path.join(self.dir, "serve.log")
        self.proc = None
        self.start()

    def start(self):
        self.log = open(self.log_path, "a")
        self.proc = subprocess.Popen([self.tavik, "serve", "--config", self.config, "--listen", "127.0.0.1:0"],
                                     stdout=subprocess.PIPE, stderr=self.log, text=True, env=self.env)
        self.base = _read_line(self.proc, r"(http://127\.0\.0\.1:\d+)/").group(1)

    def get(self, path, timeout=10):
        import base64
        import urllib.request
        auth = base64.b64encode(f"{self.user}:{self.password}".encode()).decode()
        req = urllib.request.Request(self.base + path, headers={"Authorization": "Basic " + auth})
        with urllib.request.urlopen(req, timeout=timeout) as r:
            body = r.read()
        return json.loads(body) if body[:1] in (b"[", b"{") else body

    def kill(self):
        self.proc.kill()
        self.proc.wait(10)
        self.proc.stdout.close()
        self.log.close()

    def stop(self):
        self.proc.terminate()
        status = self.proc.wait(30)
        self.proc.stdout.close()
        self.log.close()
        return status

    def log_text(self):
        with open(self.log_path) as f:
            return f.read()

    def files(self):
        out = []
        for root, _, names in os.walk(self.storage):
            out += [os.path.join(root, n) for n in names]
        return sorted(out)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class HookReceiver:
    """An HTTP server that takes POSTs and keeps their JSON bodies; with `tls`
    (a TestCa), an https server with that CA's certificate."""

    def __init__(self, tls=None):
        received = self.received = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                received.append((self.path, self.headers.get("Content-Type"), json.loads(body)))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(tls.cert, tls.key)
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()


class SilentHook:
    """Takes connections and reads requests, but never answers."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)

    def stop(self):
        self.sock.close()
        for c in self.held:
            c.close()


class TestCa:
    """A CA made with openssl for this test, and a server certificate it
    signed for 127.0.0.1."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tavik-ca-")

        def run(cmd):
            subprocess.run(cmd, shell=True, cwd=self.dir, check=True, capture_output=True)
        run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tavik-test-ca -keyout ca.key -out ca.pem")
        run("openssl req -newkey rsa:2048 -nodes -subj /CN=server -keyout server.key -out server.csr")
        with open(os.path.join(self.dir, "server.ext"), "w") as f:
            f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        run("openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext "
            "-out server.pem")
        self.ca, self.cert, self.key = (os.path.join(self.dir, n) for n in ("ca.pem", "server.pem", "server.key"))
        # Readable by a broker started as root, which drops to a user of its own (test keys only).
        os.chmod(self.dir, 0o755)
        for path in (self.ca, self.cert, self.key):
            os.chmod(path, 0o644)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def packets(path):
    """Video packets with data in a file (AVI's empty chunks left out)."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-of", "csv=p=0",
                          "-show_entries", "packet=size", path], capture_output=True, text=True, check=True).stdout
    return sum(1 for line in out.split() if int(line) > 0)


def decode_errors(path):
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"], capture_output=True,
                       text=True)
    return r.returncode, r.stderr.strip()
