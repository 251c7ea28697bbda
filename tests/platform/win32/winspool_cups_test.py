"""Raw jobs through the Windows spooler as Wine gives it, to a printer Wine shows from a private
CUPS queue whose device is a socket printer on 127.0.0.1: runs the Windows test program against
the queue, freezing and thawing the scheduler when the program asks ("LV-ASK freeze" on a line of
its output; answered with a file of that name), then checks that its jobs reached the printer
byte for byte, in order.
   /usr/bin/python3 winspool_cups_test.py <emulator and its arguments...> <test program>"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "desktop"))
from webdriver import PrivateCups, ReceiptPrinter, wait_for  # noqa: E402

QUEUE = "Till_Receipt"
# What the test program writes: every byte value upwards, then downwards, then the receipt held up
# by the frozen scheduler.
EXPECTED = [bytes(range(256)), bytes(range(255, -1, -1)), b"Receipt after a silent print service\r\n"]
SIGNALS = {"freeze": signal.SIGSTOP, "thaw": signal.SIGCONT}


def run_answering(command, env, cups, folder):
    """Runs the program, passing its output on and doing what it asks to the scheduler."""
    program = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, text=True, errors="replace")
    try:
        for line in program.stdout:
            sys.stdout.write(line)
            sys.stdout.flush()
            if line.startswith("LV-ASK "):
                what = line.split()[1]
                cups.process.send_signal(SIGNALS[what])
                open(os.path.join(folder, what), "w").close()
        return program.wait(timeout=180)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def main():
    command = sys.argv[1:]
    printer = ReceiptPrinter()
    cups = PrivateCups(QUEUE, printer.port)
    folder = tempfile.mkdtemp(prefix="lv-wine-signals-")
    try:
        # The folder as the program sees it: Wine's drive Z: is the root of this machine.
        env = dict(os.environ, CUPS_SERVER=cups.server, LV_TEST_CUPS_QUEUE=QUEUE,
                   LV_TEST_SIGNAL_DIR="Z:" + folder.replace("/", "\\"))
        code = run_answering(command, env, cups, folder)
        if code != 0:
            print(f"the test program failed with exit code {code}")
            return 1
        try:
            wait_for(lambda: len(printer.jobs) >= len(EXPECTED), 30, "every job at the socket printer")
        except TimeoutError as error:
            print(f"{error}; got {len(printer.jobs)}")
            return 1
        if printer.jobs != EXPECTED:
            print(f"the printer got {[job.hex() for job in printer.jobs]}")
            return 1
        print("every job reached the printer byte for byte, in order")
        return 0
    finally:
        cups.process.send_signal(signal.SIGCONT)
        cups.close()
        printer.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
