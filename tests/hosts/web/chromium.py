"""Headless Chromium under selenium, as the web page's tests and benchmark run it: no network
of its own, a fresh profile, and the sandbox off only where it cannot run (as root)."""
import os

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def start(chromium, chromedriver, profile, extra=()):
    """A driven browser with its profile in the (new) folder profile."""
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for arg in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", f"--user-data-dir={profile}",
                # A container's small shared memory would crash the page's renderer.
                "--disable-dev-shm-usage", *extra):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(chromedriver), options=options)
    driver.set_script_timeout(30)
    return driver
