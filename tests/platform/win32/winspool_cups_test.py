"""A raw job through the Windows spooler as Wine gives it, to a printer Wine shows from a private
CUPS queue whose device is a socket printer on 127.0.0.1: runs the Windows test program against
the queue, then checks that both of its jobs reached the printer byte for byte, in order.
   /usr/bin/python3 winspool_cups_test.py <emulator and its arguments...> <test program>"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "desktop"))
from webdriver import PrivateCups, ReceiptPrinter, wait_for  # noqa: E402

QUEUE = "Till_Receipt"
# What the test program writes: every byte value upwards, then downwards.
EXPECTED = [bytes(range(256)), bytes(range(255, -1, -1))]


def main():
    command = sys.argv[1:]
    printer = ReceiptPrinter()
    cups = PrivateCups(QUEUE, printer.port)
    try:
        env = dict(os.environ, CUPS_SERVER=cups.server, LV_TEST_CUPS_QUEUE=QUEUE)
        run = subprocess.run(command, env=env, timeout=180)
        if run.returncode != 0:
            print(f"the test program failed with exit code {run.returncode}")
            return 1
        try:
            wait_for(lambda: len(printer.jobs) >= len(EXPECTED), 30, "both jobs at the socket printer")
        except TimeoutError as error:
            print(f"{error}; got {len(printer.jobs)}")
            return 1
        if printer.jobs != EXPECTED:
            print(f"the printer got {[job.hex() for job in printer.jobs]}")
            return 1
        print("both jobs reached the printer byte for byte, in order")
        return 0
    finally:
        cups.close()
        printer.close()


if __name__ == "__main__":
    sys.exit(main())
