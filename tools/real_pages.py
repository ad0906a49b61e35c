#!/usr/bin/env python3
"""Measures kelvrane-cli on saved real item pages.

Each page folder holds page.html, truth.json (the pictures and facts a seller expects, the
description address), sometimes desc.js (the description document) and PROVENANCE.txt. For
each folder this script starts a proxy on 127.0.0.1 that answers every request of the harvest:
the item address with page.html, the description address with desc.js (404 when there is
none), every picture address with bytes that name the picture's path, and 404 to the rest.
https requests are answered through a certificate authority made for the run; kelvrane-cli
then runs in a private mount namespace in which that authority is the system's CA bundle
(root and unshare(1) needed; without them https requests are refused and counted as missing).

It prints one row per page: main, property and description pictures saved at full size
against truth.json, whether the description address was requested, and the facts of the CSV
row that are right, and how many of the main and property pictures the data package stored as
.tbi files, and the main videos that truth.json names under "videos" (answered with an MP4
head and saved as 主图视频*.mp4); then the facts table: each stated fact (title, category, province, city, price) of
each page with its form, right or the value the CSV held. Pages whose truth.json names a "declared_charset" are served a second
time re-encoded into that character set (second table). Then the SKUs: the values (field 28),
names (43) and SKU entries (39) of the CSV against the "sku" part of truth.json, each expected
one unit, each CSV entry not in the truth one against (right / (expected + extra)), and the
fields other than 26 and 37 that hold markup, a line break or a control character.

Usage: tools/real_pages.py [--cli PATH] [--pages DIR] [--keep DIR] [--cookies FILE]
Nothing is sent anywhere but 127.0.0.1.
"""

import argparse
import csv
import io
import json
import os
import pathlib
import re
import shutil
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse

PICTURE_MARK = b"\x89REALPAGE\x00"
PICTURE_ENDS = (".jpg", ".jpeg", ".png", ".gif", ".webp")
# A video is answered with an MP4 file's first box, then this mark and its path.
VIDEO_MARK = b"\x00\x00\x00\x18ftypmp42\x00\x00\x00\x00REALVIDEO\x00"
FACT_COLUMNS = {"title": 0, "category": 1, "province": 4, "city": 5, "price": 7}


def path_of(address):
    """The path and query of an address written with or without scheme and host."""
    if address.startswith("//"):
        address = "http:" + address
    parts = urllib.parse.urlsplit(address)
    return parts.path + ("?" + parts.query if parts.query else "")


