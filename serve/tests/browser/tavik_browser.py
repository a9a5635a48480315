"""Headless Chromium (Debian's chromium and chromium-driver through
python3-selenium) against a running tavik serve, for the browser tests and
the demo's screenshots. Run with Debian's /usr/bin/python3 (it has selenium)."""
import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait

DESKTOP = (1440, 1000)
PHONE = (390, 844)


class Browser:
    """One headless Chromium with a profile of its own, removed on close."""

    def __init__(self, size=DESKTOP):
        self.profile = tempfile.mkdtemp(prefix="tavik-chromium-")
        opts = webdriver.ChromeOptions()
        opts.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", f"--user-data-dir={self.profile}",
                     f"--window-size={size[0]},{size[1]}"):
            opts.add_argument(flag)
        if os.geteuid() == 0:
            opts.add_argument("--no-sandbox")
        service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(service=service, options=opts)
        self.driver.set_window_size(*size)
        self.driver.set_page_load_timeout(30)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def wait(self, condition, timeout=15):
        return WebDriverWait(self.driver, timeout).until(condition)

    def css(self, selector, timeout=15):
        return self.wait(EC.presence_of_element_located((By.CSS_SELECTOR, selector)), timeout)

    def login(self, base, user, password):
        """Logs in through the page's form; True when the grid came up."""
        self.driver.get(base + "/")
        self.css("#user").send_keys(user)
        self.driver.find_element(By.ID, "password").send_keys(password)
        self.driver.find_element(By.ID, "login").click()
        self.wait(lambda d: d.find_elements(By.CSS_SELECTOR, "#view, .login-error"))
        return not self.driver.find_elements(By.CSS_SELECTOR, ".login-error")

    def shot(self, path):
        self.driver.save_screenshot(path)
