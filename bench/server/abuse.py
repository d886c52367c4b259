#!/usr/bin/env python3
"""The load of bench/server/abuse.sh against one lumen-server on loopback: abuse.py SCENARIO PORT SECONDS LABEL.

signin-flood: four keep-alive clients read a slot back to back, first alone for a third of the
time, then while 32 connections send password guesses at 83 a second in all; prints the slot
reads' p50 and p99 in each phase and what the guesses were answered.

connection-flood: three addresses (127.0.0.2-4) each keep up to 1,000 connections open that send
nothing (at most 20,000 connects each), reconnecting as the server closes them, while another
client reads a slot on a new connection per read; prints per address the connects, those closed
at once (refused) and the most held open, and what the other client's reads were answered, with
their p50 and p99."""
import http.client
import json
import resource
import secrets
import socket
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


def raise_descriptor_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return hard


def flood_address(port, address, stop, most_open, most_connects, figures, lock):
    """Keeps up to most_open connections from the address open, none sending a byte; a connection
    the server closes within a second of its connect was refused (an idle one goes after 5 s)."""
    open_sockets = []
    made = refused = failed = idle_closed = held_most = 0
    while not stop.is_set() and made < most_connects:
        while len(open_sockets) < most_open and made < most_connects and not stop.is_set():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            try:
                s.bind((address, 0))
                s.settimeout(1.0)
                s.connect(("127.0.0.1", port))
                s.setblocking(False)
                open_sockets.append((s, time.monotonic()))
                made += 1
            except OSError:
                failed += 1
                made += 1
                s.close()
        time.sleep(0.2)
        still = []
        for s, since in open_sockets:
            try:
                if s.recv(64) == b"":
                    if time.monotonic() - since < 1.0:
                        refused += 1
                    else:
                        idle_closed += 1
                    s.close()
                    continue
            except BlockingIOError:
                pass
            except OSError:
                refused += 1
                s.close()
                continue
            still.append((s, since))
        open_sockets = still
        held_most = max(held_most, len(open_sockets))
    for s, _ in open_sockets:
        s.close()
    with lock:
        figures[address] = (made, refused, failed, idle_closed, held_most)


def fresh_reads(port, token, stop, outcomes, latencies, lock):
    """A player's requests, each on a new connection, as a client that comes during the flood."""
    while not stop.is_set():
        start = time.perf_counter()
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
        try:
            connection.request("GET", "/v1/slots/main", headers={"Authorization": "Bearer " + token})
            response = connection.getresponse()
            response.read()
            status = response.status
        except (OSError, http.client.HTTPException):
            status = 0
        finally:
            connection.close()
        with lock:
            outcomes[status] = outcomes.get(status, 0) + 1
            if status == 200:
                latencies.append((time.perf_counter() - start) * 1000)


def connection_flood(port, seconds, label):
    descriptors = raise_descriptor_limit()
    owner = new_player(port, "Owner")
    Client(port).call("PUT", "/v1/slots/main", {"base_version": 0, "data": "AAAA"}, owner)
    stop = threading.Event()
    lock = threading.Lock()
    figures, outcomes, latencies = {}, {}, []
    addresses = ["127.0.0.2", "127.0.0.3", "127.0.0.4"]
    most_open = min(1000, (descriptors - 200) // len(addresses))
    flooders = [threading.Thread(target=flood_address, args=(port, a, stop, most_open, 20000, figures, lock))
                for a in addresses]
    readers = [threading.Thread(target=fresh_reads, args=(port, owner, stop, outcomes, latencies, lock))
               for _ in range(4)]
    for thread in flooders:
        thread.start()
    time.sleep(1.0)  # the flood first
    for thread in readers:
        thread.start()
    time.sleep(seconds)
    stop.set()
    for thread in flooders + readers:
        thread.join()
    print(f"  {label}:")
    for address in addresses:
        made, refused, failed, idle_closed, held_most = figures[address]
        print(f"    {address}: {made:6d} connects, {refused:6d} closed at once, {failed:5d} not accepted in 1 s,"
              f" {idle_closed:5d} closed idle; at most {held_most} held open")
    total = sum(outcomes.values())
    answered = ", ".join(f"{count} x {status or 'no answer'}" for status, count in sorted(outcomes.items()))
    share = 100.0 * outcomes.get(200, 0) / total if total else float("nan")
    print(f"    another client, a new connection per slot read: {total} reads, {share:.1f} % answered 200 ({answered});"
          f" p50 {percentile(latencies, 50):.2f} ms, p99 {percentile(latencies, 99):.2f} ms")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    scenario, port, seconds, label = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    if scenario == "signin-flood":
        signin_flood(port, seconds / 2, label)
    elif scenario == "connection-flood":
        connection_flood(port, seconds, label)
    else:
        sys.exit(f"unknown scenario {scenario}")


if __name__ == "__main__":
    main()