class Authority:
    """A throw-away certificate authority that signs one certificate per host on demand."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.key = self.folder / "ca.key"
        self.cert = self.folder / "ca.pem"
        self.lock = threading.Lock()
        self.contexts = {}
        self._run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                  "-subj", "/CN=real pages measurement", "-keyout", str(self.key),
                  "-out", str(self.cert))

    def _run(self, *arguments):
        subprocess.run(["openssl", *arguments], check=True, capture_output=True)

    def context_for(self, host):
        with self.lock:
            if host in self.contexts:
                return self.contexts[host]
            safe = "".join(c if c.isalnum() or c in ".-" else "_" for c in host)
            key, request, cert, ext = (self.folder / (safe + s) for s in (".key", ".csr", ".pem", ".ext"))
            ext.write_text("subjectAltName=DNS:%s\n" % host)
            self._run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + host,
                      "-keyout", str(key), "-out", str(request))
            self._run("x509", "-req", "-in", str(request), "-CA", str(self.cert), "-CAkey",
                      str(self.key), "-CAcreateserial", "-days", "2", "-extfile", str(ext),
                      "-out", str(cert))
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(str(cert), str(key))
            self.contexts[host] = context
            return context


class Shop:
    """What the proxy answers for one page."""

    def __init__(self, folder, truth, page_bytes, content_type):
        self.truth = truth
        self.page = page_bytes
        self.content_type = content_type
        desc = folder / "desc.js"
        self.desc = desc.read_bytes() if desc.exists() else None
        self.page_target = urllib.parse.urlsplit(truth["address"])
        self.desc_paths = {path_of(p) for p in truth.get("desc_paths", [])}
        self.requests = []
        self.lock = threading.Lock()

    def answer(self, scheme, host, target):
        with self.lock:
            self.requests.append((scheme, host, target))
        page_path = self.page_target.path + ("?" + self.page_target.query if self.page_target.query else "")
        if host == self.page_target.hostname and target == page_path:
            return 200, self.content_type, self.page
        if target in self.desc_paths:
            if self.desc is None:
                return 404, "text/plain", b"not saved"
            return 200, "application/javascript; charset=GBK", self.desc
        if urllib.parse.urlsplit(target).path.lower().endswith(".mp4"):
            return 200, "video/mp4", VIDEO_MARK + target.encode("latin-1", "replace")
        if urllib.parse.urlsplit(target).path.lower().endswith(PICTURE_ENDS):
            return 200, "image/jpeg", PICTURE_MARK + target.encode("latin-1", "replace")
        return 404, "text/plain", b"not here"


def read_head(stream):
    """The request line and headers; None at the end of the stream."""
    line = stream.readline(65536)
    if not line:
        return None
    while True:
        header = stream.readline(65536)
        if header in (b"\r\n", b"\n", b""):
            break
    return line.decode("latin-1").split()


def write_answer(stream, status, content_type, body):
    reason = {200: "OK", 404: "Not Found", 400: "Bad Request"}.get(status, "X")
    stream.write(("HTTP/1.0 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n"
                  "Connection: close\r\n\r\n" % (status, reason, content_type, len(body))).encode())
    stream.write(body)
    stream.flush()


class ProxyHandler(socketserver.StreamRequestHandler):
    def handle(self):
        shop = self.server.shop
        request = read_head(self.rfile)
        if not request or len(request) < 2:
            return
        method, target = request[0], request[1]
        if method == "CONNECT":
            if self.server.authority is None:
                self.wfile.write(b"HTTP/1.1 403 Forbidden\r\n\r\n")
                return
            host = target.rsplit(":", 1)[0]
            self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.wfile.flush()
            try:
                secure = self.server.authority.context_for(host).wrap_socket(
                    self.connection, server_side=True)
                stream = secure.makefile("rwb")
                inner = read_head(stream)
                if inner and len(inner) >= 2:
                    write_answer(stream, *shop.answer("https", host, inner[1]))
                secure.close()
            except (ssl.SSLError, OSError):
                pass
            return
        parts = urllib.parse.urlsplit(target)
        if parts.scheme != "http":
            write_answer(self.wfile, 400, "text/plain", b"proxy requests only")
            return
        write_answer(self.wfile, *shop.answer(
            "http", parts.hostname, parts.path + ("?" + parts.query if parts.query else "")))


class Proxy(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def saved_pictures(save_folder):
    """Path of each picture that the proxy served -> the relative file names holding it."""
    saved = {}
    for path in pathlib.Path(save_folder).rglob("*"):
        if path.is_file():
            data = path.read_bytes()
            if data.startswith(PICTURE_MARK):
                target = data[len(PICTURE_MARK):].decode("latin-1")
                saved.setdefault(urllib.parse.urlsplit(target).path, []).append(
                    str(path.relative_to(save_folder)))
    return saved


def saved_videos(save_folder):
    """Path of each video that the proxy served -> the relative file names holding it."""
    saved = {}
    for path in pathlib.Path(save_folder).rglob("*.mp4"):
        data = path.read_bytes()
        if path.is_file() and data.startswith(VIDEO_MARK):
            target = data[len(VIDEO_MARK):].decode("latin-1")
            saved.setdefault(urllib.parse.urlsplit(target).path, []).append(
                str(path.relative_to(save_folder)))
    return saved


def csv_row(save_folder):
    """The data package's row (the file named ...csv.csv, not the SKU table beside it)."""
    for path in pathlib.Path(save_folder).rglob("*csv.csv"):
        rows = list(csv.reader(io.StringIO(path.read_bytes().decode("gbk", "replace"))))
        if len(rows) >= 2:
            return rows[1]
    return []


def csv_facts(row):
    if not row:
        return {}
    return {name: row[col] if col < len(row) else "" for name, col in FACT_COLUMNS.items()}


def fact_right(seen, stated):
    """A stated fact may list several acceptable values."""
    if isinstance(stated, list):
        return seen in stated
    return seen == stated


def entries(field):
    return [e for e in (field or "").split(";") if e]


