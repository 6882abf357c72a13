#!/usr/bin/env python3
"""Resident memory of a running backend before, during and after 64 parallel logins with 8 MB
bodies (a 4-million-element array, or one long text), then the time it takes to stop on SIGTERM.

    python3 bench/request-memory.py PORT PID array|string [--stop]
"""
import os
import signal
import socket
import sys
import threading
import time

port, pid, kind = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]


def resident_mb():
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS"):
                return int(line.split()[1]) // 1024
    return 0


if kind == "array":
    body = b'{"username":[' + b"0," * 3_999_999 + b'0],"password":"x"}'
else:
    body = b'{"username":"' + b"a" * 8_000_000 + b'","password":"x"}'
head = (
    b"POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
    b"Connection: close\r\nContent-Length: %d\r\n\r\n" % (port, len(body))
)
statuses = [None] * 64


def send(index):
    with socket.create_connection(("127.0.0.1", port)) as connection:
        connection.settimeout(300)
        connection.sendall(head + body)
        answer = b""
        while chunk := connection.recv(65536):
            answer += chunk
        statuses[index] = answer[9:12].decode()


before = resident_mb()
senders = [threading.Thread(target=send, args=(i,)) for i in range(64)]
peak = 0
for sender in senders:
    sender.start()
while any(sender.is_alive() for sender in senders):
    peak = max(peak, resident_mb())
    time.sleep(0.05)
time.sleep(1)
print(f"{kind}: statuses {sorted(set(statuses))}; resident {before} MB before, peak {peak} MB, "
      f"{resident_mb()} MB after")
if "--stop" in sys.argv:
    start = time.monotonic()
    os.kill(pid, signal.SIGTERM)
    while os.path.exists(f"/proc/{pid}") and open(f"/proc/{pid}/status").read().find("zombie") < 0:
        time.sleep(0.02)
    print(f"stopped {time.monotonic() - start:.2f} s after SIGTERM")
