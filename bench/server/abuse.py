#!/usr/bin/env python3
"""The load of bench/server/abuse.sh against one lumen-server on loopback: abuse.py SCENARIO PORT SECONDS LABEL.

signin-flood: four keep-alive clients read a slot back to back, first alone for a third of the
time, then while 32 connections send password guesses at 83 a second in all; prints the slot
reads' p50 and p99 in each phase and what the guesses were answered."""
import http.client
import json
import secrets
import sys
import threading
import time


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(len(ordered) * p / 100 + 0.999) - 1))]


class Client:
    def __init__(self, port):
        self.port = port
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)

    def call(self, method, path, body=None, token=None):
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        try:
            self.connection.request(method, path, None if body is None else json.dumps(body), headers)
            response = self.connection.getresponse()
            text = response.read()
            return response.status, (json.loads(text) if text else None)
        except (OSError, http.client.HTTPException):
            self.connection.close()
            self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
            return 0, None


def new_player(port, name):
    status, body = Client(port).call("POST", "/v1/auth/device", {
        "device_id": "bench-" + secrets.token_hex(8), "device_secret": secrets.token_hex(32), "display_name": name})
    if status != 200:
        sys.exit(f"device sign-in failed: {status} {body}")
    return body["token"]


def read_slots(port, token, stop, latencies):
    client = Client(port)
    while not stop.is_set():
        start = time.perf_counter()
        status, _ = client.call("GET", "/v1/slots/main", token=token)
        if status == 200:
            latencies.append((time.perf_counter() - start) * 1000)


def signin_flood(port, seconds, label):
    owner = new_player(port, "Owner")
    client = Client(port)
    status, body = client.call("PUT", "/v1/account/credentials", {"name": "owner", "password": "correct horse"}, owner)
    if status != 200:
        sys.exit(f"setting the credentials failed: {status} {body}")
    client.call("PUT", "/v1/slots/main", {"base_version": 0, "data": "AAAA"}, owner)

    def phase(flood):
        stop = threading.Event()
        latencies = []
        outcomes = {}
        signin_ms = []
        lock = threading.Lock()
        readers = [threading.Thread(target=read_slots, args=(port, owner, stop, latencies)) for _ in range(4)]
        guessers = []
        if flood:
            connections, rate = 32, 83.0

            def guess(offset):
                guesser = Client(port)
                interval = connections / rate
                next_at = time.perf_counter() + offset * interval / connections
                while not stop.is_set():
                    time.sleep(max(0.0, next_at - time.perf_counter()))
                    next_at += interval
                    start = time.perf_counter()
                    status, _ = guesser.call("POST", "/v1/auth/password", {"name": "owner", "password": secrets.token_hex(6)})
                    with lock:
                        outcomes[status] = outcomes.get(status, 0) + 1
                        signin_ms.append((time.perf_counter() - start) * 1000)
            guessers = [threading.Thread(target=guess, args=(i,)) for i in range(connections)]
        for thread in readers + guessers:
            thread.start()
        time.sleep(seconds)
        stop.set()
        for thread in readers + guessers:
            thread.join()
        return latencies, outcomes, signin_ms

    alone, _, _ = phase(False)
    flooded, outcomes, signin_ms = phase(True)
    print(f"  {label}:")
    print(f"    slot reads alone:          {len(alone):6d}  p50 {percentile(alone, 50):7.2f} ms  p99 {percentile(alone, 99):7.2f} ms")
    print(f"    slot reads under the flood: {len(flooded):5d}  p50 {percentile(flooded, 50):7.2f} ms  p99 {percentile(flooded, 99):7.2f} ms")
    answered = ", ".join(f"{count} x {status}" for status, count in sorted(outcomes.items()))
    print(f"    guesses: {answered}; p50 {percentile(signin_ms, 50):.0f} ms, p99 {percentile(signin_ms, 99):.0f} ms")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    scenario, port, seconds, label = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    if scenario == "signin-flood":
        signin_flood(port, seconds / 2, label)
    else:
        sys.exit(f"unknown scenario {scenario}")


if __name__ == "__main__":
    main()