def combo_entries(field):
    """"99.00:5::1:2;3:4;75.00:1::1:3;" -> [(price, quantity, frozenset of pid:vid)]."""
    found, current = [], None
    for piece in entries(field):
        parts = piece.split(":")
        if len(parts) >= 5 and parts[2] == "":
            current = [parts[0], parts[1], {parts[3] + ":" + parts[4]}]
            found.append(current)
        elif current is not None:
            current[2].add(piece)
        else:
            found.append(["?", "?", {piece}])
    return [(p, q, frozenset(k)) for p, q, k in found]


def same_price(a, b):
    try:
        return abs(float(a) - float(b)) < 0.005
    except (TypeError, ValueError):
        return False


def sku_score(truth_sku, row):
    """Each expected value, name and SKU entry is one unit; every CSV entry that is not in the
    truth counts against (entries under "doubtful" count neither way). (right, expected, extra)."""
    if not truth_sku or not row or len(row) < 43:
        return None
    doubtful = truth_sku.get("doubtful", {}) or {}
    right = expected = extra = 0
    values = set(truth_sku.get("values", []))
    doubtful_values = set(doubtful.get("values", []))
    written = entries(row[27])
    written = [] if written == ["0:0"] else written
    expected += len(values)
    right += len(values & set(written))
    extra += len([v for v in set(written) if v not in values and v not in doubtful_values])
    if "aliases" in truth_sku:
        aliases = truth_sku["aliases"]
        doubtful_aliases = doubtful.get("aliases", {}) or {}
        expected += len(aliases)
        for entry in set(entries(row[42])):
            key, _, name = entry.rpartition(":")
            if aliases.get(key) == name:
                right += 1
            elif doubtful_aliases.get(key) != name:
                extra += 1
    if "combos" in truth_sku:
        combos = truth_sku["combos"]
        doubtful_keys = {frozenset(c["key"]) for c in doubtful.get("combos", []) or []}
        expected += len(combos)
        unmatched = list(combos)
        for price, quantity, key in combo_entries(row[38]):
            match = next((c for c in unmatched if frozenset(c["key"]) == key
                          and same_price(c["price"], price)
                          and (c.get("stock") is None or str(c["stock"]) == quantity)), None)
            if match is not None:
                unmatched.remove(match)
                right += 1
            elif key not in doubtful_keys:
                extra += 1
    return right, expected, extra


MARKUP = re.compile(r"<[A-Za-z/!?]|[\x00-\x08\x0a-\x1f\t]|javascript:", re.I)


def markup_fields(row):
    """The CSV fields, other than the description (26) and the picture field (37), that hold
    markup, a line break, a tab or another control character."""
    return [i + 1 for i, field in enumerate(row) if i not in (25, 36) and MARKUP.search(field)]


def run_page(folder, truth, page_bytes, content_type, args, authority, scratch):
    shop = Shop(folder, truth, page_bytes, content_type)
    server = Proxy(("127.0.0.1", 0), ProxyHandler)
    server.shop = shop
    server.authority = authority
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    save = pathlib.Path(tempfile.mkdtemp(prefix="save-", dir=scratch))
    proxy = "http://127.0.0.1:%d" % server.server_address[1]
    env = dict(os.environ, http_proxy=proxy, https_proxy=proxy, HTTP_PROXY=proxy,
               HTTPS_PROXY=proxy, no_proxy="", NO_PROXY="", HOME=str(scratch),
               XDG_DATA_HOME=str(pathlib.Path(scratch) / "data"))
    command = [args.cli, "--save-folder", str(save)]
    if args.cookies:
        command += ["--cookies", args.cookies]
    command.append(truth["address"])
    if authority is not None:
        bundle = "/etc/ssl/certs/ca-certificates.crt"
        command = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" %s && exec "$@"' % bundle, str(authority.cert)] + command
    try:
        subprocess.run(command, env=env, capture_output=True, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        print("  %s: kelvrane-cli did not end within %d s" % (folder.name, args.timeout))
    server.shutdown()
    server.server_close()

    saved = saved_pictures(save)
    result = {}
    for kind in ("main", "property"):
        wanted = [path_of(p) for p in truth[kind]]
        result[kind] = (sum(1 for p in wanted if p in saved), len(wanted))
    # The main videos that truth.json names by address, each saved once as 主图视频*.mp4.
    videos = saved_videos(save)
    wanted = [path_of(p) for p in truth.get("videos", [])]
    result["videos"] = (sum(1 for p in wanted if any("主图视频" in f for f in videos.get(p, []))),
                        len(wanted))
    wanted = [path_of(p["full"]) for p in truth["description"]]
    in_desc = sum(1 for p in wanted if any("宝贝描述" in f for f in saved.get(p, [])))
    anywhere = sum(1 for p in wanted if p in saved)
    result["description"] = (in_desc, anywhere, len(wanted))
    asked = {target for _, _, target in shop.requests}
    desc_paths = shop.desc_paths
    result["desc_found"] = None if not desc_paths else bool(desc_paths & asked)
    row = csv_row(save)
    facts = csv_facts(row)
    # A fact the truth gives as null is one the page does not state: not scored.
    truth_facts = {k: v for k, v in truth.get("facts", {}).items() if v is not None}
    right = [name for name, value in truth_facts.items() if fact_right(facts.get(name), value)]
    result["facts"] = (len(right), len(truth_facts))
    result["sku"] = sku_score(truth.get("sku"), row)
    result["markup"] = markup_fields(row)
    # The data package's pictures (.tbi files): the main and property pictures among them.
    package = {target for target, files in saved.items() if any(f.endswith(".tbi") for f in files)}
    gallery = [path_of(p) for p in truth["main"] + truth["property"]]
    result["package"] = (sum(1 for p in gallery if p in package), len(gallery))
    result["facts_seen"] = {name: facts.get(name) for name in truth_facts}
    result["facts_truth"] = dict(truth_facts)
    result["form"] = page_form(folder)
    if args.keep:
        target = pathlib.Path(args.keep) / (folder.name + ("-" + content_type.split("=")[-1]))
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(save, target)
    return result


def page_form(folder):
    """The page's form as PROVENANCE.txt names it: its "form:" line up to the first full stop."""
    provenance = folder / "PROVENANCE.txt"
    if provenance.exists():
        for line in provenance.read_text(encoding="utf-8", errors="replace").splitlines():
            if line.startswith("form:"):
                return line[len("form:"):].strip().split(".")[0].split(" (")[0][:24]
    return "?"


def print_facts_table(rows):
    """Each stated fact of each page: ok, or what the CSV held instead; '-' where the page
    states none. Totals per fact and in all."""
    names = list(FACT_COLUMNS)
    header = "%-22s %-24s " % ("page", "form") + " ".join("%-10s" % n for n in names)
    print("Facts per page (ok, or the CSV's value; - where the page states none):")
    print(header)
    print("-" * len(header))
    right = {n: 0 for n in names}
    stated = {n: 0 for n in names}
    for name, r in rows:
        cells = []
        for fact in names:
            if fact not in r["facts_truth"]:
                cells.append("-")
                continue
            stated[fact] += 1
            seen = r["facts_seen"].get(fact) or ""
            if fact_right(seen, r["facts_truth"][fact]):
                right[fact] += 1
                cells.append("ok")
            else:
                cells.append("x:" + (seen[:8] if seen else "(empty)"))
        print("%-22s %-24s " % (name, r["form"]) + " ".join("%-10s" % c for c in cells))
    print("-" * len(header))
    print("%-22s %-24s " % ("all", "") +
          " ".join("%-10s" % ("%d/%d" % (right[n], stated[n])) for n in names) +
          "  = %d/%d" % (sum(right.values()), sum(stated.values())))
    print()


def print_sku_table(rows):
    """SKUs per page: right / (expected + extra), and the CSV fields that hold markup."""
    print("SKUs (right/expected, extra; score = right/(expected+extra)) and markup in the CSV:")
    header = "%-28s %9s %6s %7s  %s" % ("page", "right", "extra", "score", "markup fields")
    print(header)
    print("-" * len(header))
    total = [0, 0, 0]
    for name, r in rows:
        sku = r.get("sku")
        marks = ",".join(str(f) for f in r.get("markup", [])) or "none"
        if sku is None:
            print("%-28s %9s %6s %7s  %s" % (name, "-", "-", "-", marks))
            continue
        right, expected, extra = sku
        total = [total[0] + right, total[1] + expected, total[2] + extra]
        score = right / (expected + extra) if expected + extra else 1.0
        print("%-28s %4d/%-4d %6d %6.0f%%  %s" % (name, right, expected, extra, 100 * score, marks))
    print("-" * len(header))
    right, expected, extra = total
    score = right / (expected + extra) if expected + extra else 1.0
    print("%-28s %4d/%-4d %6d %6.0f%%" % ("all", right, expected, extra, 100 * score))
    print()


def print_table(title, rows):
    print(title)
    header = "%-22s %9s %9s %14s %6s %7s %9s %7s" % ("page", "main", "property", "desc (in/any)",
                                                   "desc?", "facts", ".tbi", "videos")
    print(header)
    print("-" * len(header))
    totals = [0] * 13
    for name, r in rows:
        m, p, d, f = r["main"], r["property"], r["description"], r["facts"]
        found = {None: "-", True: "yes", False: "no"}[r["desc_found"]]
        k, v = r["package"], r["videos"]
        print("%-22s %4d/%-4d %4d/%-4d %5d/%d/%-5d %6s %3d/%-3d %4d/%-4d %3d/%-3d" % (
            name, m[0], m[1], p[0], p[1], d[0], d[1], d[2], found, f[0], f[1], k[0], k[1], v[0],
            v[1]))
        for i, v in enumerate((m[0], m[1], p[0], p[1], d[0], d[1], d[2], f[0], f[1], k[0], k[1],
                               v[0], v[1])):
            totals[i] += v
        wrong = {k: (v or "")[:40] for k, v in r["facts_seen"].items()}
        if f[1] and f[0] < f[1]:
            print("%22s facts read: %s" % ("", json.dumps(wrong, ensure_ascii=False)))
    print("-" * len(header))
    t = totals
    found = sum(1 for _, r in rows if r["desc_found"])
    named = sum(1 for _, r in rows if r["desc_found"] is not None)
    print("%-22s %4d/%-4d %4d/%-4d %5d/%d/%-5d %3d/%-2d %3d/%-3d %4d/%-4d %3d/%-3d" % (
        "all", t[0], t[1], t[2], t[3], t[4], t[5], t[6], found, named, t[7], t[8], t[9], t[10],
        t[11], t[12]))
    print()
    print_facts_table(rows)
    print_sku_table(rows)


def main():
    here = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=str(here / "build-dev/src/cli/kelvrane-cli"))
    parser.add_argument("--pages", default=str(here.parent / "shared/real-pages"))
    parser.add_argument("--keep", help="copy each save folder here")
    parser.add_argument("--cookies", help="passed to kelvrane-cli --cookies")
    parser.add_argument("--timeout", type=int, default=120)
    args = parser.parse_args()
    pages = pathlib.Path(args.pages)
    if not pages.is_dir():
        pages = pathlib.Path("/work/shared/real-pages")
    if not os.path.exists(args.cli):
        sys.exit("no kelvrane-cli at %s (give --cli)" % args.cli)

    scratch = tempfile.mkdtemp(prefix="real-pages-")
    authority = None
    if os.geteuid() == 0 and shutil.which("unshare") and shutil.which("openssl"):
        authority = Authority(scratch)
    else:
        print("https requests are refused (needs root, unshare and openssl)\n")
    try:
        served, regrouped = [], []
        for folder in sorted(p for p in pages.iterdir() if (p / "truth.json").exists()):
            truth = json.loads((folder / "truth.json").read_text(encoding="utf-8"))
            page = (folder / "page.html").read_bytes()
            provenance = (folder / "PROVENANCE.txt").read_text(encoding="utf-8", errors="replace") \
                if (folder / "PROVENANCE.txt").exists() else ""
            encoding = "GBK" if "encoding: GBK" in provenance else "utf-8"
            served.append((folder.name, run_page(folder, truth, page, "text/html; charset=" + encoding,
                                                 args, authority, scratch)))
            declared = truth.get("declared_charset")
            if declared and declared.lower() != encoding.lower():
                recoded = page.decode(encoding, "replace").encode(declared, "replace")
                regrouped.append((folder.name, run_page(folder, truth, recoded,
                                                        "text/html; charset=" + declared.upper(),
                                                        args, authority, scratch)))
        print_table("Pages served as saved (pictures saved at full size / expected):", served)
        if regrouped:
            print_table("Pages served in the character set they declare:", regrouped)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
